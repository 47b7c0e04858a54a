/*
 * Gathers the geometry for a bake and forwards the public navigation calls to the NavMeshSystem.
 * NavMeshBuildInput piles up world-space triangles and untransformed boxes; CollectSources fills
 * one from the scene, and Build hands it to the system whose mesh then answers the queries. The
 * facade keeps no state: area calls and builds fetch the system through Current(), Clear and the
 * queries through Existing(), and either may be null. Without a system the calls give fixed
 * answers, such as an empty triangulation, a cleared path or a blocked ray.
 */
#include "engine/nav/NavMesh.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/nav/NavMeshSource.h"
#include "engine/nav/internal/NavMeshSystem.h"

namespace engine {

namespace {
// A mirroring transform flips every face; swapping two corners keeps up-facing floors up.
bool Mirrors(const Matrix4x4& m) {
    // The sign of (x cross y) dot z tells the handedness. A scale of (-1, 1, 1) gives -1 and
    // counts as mirrored; flipping two axes gives +1 and does not.
    const Vector3 x = m.MultiplyVector(Vector3::right), y = m.MultiplyVector(Vector3::up);
    return Vector3::Dot(Vector3::Cross(x, y), m.MultiplyVector(Vector3::forward)) < 0;
}
}  // namespace

// ---------------- bake input ----------------

void NavMeshBuildInput::AddTriangle(Vector3 a, Vector3 b, Vector3 c, int area) {
    // Triangles added here share no corners: with 6 vertices stored, the new one uses 6, 7 and 8.
    const int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c});
    indices.insert(indices.end(), {base, base + 1, base + 2});
    areas.push_back(area);
}

// Kept in local space as given; the bake checks area, corners and volume, and needs the box whole
// to fill its inside.
void NavMeshBuildInput::AddBox(const Matrix4x4& localToWorld, Vector3 center, Vector3 size, int area) {
    boxes.push_back({localToWorld, center, size, area});
}

void NavMeshBuildInput::AddMesh(const Matrix4x4& localToWorld, const std::vector<Vector3>& localVertices,
                                const std::vector<int>& localIndices, int area) {
    // Local index i becomes base + i: with 100 vertices already stored, local 4 becomes 104.
    const int base = static_cast<int>(vertices.size());
    for (const Vector3& v : localVertices) vertices.push_back(localToWorld.MultiplyPoint3x4(v));
    const bool mirrored = Mirrors(localToWorld);
    // One or two leftover indices are dropped (8 becomes 6), because the bake refuses an index
    // count that is not a multiple of three.
    const size_t whole = localIndices.size() / 3 * 3;
    for (size_t t = 0; t < whole; t += 3) {
        // Out-of-range indices stay out of range so the bake reports them instead of baking garbage.
        auto at = [&](size_t k) {
            const int i = localIndices[k];
            return i >= 0 && i < static_cast<int>(localVertices.size()) ? base + i : -1;
        };
        if (mirrored)
            indices.insert(indices.end(), {at(t), at(t + 2), at(t + 1)});
        else
            indices.insert(indices.end(), {at(t), at(t + 1), at(t + 2)});
        areas.push_back(area);
    }
}

// ---------------- facade ----------------

int NavMesh::GetAreaFromName(std::string_view name) {
    NavMeshSystem* s = NavMeshSystem::Current();
    return s ? s->GetAreaFromName(name) : -1;
}

int NavMesh::AreaMask(std::string_view name) {
    const int index = GetAreaFromName(name);
    // The range check must come before the shift. Index 3 gives 8; the unsigned 1u keeps index 31
    // clear of the sign bit.
    return index >= 0 ? static_cast<int>(1u << index) : 0;
}

bool NavMesh::SetAreaName(int index, std::string name) {
    NavMeshSystem* s = NavMeshSystem::Current();
    return s && s->SetAreaName(index, std::move(name));
}

std::string NavMesh::GetAreaName(int index) {
    NavMeshSystem* s = NavMeshSystem::Current();
    return s ? s->AreaName(index) : std::string();
}

void NavMesh::SetAreaCost(int index, float cost) {
    if (NavMeshSystem* s = NavMeshSystem::Current()) s->SetAreaCost(index, cost);
}

float NavMesh::GetAreaCost(int index) {
    NavMeshSystem* s = NavMeshSystem::Current();
    return s ? s->AreaCost(index) : 1.0f;
}

NavMeshBuildInput NavMesh::CollectSources() {
    NavMeshBuildInput input;
    if (!Engine::CurrentOrNull()) return input;
    Engine::Current().ForEachObject(
        [&](SceneObject& o) {
            // Objects already queued for destruction leave no floor behind in the new mesh.
            if (o.destroyPending()) return true;
            for (NavMeshSource* src : o.GetComponents<NavMeshSource>())
                if (src->enabled()) src->AppendTo(input);
            return true;
        },
        false);
    return input;
}

bool NavMesh::Build(const NavMeshBuildSettings& settings) {
    NavMeshSystem* s = NavMeshSystem::Current();
    // The scene is walked only when there is a system to bake for.
    return s && s->Build(settings, CollectSources());
}

bool NavMesh::Build(const NavMeshBuildSettings& settings, const NavMeshBuildInput& input) {
    NavMeshSystem* s = NavMeshSystem::Current();
    return s && s->Build(settings, input);
}

void NavMesh::Clear() {
    if (NavMeshSystem* s = NavMeshSystem::Existing()) s->Clear();
}

bool NavMesh::HasMesh() {
    NavMeshSystem* s = NavMeshSystem::Existing();
    return s && s->HasMesh();
}

bool NavMesh::SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask) {
    NavMeshSystem* s = NavMeshSystem::Existing();
    // The hit is reset so the caller does not read a result left from an earlier query.
    if (!s) {
        hit = NavMeshHit{};
        return false;
    }
    return s->SamplePosition(sourcePosition, hit, maxDistance, areaMask);
}

bool NavMesh::CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path) {
    NavMeshSystem* s = NavMeshSystem::Existing();
    if (!s) {
        path.ClearCorners();
        return false;
    }
    return s->CalculatePath(from, to, areaMask, path);
}

bool NavMesh::Raycast(Vector3 from, Vector3 to, NavMeshHit& hit, int areaMask) {
    NavMeshSystem* s = NavMeshSystem::Existing();
    if (!s) {
        hit = NavMeshHit{};
        // Without a mesh the ray counts as stopped where it starts, so true here means blocked,
        // not success.
        hit.position = from;
        hit.distance = 0;
        hit.hit = true;
        return true;
    }
    return s->Raycast(from, to, hit, areaMask);
}

NavMeshTriangulation NavMesh::CalculateTriangulation() {
    NavMeshSystem* s = NavMeshSystem::Existing();
    return s ? s->CalculateTriangulation() : NavMeshTriangulation{};
}

bool NavMesh::AreaBounds(int area, Vector3& min, Vector3& max) {
    NavMeshSystem* s = NavMeshSystem::Existing();
    return s && s->AreaBounds(area, min, max);
}

bool NavMesh::RandomPoint(int areaMask, NavMeshHit& hit) {
    NavMeshSystem* s = NavMeshSystem::Existing();
    if (!s) {
        hit = NavMeshHit{};
        return false;
    }
    return s->RandomPoint(areaMask, hit);
}

}  // namespace engine
