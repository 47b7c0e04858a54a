#pragma once
// Internal to engine/nav (and its tests and benchmarks): the world's one navigation mesh with its
// Detour query and crowd. Nothing above the engine includes this header.
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/internal/NavMeshBake.h"

namespace engine {

class NavMeshAgent;

class NavMeshSystem final : public EngineSystem {
public:
    // The system of the running engine (made on first use); null when no engine runs.
    static NavMeshSystem* Current();
    // The system if it already exists; never creates one.
    static NavMeshSystem* Existing();

    NavMeshSystem();
    ~NavMeshSystem() override;

    void RunPhase(SystemPhase phase) override;
    void OnSceneUnloading(Scene& scene) override;

    // ---- areas ----
    int GetAreaFromName(std::string_view name) const;
    bool SetAreaName(int index, std::string name);
    const std::string& AreaName(int index) const;
    void SetAreaCost(int index, float cost);
    float AreaCost(int index) const;

    // ---- mesh ----
    bool Build(const NavMeshBuildSettings& settings, const NavMeshBuildInput& input);
    // Makes an already baked (or read) mesh the world's mesh; `how` names where it came from in
    // the log line ("baked", "loaded").
    bool Install(nav_internal::BakedNavMesh baked, const NavMeshBuildSettings& settings, const char* how);
    const nav_internal::AreaFlags& areaFlags() const { return areaFlags_; }
    const NavMeshBuildSettings& bakeSettings() const { return bakeSettings_; }
    void Clear();
    bool HasMesh() const { return mesh_ != nullptr; }

    // ---- queries ----
    bool SamplePosition(Vector3 point, NavMeshHit& hit, float maxDistance, int areaMask);
    bool CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path);
    bool Raycast(Vector3 from, Vector3 to, NavMeshHit& hit, int areaMask);
    NavMeshTriangulation CalculateTriangulation() const;
    bool AreaBounds(int area, Vector3& min, Vector3& max);
    bool RandomPoint(int areaMask, NavMeshHit& hit);

    // ---- agents ----
    void AddAgent(NavMeshAgent& agent);
    void RemoveAgent(NavMeshAgent& agent);
    bool RequestDestination(NavMeshAgent& agent, Vector3 target);
    void ResetPath(NavMeshAgent& agent);
    bool Warp(NavMeshAgent& agent, Vector3 position);
    const dtCrowdAgent* CrowdAgent(const NavMeshAgent& agent) const;
    float RemainingDistance(const NavMeshAgent& agent);
    bool RemainingDistanceExceeds(const NavMeshAgent& agent, float distance);
    // One crowd step of dt game seconds, then object poses follow their agents.
    void UpdateAgents(float dt);

    // ---- raw access for tests and benchmarks ----
    const dtNavMesh* detourMesh() const { return mesh_.get(); }
    const dtNavMeshQuery* detourQuery() const { return query_.get(); }
    dtCrowd* detourCrowd() { return crowd_.get(); }
    // A Detour filter equivalent to an area mask (includes our per-area costs).
    dtQueryFilter FilterFor(int areaMask) const;

private:
    struct QueryDeleter {
        void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
    };
    struct CrowdDeleter {
        void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
    };

    // Points the shared filter at a mask; false when the mask matches no polygon of the mesh.
    bool PrepareFilter(int areaMask);
    // Straight-line nearest point within maxDistance on polygons passing the prepared filter.
    bool FindNearest(const float* point, float maxDistance, dtPolyRef* ref, float* nearest, float* distanceSqr,
                     int* area = nullptr) const;
    void ApplyAreaCosts(dtQueryFilter& filter) const;
    int FilterSlotFor(int areaMask);
    dtCrowdAgentParams ParamsFor(const NavMeshAgent& agent, int slot) const;
    bool Place(NavMeshAgent& agent, Vector3 position, bool moveObject);
    void Unplace(NavMeshAgent& agent);
    void WriteBack(NavMeshAgent& agent, float dt);
    bool EndReached(const float* snapped, Vector3 requested) const;

    std::array<std::string, NavMesh::AreaCount> areaNames_;
    std::array<float, NavMesh::AreaCount> areaCosts_;

    nav_internal::NavMeshPtr mesh_;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query_;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd_;
    nav_internal::AreaFlags areaFlags_;
    NavMeshBuildSettings bakeSettings_;
    Scene* meshScene_ = nullptr;
    dtQueryFilter filter_;
    std::array<int, DT_CROWD_MAX_QUERY_FILTER_TYPE> slotMasks_{};
    int slotCount_ = 0;
    bool warnedSlots_ = false;

    // Polygons of one area mask with their running surface total, for area-uniform random points.
    struct RandomTable {
        int areaMask = 0;
        std::vector<dtPolyRef> polys;
        std::vector<float> cumulative;
    };
    const RandomTable& RandomTableFor(int areaMask);
    std::vector<RandomTable> randomTables_;

    // Per area: the box around its triangles, filled on first ask and dropped with the mesh.
    struct AreaBox {
        Vector3 min, max;
        bool any = false;
    };
    std::vector<AreaBox> areaBoxes_;

    std::vector<Ref<NavMeshAgent>> agents_;
    // Scratch buffers kept between calls so queries allocate nothing.
    std::vector<dtPolyRef> polys_;
    std::vector<float> straight_;
    std::vector<unsigned char> straightFlags_;
};

}  // namespace engine
