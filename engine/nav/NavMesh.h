#pragma once
// The navigation mesh of the world: named areas, the bake, and the queries pedestrians and
// spawners ask. One mesh per world at a time; it belongs to the scene that was active when it
// was baked and goes away when that scene unloads.
//
// Areas: 32 indices. 0 "Walkable", 1 "Not Walkable", 2 "Jump" are built in; content names the
// rest (SetAreaName(3, "Footpath"), SetAreaName(5, "Road"), ...). An area mask has bit i set for
// area i; AllAreas has every bit set. GetAreaFromName answers -1 for a missing name, and
// `1 << -1` is undefined behaviour, so callers build masks with AreaMask(name), which gives 0
// (a mask that matches nothing) for a missing name. The engine itself never shifts by an index
// it has not range-checked.
//
// Surfaces are walkable when their face normal points up (Recast's rule: seen from above, the
// triangle is wound clockwise in our left-handed frame), no steeper than the agent slope, with
// the agent height free above them. Boxes are solid: nothing under a building or inside a raised
// plaza is walkable. "Not Walkable" geometry blocks and is never walkable, even where it lies
// flush with walkable ground. Where surfaces stack, the upper one gives the area (a footpath slab on a
// road is footpath); exactly level surfaces go to the higher area index. Mesh heights are good to
// about one cell height (0.1 m by default).
//
// Detour keeps 16 filter bits per polygon, so a baked mesh tells apart up to 16 distinct walkable
// areas exactly; if more are present the bake says so in the log and the extra areas share one
// filter bit (a mask with any of them then matches all of them).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector.h"

namespace engine {

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };

// Result of SamplePosition, Raycast and RandomPoint. When nothing was found, `hit` is false and
// position and distance are infinity, so a result used by mistake cannot look like a real place.
struct NavMeshHit {
    Vector3 position{Mathf::Infinity, Mathf::Infinity, Mathf::Infinity};
    // Raycast: the normal of the edge that stopped the ray (zero when it was not stopped).
    Vector3 normal;
    float distance = Mathf::Infinity;
    // The area of the polygon at `position` as a one-bit mask (0 when nothing was found).
    int mask = 0;
    bool hit = false;
};

struct NavMeshPath {
    std::vector<Vector3> corners;
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    void ClearCorners() {
        corners.clear();
        status = NavMeshPathStatus::PathInvalid;
    }
};

struct NavMeshTriangulation {
    std::vector<Vector3> vertices;
    std::vector<int> indices;  // three per triangle
    std::vector<int> areas;    // one area index per triangle
};

// What to bake: world-space triangles, each with its area index, and solid boxes.
struct NavMeshBuildInput {
    // A box is solid: its top (any face that points up gently enough) is floor of its area, and
    // nothing inside it is walkable, so the ground under a building or a raised plaza stays out of
    // the mesh. Plain triangles are surfaces only.
    struct Box {
        Matrix4x4 localToWorld;
        Vector3 center;  // local space
        Vector3 size;    // local space
        int area = 0;
    };

    std::vector<Vector3> vertices;
    std::vector<int> indices;  // three per triangle
    std::vector<int> areas;    // one per triangle
    std::vector<Box> boxes;

    void AddTriangle(Vector3 a, Vector3 b, Vector3 c, int area);
    void AddBox(const Matrix4x4& localToWorld, Vector3 center, Vector3 size, int area);
    // A local-space triangle mesh; mirroring transforms keep the faces' up side up.
    void AddMesh(const Matrix4x4& localToWorld, const std::vector<Vector3>& localVertices,
                 const std::vector<int>& localIndices, int area);
    int triangleCount() const { return static_cast<int>(indices.size() / 3); }
    bool empty() const { return indices.empty() && boxes.empty(); }
};

// Defaults suit people: 0.5 m radius, 2 m height, 0.4 m climb, 45 degrees.
struct NavMeshBuildSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentClimb = 0.4f;
    float agentSlope = 45.0f;  // degrees
    float cellSize = 0.25f;    // horizontal voxel size (half the agent radius keeps kerbs crisp)
    float cellHeight = 0.1f;
    // Side of a square tile in metres. The city (about 1.2 x 1.2 km with its edge) bakes as 37 x 37 tiles of
    // 32 m; 0 bakes one tile, which only suits small scenes (a tile holds at most 65535 vertices).
    float tileSize = 32.0f;
    // Walkable islands smaller than this (square metres) are dropped (boxes on a roof, noise).
    float minRegionArea = 2.0f;
    // Tiles bake on this many worker threads (0: one per hardware thread). Progress and log lines
    // always come on the calling thread, in tile order; the result does not depend on the count.
    int workerThreads = 0;
    // Called on the calling thread after every baked tile with the share done (0..1], for
    // loading screens.
    std::function<void(float)> progress;
};

class NavMesh {
public:
    static constexpr int AllAreas = -1;  // every bit
    static constexpr int AreaCount = 32;
    static constexpr int WalkableArea = 0;
    static constexpr int NotWalkableArea = 1;
    static constexpr int JumpArea = 2;

    // ---- areas (per world; fresh worlds start with the three built-ins) ----
    // Index 0..31 for a named area, -1 when no area has that name.
    static int GetAreaFromName(std::string_view name);
    // The one-bit mask of a named area; 0 when the name is missing.
    static int AreaMask(std::string_view name);
    // Names a custom area (3..31). Refuses built-in indices, out-of-range indices and a name
    // already used by another area (with a log line). An empty name clears the slot.
    static bool SetAreaName(int index, std::string name);
    static std::string GetAreaName(int index);
    // Cost of walking one metre through an area (>= 1; default 1). Paths prefer cheap areas.
    static void SetAreaCost(int index, float cost);
    static float GetAreaCost(int index);

    // ---- bake ----
    // Every enabled NavMeshSource on an active object of the loaded scenes, in world space.
    static NavMeshBuildInput CollectSources();
    // Bakes from CollectSources(). On failure the previous mesh stays and the log says why.
    static bool Build(const NavMeshBuildSettings& settings = {});
    // Bakes from explicit triangles only.
    static bool Build(const NavMeshBuildSettings& settings, const NavMeshBuildInput& input);
    static void Clear();
    static bool HasMesh();

    // ---- queries (every one honours the area mask) ----
    // Nearest point on the mesh within straight-line distance maxDistance of `sourcePosition`.
    static bool SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask);
    // Path between two points. Each end is first placed on the mesh (nearest point within
    // kEndSearchDistance). Returns false (status PathInvalid, no corners) when either end cannot
    // be placed. PathComplete only when the corners end at `to` itself: an unreachable target,
    // or a target that had to be moved sideways onto the mesh, gives PathPartial, with corners
    // leading to the nearest reachable point.
    static bool CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path);
    // Walks from `from` toward `to` along the surface. Returns true when an edge (or an area
    // outside the mask) stops it before `to`; hit holds the stop point, the edge normal and the
    // distance walked. A start that is not on the mesh stops the ray at once (true, distance 0).
    static bool Raycast(Vector3 from, Vector3 to, NavMeshHit& hit, int areaMask);
    // The whole mesh as triangles (shared corners welded), one area index per triangle.
    static NavMeshTriangulation CalculateTriangulation();
    // The box around the triangles of one area (as CalculateTriangulation gives them), worked out
    // once per mesh, so that many callers can ask without triangulating the city each time. False
    // (and `min`, `max` untouched) without a mesh or when the area has no triangle.
    static bool AreaBounds(int area, Vector3& min, Vector3& max);
    // A point on the mesh, uniform by surface area, drawn from the engine's random generator.
    static bool RandomPoint(int areaMask, NavMeshHit& hit);

    // How far CalculatePath, SetDestination, agent placement and Raycast look for the mesh.
    static constexpr float kEndSearchDistance = 2.0f;
};

}  // namespace engine
