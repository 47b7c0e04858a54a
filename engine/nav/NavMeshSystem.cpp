/*
 * Keeps one engine's navigation mesh with the Detour query and crowd that work on it, and answers
 * path, ray, sample and random point queries. Install puts a new mesh in and Clear drops it; both
 * discard the caches computed from the old mesh and detach the agents from the old crowd. Queries
 * set the shared filter_ through PrepareFilter, snap points with FindNearest and may fill the
 * scratch buffers polys_ and straight_, so they must not overlap. UpdateAgents picks up objects
 * the game moved, pushes agent settings into the crowd, steps it and writes the results back.
 */
#include "engine/nav/internal/NavMeshSystem.h"

#include <DetourCommon.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshAgent.h"

namespace engine {

using nav_internal::FromDetourArea;
using nav_internal::ToDetourArea;

namespace {

constexpr int kQueryNodes = 8192;    // enough A* nodes to cross the city in one search
constexpr int kMaxPathPolys = 4096;  // polygons in one CalculatePath / Raycast corridor
// Corners in one straight path. A path with more is cut off there, and CalculatePath then reports
// it as partial because the last corner lacks the end flag.
constexpr int kMaxCorners = 1024;
constexpr int kMaxAgents = 512;
// Given to the crowd when it is created and used again as the upper clamp in ParamsFor; the two
// must agree, since the crowd sizes its neighbour grid from it.
constexpr float kMaxAgentRadius = 2.0f;
// An end point counts as reached when the mesh point found for it lies this close sideways.
constexpr float kEndSidewaysTolerance = 0.01f;

void ToDt(Vector3 v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
Vector3 FromDt(const float* v) {
    return {v[0], v[1], v[2]};
}

// Leaves height out, so callers can judge sideways and vertical error by different limits.
float HorizontalDistance(const float* a, Vector3 b) {
    const float dx = a[0] - b.x, dz = a[2] - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// True while a target is set but its path is not found yet; the corners and corridor do not
// describe the way to that target until this ends.
bool Pending(const dtCrowdAgent& ag) {
    return ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// Detour's own nearest-polygon search weighs height differently over a polygon; the game asks
// for "within this radius", so this collector keeps the straight-line nearest point.
class StraightNearest final : public dtPolyQuery {
public:
    StraightNearest(const dtNavMeshQuery& query, const float* center) : query_(query), center_(center) {}
    // Detour may call this several times in one search, a batch of polygons each time; the best
    // result lives in the members so that it carries over between batches. On equal distances the
    // first polygon found stays.
    void process(const dtMeshTile* /*tile*/, dtPoly** polys, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            float closest[3];
            if (dtStatusFailed(query_.closestPointOnPoly(refs[i], center_, closest, nullptr))) continue;
            const float d = dtVdistSqr(center_, closest);
            if (d < bestSqr) {
                bestSqr = d;
                best = refs[i];
                bestArea = FromDetourArea(polys[i]->getArea());
                dtVcopy(nearest, closest);
            }
        }
    }
    // Zero is Detour's invalid reference, so it still being zero after the search means no polygon
    // was found.
    dtPolyRef best = 0;
    int bestArea = -1;
    float bestSqr = FLT_MAX;
    float nearest[3] = {0, 0, 0};

private:
    const dtNavMeshQuery& query_;
    const float* center_;
};

float NavRandom() {
    // Detour wants [0, 1); the engine generator may return 1.
    const float v = Random::value();
    // The replacement is the largest float below 1.
    return v < 1.0f ? v : 0.99999994f;
}

std::string Describe(Vector3 v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return buf;
}

// Gives -1 for a reference the mesh does not know, which MaskOfArea then turns into an empty mask.
int AreaOf(const dtNavMesh& mesh, dtPolyRef ref) {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (dtStatusFailed(mesh.getTileAndPolyByRef(ref, &tile, &poly))) return -1;
    return FromDetourArea(poly->getArea());
}

std::string Count(int n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// Area 3 gives 8, the fourth bit; an index out of range, such as the -1 of AreaOf, gives 0.
int MaskOfArea(int area) {
    return area >= 0 && area < NavMesh::AreaCount ? static_cast<int>(1u << area) : 0;
}

}  // namespace

// ---------------- lifetime ----------------

// Queries run many times a frame; remembering the last engine's system saves a type lookup each.
// A system clears the memo when it dies, so the memo never outlives its engine.
namespace {
Engine* g_memoEngine = nullptr;
NavMeshSystem* g_memoSystem = nullptr;
}  // namespace

// Creates the system on first use, unlike Existing, which returns null when the engine has none
// yet. Null here means that no engine is running.
NavMeshSystem* NavMeshSystem::Current() {
    if (NavMeshSystem* s = Existing()) return s;
    Engine* e = Engine::CurrentOrNull();
    if (!e) {
        Log::Error("NavMesh: no engine is running");
        return nullptr;
    }
    g_memoEngine = e;
    g_memoSystem = &e->GetOrAddSystem<NavMeshSystem>();
    return g_memoSystem;
}

NavMeshSystem* NavMeshSystem::Existing() {
    Engine* e = Engine::CurrentOrNull();
    if (!e) return nullptr;
    if (e == g_memoEngine) return g_memoSystem;
    NavMeshSystem* s = e->GetSystem<NavMeshSystem>();
    // A missing system is not remembered; otherwise one added later by Current or by the engine
    // would stay hidden behind a stored null.
    if (s) {
        g_memoEngine = e;
        g_memoSystem = s;
    }
    return s;
}

NavMeshSystem::NavMeshSystem() {
    areaNames_[NavMesh::WalkableArea] = "Walkable";
    areaNames_[NavMesh::NotWalkableArea] = "Not Walkable";
    areaNames_[NavMesh::JumpArea] = "Jump";
    // Cost 1 makes an area count at its plain length, and it is also the lowest cost SetAreaCost
    // accepts.
    areaCosts_.fill(1.0f);
    // These buffers are sized once to the very limits passed to Detour, which writes up to that
    // many entries. A corner takes three floats, so 1024 corners need 3072.
    polys_.resize(kMaxPathPolys);
    straight_.resize(kMaxCorners * 3);
    straightFlags_.resize(kMaxCorners);
}

NavMeshSystem::~NavMeshSystem() {
    if (g_memoSystem == this) {
        g_memoEngine = nullptr;
        g_memoSystem = nullptr;
    }
    // Agents can outlive the system; without this they would keep an index into a crowd that is
    // gone.
    for (auto& ref : agents_)
        if (NavMeshAgent* a = ref.get()) a->crowdIndex_ = -1;
}

void NavMeshSystem::RunPhase(SystemPhase phase) {
    if (phase == SystemPhase::Navigation) UpdateAgents(Time::deltaTime());
}

void NavMeshSystem::OnSceneUnloading(Scene& scene) {
    // The mesh belongs to the scene that was receiving new objects when it was installed, so
    // unloading another scene leaves it alone.
    if (mesh_ && meshScene_ == &scene) {
        Log::Info("NavMesh: cleared with scene '" + scene.name() + "'");
        Clear();
    }
}

// ---------------- areas ----------------

int NavMeshSystem::GetAreaFromName(std::string_view name) const {
    // Unnamed areas hold empty strings, so an empty name would otherwise match the first of them.
    if (name.empty()) return -1;
    for (int i = 0; i < NavMesh::AreaCount; ++i)
        if (areaNames_[static_cast<size_t>(i)] == name) return i;
    return -1;
}

bool NavMeshSystem::SetAreaName(int index, std::string name) {
    if (index < 0 || index >= NavMesh::AreaCount) {
        Log::Error("NavMesh: area index " + std::to_string(index) + " is out of range (0.." +
                   std::to_string(NavMesh::AreaCount - 1) + ")");
        return false;
    }
    if (index <= NavMesh::JumpArea) {
        Log::Error("NavMesh: area " + std::to_string(index) + " is the built-in area '" +
                   areaNames_[static_cast<size_t>(index)] + "' and keeps its name");
        return false;
    }
    // An area may be given the name it already has. An empty name finds no other area, so several
    // areas can be unnamed at once.
    const int other = GetAreaFromName(name);
    if (other >= 0 && other != index) {
        Log::Error("NavMesh: area name '" + name + "' is already used by area " + std::to_string(other));
        return false;
    }
    areaNames_[static_cast<size_t>(index)] = std::move(name);
    return true;
}

// Returns a reference, so an index out of range needs a string that outlives the call; the static
// empty one serves for that.
const std::string& NavMeshSystem::AreaName(int index) const {
    static const std::string none;
    return index >= 0 && index < NavMesh::AreaCount ? areaNames_[static_cast<size_t>(index)] : none;
}

void NavMeshSystem::SetAreaCost(int index, float cost) {
    if (index < 0 || index >= NavMesh::AreaCount) {
        Log::Error("NavMesh: area index " + std::to_string(index) + " is out of range for a cost");
        return;
    }
    // Written as a negated comparison so that NaN is caught too: NaN >= 1 is false, and the cost
    // becomes 1.
    if (!(cost >= 1.0f)) {
        // Below 1 the path search's distance estimate overshoots and paths stop being shortest.
        Log::Warning("NavMesh: area cost " + std::to_string(cost) + " raised to 1");
        cost = 1.0f;
    }
    areaCosts_[static_cast<size_t>(index)] = cost;
    // Costs are copied into each filter, so a change has to reach the shared query filter and
    // every crowd slot in use. Slots taken later get the current costs from FilterFor.
    ApplyAreaCosts(filter_);
    if (crowd_)
        for (int i = 0; i < slotCount_; ++i) ApplyAreaCosts(*crowd_->getEditableFilter(i));
}

float NavMeshSystem::AreaCost(int index) const {
    return index >= 0 && index < NavMesh::AreaCount ? areaCosts_[static_cast<size_t>(index)] : 1.0f;
}

void NavMeshSystem::ApplyAreaCosts(dtQueryFilter& filter) const {
    for (int a = 0; a < NavMesh::AreaCount; ++a)
        filter.setAreaCost(ToDetourArea(a), areaCosts_[static_cast<size_t>(a)]);
}

// Builds a complete filter with costs and flags for a crowd slot, where it stays. PrepareFilter
// changes just the flags of filter_, whose costs Install and SetAreaCost keep up to date.
dtQueryFilter NavMeshSystem::FilterFor(int areaMask) const {
    dtQueryFilter f;
    ApplyAreaCosts(f);
    f.setIncludeFlags(areaFlags_.FlagsForMask(areaMask));
    f.setExcludeFlags(0);
    return f;
}

// Must run before FindNearest or any other search that uses filter_, because the flags of the
// previous query are still in it. False means the mask selects no area of this mesh, so nothing
// could be found.
bool NavMeshSystem::PrepareFilter(int areaMask) {
    const uint16_t flags = areaFlags_.FlagsForMask(areaMask);
    filter_.setIncludeFlags(flags);
    filter_.setExcludeFlags(0);
    return flags != 0;
}

// ---------------- mesh ----------------

bool NavMeshSystem::Build(const NavMeshBuildSettings& settings, const NavMeshBuildInput& input) {
    // The bake works on its own result and the current mesh is replaced only in Install, so a
    // failed bake leaves queries and agents as they were.
    nav_internal::BakedNavMesh baked = nav_internal::Bake(settings, input);
    if (!baked.mesh) {
        Log::Error(mesh_ ? "NavMesh: bake failed; the previous navigation mesh stays"
                         : "NavMesh: bake failed; there is no navigation mesh");
        return false;
    }
    return Install(std::move(baked), settings, "baked");
}

bool NavMeshSystem::Install(nav_internal::BakedNavMesh baked, const NavMeshBuildSettings& settings,
                            const char* how) {
    if (!baked.mesh) return false;
    // Everything that can fail is set up in locals first. Until the crowd and query are both ready
    // no member has changed, so the early return keeps the old mesh working.
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd(dtAllocCrowd());
    if (!query || dtStatusFailed(query->init(baked.mesh.get(), kQueryNodes)) || !crowd ||
        !crowd->init(kMaxAgents, kMaxAgentRadius, baked.mesh.get())) {
        Log::Error("NavMesh: out of memory setting up queries; the previous navigation mesh stays");
        return false;
    }
    // Everyone walks with the same avoidance: adaptive sampling, 7 directions x 2 rings x 2 refinements
    // (about 30 samples per agent and frame). Avoidance is most of the crowd's frame time.
    dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
    // The parameters start as a copy of the crowd's own set 0, so those not named here keep
    // Detour's defaults. Set 0 is the one ParamsFor selects for every agent.
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 7;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 2;
    crowd->setObstacleAvoidanceParams(0, &avoid);

    // Old indices mean nothing in the new crowd and could name another agent there, so they are
    // dropped before the exchange.
    for (auto& ref : agents_)
        if (NavMeshAgent* a = ref.get()) a->crowdIndex_ = -1;
    // The old crowd and query hold pointers to the old mesh, so they are destroyed before it;
    // moving mesh_ first would leave them pointing at freed memory for a while.
    crowd_ = std::move(crowd);
    query_ = std::move(query);
    mesh_ = std::move(baked.mesh);
    areaFlags_ = baked.flags;
    // Random tables hold polygon references and area boxes hold positions of the old mesh; both
    // are computed again on demand.
    randomTables_.clear();
    areaBoxes_.clear();
    // Kept because EndReached needs the climb and cell height this mesh was made with. The
    // callback is dropped, as its job ends with the bake.
    bakeSettings_ = settings;
    bakeSettings_.progress = nullptr;
    meshScene_ = Engine::Current().SceneForNewObjects();
    slotCount_ = 0;
    warnedSlots_ = false;
    // Claims slot 0 for all areas while the slots are empty. FilterSlotFor falls back to slot 0
    // when it runs out, so no other mask may get there first.
    FilterSlotFor(NavMesh::AllAreas);
    ApplyAreaCosts(filter_);
    Log::Info(std::string("NavMesh: ") + how + " " + Count(baked.tileCount, "tile") + ", " +
              Count(baked.polygonCount, "polygon"));

    // Agents that were waiting (or standing on the old mesh) join the new one where they are.
    auto agents = agents_;
    // Walks a copy of the list, so a change to agents_ while an agent is being placed cannot upset
    // the loop.
    for (auto& ref : agents)
        if (NavMeshAgent* a = ref.get()) {
            Vector3 at = a->transform()->position();
            // Place does not touch the wanted destination, so the original target is snapped
            // again, this time to the new mesh.
            if (Place(*a, at, a->updatePosition) && a->wantsDestination_)
                RequestDestination(*a, a->requestedDestination_);
        }
    return true;
}

// The agents stay in agents_, merely without a crowd index, and the next Install places them again
// from there.
void NavMeshSystem::Clear() {
    for (auto& ref : agents_)
        if (NavMeshAgent* a = ref.get()) a->crowdIndex_ = -1;
    crowd_.reset();
    query_.reset();
    mesh_.reset();
    areaFlags_ = {};
    randomTables_.clear();
    areaBoxes_.clear();
    meshScene_ = nullptr;
    slotCount_ = 0;
}

// ---------------- queries ----------------

bool NavMeshSystem::FindNearest(const float* point, float maxDistance, dtPolyRef* ref, float* nearest,
                                float* distanceSqr, int* area) const {
    // Refuses negative distances and NaN alike. The mesh must exist and filter_ must already be
    // prepared by the caller.
    if (!(maxDistance >= 0)) return false;
    // The box must hold the whole sphere; a zero box would miss polygons the point lies on.
    const float r = std::max(maxDistance, 1e-3f);
    const float extents[3] = {r, r, r};
    StraightNearest collect(*query_, point);
    // The box is a coarse first pass: its corner lies about 1.73 times the radius away, so the
    // exact distance is checked below. With maxDistance 0 the box is still 1 mm, yet only a point
    // exactly on the surface passes.
    query_->queryPolygons(point, extents, &filter_, &collect);
    if (!collect.best || collect.bestSqr > maxDistance * maxDistance) return false;
    *ref = collect.best;
    dtVcopy(nearest, collect.nearest);
    if (distanceSqr) *distanceSqr = collect.bestSqr;
    if (area) *area = collect.bestArea;
    return true;
}

bool NavMeshSystem::SamplePosition(Vector3 point, NavMeshHit& hit, float maxDistance, int areaMask) {
    // Reset first, so a failed call never leaves the values of an earlier hit behind.
    hit = NavMeshHit{};
    if (!mesh_ || !PrepareFilter(areaMask)) return false;
    float p[3], nearest[3], d2 = 0;
    ToDt(point, p);
    dtPolyRef ref = 0;
    int area = -1;
    if (!FindNearest(p, maxDistance, &ref, nearest, &d2, &area)) return false;
    hit.position = FromDt(nearest);
    hit.distance = std::sqrt(d2);
    hit.mask = MaskOfArea(area);
    hit.hit = true;
    return true;
}

// Sideways the snapped point must match closely, but in height it may differ by one climb plus one
// cell, since the baked surface only approximates the real ground. With a climb of 0.4 and cells
// of 0.1, a point 0.45 above the mesh still counts as reached.
bool NavMeshSystem::EndReached(const float* snapped, Vector3 requested) const {
    return HorizontalDistance(snapped, requested) <= kEndSidewaysTolerance &&
           std::fabs(snapped[1] - requested.y) <= bakeSettings_.agentClimb + bakeSettings_.cellHeight;
}

bool NavMeshSystem::CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path) {
    // Cleared before any check, so a false return does not leave the corners of an earlier path.
    // True means some path was found, and it may be a partial one; callers have to look at the
    // status.
    path.ClearCorners();
    if (!mesh_ || !PrepareFilter(areaMask)) return false;
    float a[3], b[3], start[3], end[3];
    ToDt(from, a);
    ToDt(to, b);
    dtPolyRef startRef = 0, endRef = 0;
    if (!FindNearest(a, NavMesh::kEndSearchDistance, &startRef, start, nullptr)) return false;
    if (!FindNearest(b, NavMesh::kEndSearchDistance, &endRef, end, nullptr)) return false;
    int count = 0;
    const dtStatus status =
        query_->findPath(startRef, endRef, start, end, &filter_, polys_.data(), &count, kMaxPathPolys);
    if (dtStatusFailed(status) || count == 0) return false;
    // When the end cannot be reached, Detour still succeeds and returns the corridor to the
    // polygon nearest to it. Both signs are checked: the last polygon and the partial flag.
    const bool reachedPoly =
        polys_[static_cast<size_t>(count - 1)] == endRef && !dtStatusDetail(status, DT_PARTIAL_RESULT);
    float goal[3];
    if (reachedPoly) {
        dtVcopy(goal, end);
    } else if (dtStatusFailed(query_->closestPointOnPoly(polys_[static_cast<size_t>(count - 1)], end, goal, nullptr))) {
        return false;
    }
    int corners = 0;
    if (dtStatusFailed(query_->findStraightPath(start, goal, polys_.data(), count, straight_.data(),
                                                straightFlags_.data(), nullptr, &corners, kMaxCorners)) ||
        corners == 0)
        return false;
    path.corners.resize(static_cast<size_t>(corners));
    for (int i = 0; i < corners; ++i)
        path.corners[static_cast<size_t>(i)] = FromDt(&straight_[static_cast<size_t>(i) * 3]);
    // Detour sets the end flag on the goal's corner alone, so a path cut off at kMaxCorners is
    // told apart from a finished one here.
    const bool lastIsGoal = (straightFlags_[static_cast<size_t>(corners - 1)] & DT_STRAIGHTPATH_END) != 0;
    // Complete needs three things: the corridor reaches the end polygon, the corners reach the
    // goal, and the snapped end is close to the point asked for. A target 2 m off the mesh gives a
    // partial path even when its nearest polygon is reached.
    path.status = reachedPoly && lastIsGoal && EndReached(end, to) ? NavMeshPathStatus::PathComplete
                                                                   : NavMeshPathStatus::PathPartial;
    return true;
}

bool NavMeshSystem::Raycast(Vector3 from, Vector3 to, NavMeshHit& hit, int areaMask) {
    hit = NavMeshHit{};
    float a[3], b[3], start[3];
    ToDt(from, a);
    ToDt(to, b);
    dtPolyRef startRef = 0;
    // With no mesh, no matching area or no polygon near the start, the ray counts as blocked on
    // the spot, so the caller does not take the way as free.
    if (!mesh_ || !PrepareFilter(areaMask) || !FindNearest(a, NavMesh::kEndSearchDistance, &startRef, start, nullptr)) {
        hit.position = from;
        hit.distance = 0;
        hit.hit = true;
        return true;
    }
    float t = 0, normal[3] = {0, 0, 0};
    int count = 0;
    query_->raycast(startRef, start, b, &filter_, &t, normal, polys_.data(), &count, kMaxPathPolys);
    // Detour reports FLT_MAX when the ray gets to its end without meeting a wall; otherwise t is
    // the fraction of the way covered. With t 0.25 on an 8 m ray, the stop lies 2 m from the
    // start.
    const bool blocked = t != FLT_MAX;
    float stop[3];
    if (blocked)
        dtVlerp(stop, start, b, t);
    else
        dtVcopy(stop, b);
    dtPolyRef last = count > 0 ? polys_[static_cast<size_t>(count - 1)] : startRef;
    // The ray is traced in plan view, so the height interpolated between the ends can lie above or
    // below the ground; it is replaced by the surface height at the stop.
    float h = 0;
    if (dtStatusSucceed(query_->getPolyHeight(last, stop, &h))) {
        stop[1] = h;
    } else {
        // The corridor buffer ran out or the stop lies on an edge: ask the mesh directly.
        float nearest[3];
        dtPolyRef ref = 0;
        if (FindNearest(stop, 0.5f, &ref, nearest, nullptr)) {
            stop[1] = nearest[1];
            last = ref;
        }
    }
    hit.position = FromDt(stop);
    hit.normal = blocked ? FromDt(normal) : Vector3::zero;
    // Measured from the snapped start rather than from the point passed in, and after the height
    // was corrected.
    hit.distance = dtVdist(start, stop);
    hit.mask = MaskOfArea(AreaOf(*mesh_, last));
    hit.hit = blocked;
    return blocked;
}

bool NavMeshSystem::AreaBounds(int area, Vector3& min, Vector3& max) {
    if (!mesh_ || area < 0 || area >= NavMesh::AreaCount) return false;
    // The boxes of all areas are computed together on the first request and kept until the mesh
    // changes. An empty list means not computed yet.
    if (areaBoxes_.empty()) {
        areaBoxes_.resize(NavMesh::AreaCount);
        const NavMeshTriangulation tri = CalculateTriangulation();
        const size_t triangles = std::min(tri.indices.size() / 3, tri.areas.size());
        for (size_t t = 0; t < triangles; ++t) {
            const int a = tri.areas[t];
            if (a < 0 || a >= NavMesh::AreaCount) continue;
            AreaBox& box = areaBoxes_[static_cast<size_t>(a)];
            for (size_t k = 0; k < 3; ++k) {
                const int i = tri.indices[t * 3 + k];
                if (i < 0 || static_cast<size_t>(i) >= tri.vertices.size()) continue;
                const Vector3 v = tri.vertices[static_cast<size_t>(i)];
                // The first vertex sets both corners; starting from a default box would pull the
                // origin into the bounds.
                box.min = box.any ? Vector3::Min(box.min, v) : v;
                box.max = box.any ? Vector3::Max(box.max, v) : v;
                box.any = true;
            }
        }
    }
    const AreaBox& box = areaBoxes_[static_cast<size_t>(area)];
    // The area has no triangles in this mesh; min and max are left untouched.
    if (!box.any) return false;
    min = box.min;
    max = box.max;
    return true;
}

NavMeshTriangulation NavMeshSystem::CalculateTriangulation() const {
    NavMeshTriangulation out;
    if (!mesh_) return out;
    // Vertices are welded by the exact bits of their coordinates. Two that differ in the last bit
    // stay apart, and the hash may collide because equality compares all three values.
    struct Key {
        uint32_t x, y, z;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return (k.x * 73856093u) ^ (k.y * 19349663u) ^ (k.z * 83492791u); }
    };
    std::unordered_map<Key, int, KeyHash> welded;
    auto vertexIndex = [&](const float* v) {
        Key k{std::bit_cast<uint32_t>(v[0]), std::bit_cast<uint32_t>(v[1]), std::bit_cast<uint32_t>(v[2])};
        auto [it, added] = welded.try_emplace(k, static_cast<int>(out.vertices.size()));
        if (added) out.vertices.push_back(FromDt(v));
        return it->second;
    };
    const dtNavMesh& mesh = *mesh_;
    for (int ti = 0; ti < mesh.getMaxTiles(); ++ti) {
        const dtMeshTile* tile = mesh.getTile(ti);
        // Tile slots can be empty, and such a slot has no header.
        if (!tile || !tile->header) continue;
        for (int pi = 0; pi < tile->header->polyCount; ++pi) {
            const dtPoly& poly = tile->polys[pi];
            if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
            const dtPolyDetail& pd = tile->detailMeshes[pi];
            for (int j = 0; j < pd.triCount; ++j) {
                // Detail triangles take four bytes each: three vertex numbers and one byte of edge
                // flags, which is not needed here.
                const unsigned char* t = &tile->detailTris[(pd.triBase + static_cast<unsigned>(j)) * 4];
                int idx[3];
                Vector3 p[3];
                for (int k = 0; k < 3; ++k) {
                    // Numbers below vertCount name the polygon's own corners, higher ones the
                    // extra detail vertices. In a polygon with 5 corners, number 7 is detail
                    // vertex vertBase + 2.
                    const float* v = t[k] < poly.vertCount
                                         ? &tile->verts[poly.verts[t[k]] * 3]
                                         : &tile->detailVerts[(pd.vertBase + (t[k] - poly.vertCount)) * 3];
                    idx[k] = vertexIndex(v);
                    p[k] = FromDt(v);
                }
                // Wound like walkable input: the face normal points up.
                if (Vector3::Cross(p[1] - p[0], p[2] - p[0]).y < 0) std::swap(idx[1], idx[2]);
                out.indices.insert(out.indices.end(), {idx[0], idx[1], idx[2]});
                out.areas.push_back(FromDetourArea(poly.getArea()));
            }
        }
    }
    return out;
}

// Built once per mask and found again by a linear search. The mesh must exist, and the result
// lives in randomTables_, which Install and Clear empty.
const NavMeshSystem::RandomTable& NavMeshSystem::RandomTableFor(int areaMask) {
    for (const RandomTable& t : randomTables_)
        if (t.areaMask == areaMask) return t;
    RandomTable table;
    table.areaMask = areaMask;
    const uint16_t include = areaFlags_.FlagsForMask(areaMask);
    const dtNavMesh& mesh = *mesh_;
    float total = 0;
    for (int ti = 0; ti < mesh.getMaxTiles(); ++ti) {
        const dtMeshTile* tile = mesh.getTile(ti);
        if (!tile || !tile->header) continue;
        const dtPolyRef base = mesh.getPolyRefBase(tile);
        for (int pi = 0; pi < tile->header->polyCount; ++pi) {
            const dtPoly& poly = tile->polys[pi];
            if (poly.getType() != DT_POLYTYPE_GROUND || (poly.flags & include) == 0) continue;
            float area = 0;
            // The polygon is cut into a fan around its first vertex. dtTriArea2D gives twice the
            // area in plan view, hence the half below: a 2 by 3 rectangle adds 6 + 6, and 12 * 0.5
            // is 6.
            const float* v0 = &tile->verts[poly.verts[0] * 3];
            for (int k = 2; k < poly.vertCount; ++k)
                area +=
                    std::fabs(dtTriArea2D(v0, &tile->verts[poly.verts[k - 1] * 3], &tile->verts[poly.verts[k] * 3]));
            if (area <= 0) continue;
            total += area * 0.5f;
            table.polys.push_back(base | static_cast<dtPolyRef>(pi));
            // Running totals, in step with table.polys. Areas of 2, 6 and 4 are stored as 2, 8 and
            // 12.
            table.cumulative.push_back(total);
        }
    }
    randomTables_.push_back(std::move(table));
    return randomTables_.back();
}

bool NavMeshSystem::RandomPoint(int areaMask, NavMeshHit& hit) {
    hit = NavMeshHit{};
    if (!mesh_ || areaFlags_.FlagsForMask(areaMask) == 0) return false;
    // Detour's own pick chooses a tile first, uniformly and before the filter, so it fails on
    // tiles without the wanted area and favours small tiles; weigh every polygon by its surface.
    const RandomTable& table = RandomTableFor(areaMask);
    if (table.polys.empty()) return false;
    const float u = NavRandom() * table.cumulative.back();
    // Finds the first total above u. With totals 2, 8 and 12, u = 5 gives index 1, so each polygon
    // is drawn in proportion to its area.
    const size_t i = static_cast<size_t>(std::upper_bound(table.cumulative.begin(), table.cumulative.end(), u) -
                                         table.cumulative.begin());
    // Rounding can make u equal to the last total, and upper_bound then returns the end; the clamp
    // takes the last polygon instead.
    const dtPolyRef ref = table.polys[std::min(i, table.polys.size() - 1)];
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    // The unchecked lookup is enough here, because the table is discarded with its mesh and its
    // references therefore belong to the current one.
    mesh_->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
    float verts[DT_VERTS_PER_POLYGON * 3], weights[DT_VERTS_PER_POLYGON], pt[3];
    for (int k = 0; k < poly->vertCount; ++k) dtVcopy(&verts[k * 3], &tile->verts[poly->verts[k] * 3]);
    const float s = NavRandom();
    const float t = NavRandom();
    dtRandomPointInConvexPoly(verts, poly->vertCount, weights, s, t, pt);
    float onSurface[3];
    // The random point lies on the flat polygon; this moves it onto the detailed surface.
    if (dtStatusFailed(query_->closestPointOnPoly(ref, pt, onSurface, nullptr))) return false;
    hit.position = FromDt(onSurface);
    hit.distance = 0;
    hit.mask = MaskOfArea(FromDetourArea(poly->getArea()));
    hit.hit = true;
    return true;
}

// ---------------- agents ----------------

int NavMeshSystem::FilterSlotFor(int areaMask) {
    // Agents with the same mask share a slot. Slots are not given back until the mesh is replaced
    // or cleared, so an agent that changes its mask may take a further one. Needs a crowd.
    for (int i = 0; i < slotCount_; ++i)
        if (slotMasks_[static_cast<size_t>(i)] == areaMask) return i;
    if (slotCount_ == DT_CROWD_MAX_QUERY_FILTER_TYPE) {
        if (!warnedSlots_) {
            Log::Warning("NavMesh: agents use more than " + std::to_string(DT_CROWD_MAX_QUERY_FILTER_TYPE) +
                         " different area masks; the extra ones walk all areas");
            warnedSlots_ = true;
        }
        return 0;
    }
    const int slot = slotCount_++;
    slotMasks_[static_cast<size_t>(slot)] = areaMask;
    *crowd_->getEditableFilter(slot) = FilterFor(areaMask);
    return slot;
}

dtCrowdAgentParams NavMeshSystem::ParamsFor(const NavMeshAgent& agent, int slot) const {
    dtCrowdAgentParams p{};
    // Detour divides by the radius when slowing down at the goal.
    p.radius = std::clamp(agent.radius, 0.05f, kMaxAgentRadius);
    p.height = std::max(agent.height, 0.1f);
    p.maxAcceleration = std::max(agent.acceleration, 0.0f);
    // Stopping sets the speed limit to 0 and leaves the target alone, so the agent goes on along
    // its path when isStopped is cleared.
    p.maxSpeed = agent.isStopped ? 0.0f : std::max(agent.speed, 0.0f);
    // Both ranges grow with the agent: a radius of 0.5 looks for neighbours within 6 m and
    // straightens its path up to 15 m ahead.
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                    DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = static_cast<unsigned char>(slot);
    p.userData = nullptr;
    return p;
}

void NavMeshSystem::AddAgent(NavMeshAgent& agent) {
    if (std::any_of(agents_.begin(), agents_.end(), [&](const Ref<NavMeshAgent>& r) { return r.get() == &agent; }))
        return;
    // Listed even when there is no mesh or placing fails, so that a later Install can try again.
    // An agent already listed is not added twice.
    agents_.emplace_back(&agent);
    agent.warnedOffMesh_ = false;
    if (mesh_) Place(agent, agent.transform()->position(), agent.updatePosition);
}

void NavMeshSystem::RemoveAgent(NavMeshAgent& agent) {
    Unplace(agent);
    // Sweeps out references to destroyed agents in the same pass.
    std::erase_if(agents_, [&](const Ref<NavMeshAgent>& r) { return !r || r.get() == &agent; });
}

void NavMeshSystem::Unplace(NavMeshAgent& agent) {
    if (crowd_ && agent.crowdIndex_ >= 0) crowd_->removeAgent(agent.crowdIndex_);
    // -1 marks an agent outside the crowd. The crowd gives freed indices to new agents, so a kept
    // one could end up steering somebody else.
    agent.crowdIndex_ = -1;
}

bool NavMeshSystem::Place(NavMeshAgent& agent, Vector3 position, bool moveObject) {
    Unplace(agent);
    Transform* t = agent.transform();
    // Recorded before the early returns, so an agent left off the mesh is tried again by
    // UpdateAgents once the game moves its object, and not on every frame.
    agent.lastWrittenPosition_ = t->position();
    agent.lastWrittenVersion_ = t->version();
    if (!mesh_) return false;
    float p[3], nearest[3];
    ToDt(position, p);
    dtPolyRef ref = 0;
    if (!PrepareFilter(agent.areaMask) || !FindNearest(p, NavMesh::kEndSearchDistance, &ref, nearest, nullptr)) {
        // Warned once, not on each attempt. The flag is shared with RequestDestination and is
        // cleared when the agent is placed, added or warped.
        if (!agent.warnedOffMesh_) {
            Log::Warning("NavMeshAgent '" + agent.name() + "': no navigation mesh within " +
                         std::to_string(static_cast<int>(NavMesh::kEndSearchDistance)) + " m of " + Describe(position) +
                         "; the agent stays off the mesh");
            agent.warnedOffMesh_ = true;
        }
        return false;
    }
    const dtCrowdAgentParams params = ParamsFor(agent, FilterSlotFor(agent.areaMask));
    const int idx = crowd_->addAgent(nearest, &params);
    if (idx < 0) {
        Log::Error("NavMeshAgent '" + agent.name() + "': the crowd is full (" + std::to_string(kMaxAgents) +
                   " agents)");
        return false;
    }
    agent.crowdIndex_ = idx;
    agent.warnedOffMesh_ = false;
    // A freshly placed agent has no target, so its destination is where it stands; callers that
    // want the old target back request it again.
    agent.destination_ = FromDt(nearest);
    if (moveObject) t->SetPosition(FromDt(nearest));
    // Taken again after the move, so UpdateAgents does not mistake this write for one by the game.
    agent.lastWrittenPosition_ = t->position();
    agent.lastWrittenVersion_ = t->version();
    return true;
}

// The returned pointer leads into the crowd, so it must be fetched again after anything that
// places the agent anew or replaces the crowd.
const dtCrowdAgent* NavMeshSystem::CrowdAgent(const NavMeshAgent& agent) const {
    if (!crowd_ || agent.crowdIndex_ < 0) return nullptr;
    const dtCrowdAgent* ag = crowd_->getAgent(agent.crowdIndex_);
    return ag && ag->active ? ag : nullptr;
}

bool NavMeshSystem::RequestDestination(NavMeshAgent& agent, Vector3 target) {
    if (agent.crowdIndex_ < 0) {
        if (!agent.warnedOffMesh_) {
            Log::Warning("NavMeshAgent '" + agent.name() +
                         "': SetDestination needs an enabled agent standing on the navigation mesh");
            agent.warnedOffMesh_ = true;
        }
        return false;
    }
    float p[3], nearest[3];
    ToDt(target, p);
    dtPolyRef ref = 0;
    if (!PrepareFilter(agent.areaMask) || !FindNearest(p, NavMesh::kEndSearchDistance, &ref, nearest, nullptr))
        return false;
    // This only queues the request; the path itself is found during later crowd updates. On
    // failure the agent keeps its previous target, because the fields below are not yet written.
    if (!crowd_->requestMoveTarget(agent.crowdIndex_, ref, nearest)) return false;
    // The point asked for is kept beside the snapped one, so that a new mesh or a moved object can
    // snap it afresh. destinationMoved_ tells whether snapping shifted it noticeably.
    agent.requestedDestination_ = target;
    agent.wantsDestination_ = true;
    agent.destination_ = FromDt(nearest);
    agent.destinationMoved_ = !EndReached(nearest, target);
    return true;
}

void NavMeshSystem::ResetPath(NavMeshAgent& agent) {
    // Forgotten even for an agent off the mesh; otherwise the next Install would send it to the
    // old target.
    agent.wantsDestination_ = false;
    if (const dtCrowdAgent* ag = CrowdAgent(agent)) {
        crowd_->resetMoveTarget(agent.crowdIndex_);
        agent.destination_ = FromDt(ag->npos);
    }
}

bool NavMeshSystem::Warp(NavMeshAgent& agent, Vector3 position) {
    // Cleared first: unlike a move noticed by UpdateAgents, a warp gives up the target.
    agent.wantsDestination_ = false;
    agent.warnedOffMesh_ = false;
    if (!Place(agent, position, true)) {
        // Even with no mesh nearby the object goes where it was told. The position is recorded as
        // our own write, so the next update does not try to place it again.
        agent.transform()->SetPosition(position);
        agent.lastWrittenPosition_ = agent.transform()->position();
        agent.lastWrittenVersion_ = agent.transform()->version();
        return false;
    }
    return true;
}

float NavMeshSystem::RemainingDistance(const NavMeshAgent& agent) {
    const dtCrowdAgent* ag = CrowdAgent(agent);
    if (!ag) return 0;
    // No path is known yet, so the straight line stands in; returning 0 would look like having
    // arrived.
    if (Pending(*ag)) return Vector3::Distance(FromDt(ag->npos), agent.destination_);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return 0;
    if (ag->ncorners == 0) return dtVdist(ag->npos, ag->corridor.getTarget());
    float sum = 0;
    const float* prev = ag->npos;
    for (int i = 0; i < ag->ncorners; ++i) {
        sum += dtVdist(prev, &ag->cornerVerts[i * 3]);
        prev = &ag->cornerVerts[i * 3];
    }
    // The end flag on the last corner means the crowd already sees the goal, so the sum covers the
    // whole way.
    if (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END) return sum;
    // The crowd only keeps the next few corners; walk the whole corridor for the rest.
    int corners = 0;
    if (dtStatusFailed(query_->findStraightPath(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(),
                                                ag->corridor.getPathCount(), straight_.data(), nullptr, nullptr,
                                                &corners, kMaxCorners)))
        return sum;
    float total = 0;
    // The first corner is the agent's own position, so the segments start at index 1. The larger
    // value wins at the end because a path cut off at kMaxCorners could come out too short.
    for (int i = 1; i < corners; ++i)
        total += dtVdist(&straight_[static_cast<size_t>(i - 1) * 3], &straight_[static_cast<size_t>(i) * 3]);
    return std::max(total, sum);
}

// Cheaper than comparing RemainingDistance when the answer is yes: if the next corners already add
// up to 15 m and the limit is 10, the full corridor need not be walked.
bool NavMeshSystem::RemainingDistanceExceeds(const NavMeshAgent& agent, float distance) {
    const dtCrowdAgent* ag = CrowdAgent(agent);
    if (ag && ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners > 0) {
        // The whole path is never shorter than its first corners.
        float sum = 0;
        const float* prev = ag->npos;
        for (int i = 0; i < ag->ncorners; ++i) {
            sum += dtVdist(prev, &ag->cornerVerts[i * 3]);
            prev = &ag->cornerVerts[i * 3];
        }
        if (sum > distance) return true;
    }
    return RemainingDistance(agent) > distance;
}

void NavMeshSystem::UpdateAgents(float dt) {
    if (!crowd_) return;
    const size_t n = agents_.size();
    for (size_t i = 0; i < n; ++i) {
        NavMeshAgent* a = agents_[i].get();
        if (!a) continue;
        Transform* t = a->transform();
        // The game moved the object itself: the agent goes where it was put, keeping its target.
        if (a->updatePosition && t->version() != a->lastWrittenVersion_) {
            a->lastWrittenVersion_ = t->version();
            const Vector3 now = t->position();
            // The version can change without a real move, so the position is compared too; the
            // limit is a squared length and stands for 0.1 mm.
            if ((now - a->lastWrittenPosition_).SqrMagnitude() > 1e-8f) {
                if (Place(*a, now, true) && a->wantsDestination_) RequestDestination(*a, a->requestedDestination_);
            }
        }
        // Fetched after the step above, since Place may have given the agent a new index or left
        // it without one.
        const dtCrowdAgent* ag = CrowdAgent(*a);
        if (!ag) continue;
        // Rebuilt each frame, so changes to speed, radius or area mask take effect without a call
        // from the game.
        dtCrowdAgentParams params = ParamsFor(*a, FilterSlotFor(a->areaMask));
        if (a->stoppingDistance > 0 && ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners > 0 &&
            (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
            float left = 0;
            const float* prev = ag->npos;
            for (int c = 0; c < ag->ncorners; ++c) {
                left += dtVdist(prev, &ag->cornerVerts[c * 3]);
                prev = &ag->cornerVerts[c * 3];
            }
            // The agent brakes but keeps its target. If others push it back beyond the stopping
            // distance, the next frame restores its speed and it walks on.
            if (left <= a->stoppingDistance) params.maxSpeed = 0;
        }
        crowd_->updateAgentParameters(a->crowdIndex_, &params);
    }
    // With time standing still, moves by the game and new settings have still been taken over;
    // only the simulation waits.
    if (dt <= 0) return;
    crowd_->update(dt, nullptr);
    for (size_t i = 0; i < n; ++i)
        if (NavMeshAgent* a = agents_[i].get()) WriteBack(*a, dt);
}

void NavMeshSystem::WriteBack(NavMeshAgent& agent, float dt) {
    const dtCrowdAgent* ag = CrowdAgent(agent);
    if (!ag) return;
    Transform* t = agent.transform();
    if (agent.updatePosition) t->SetPosition(FromDt(ag->npos));
    if (agent.updateRotation) {
        const Vector3 flat(ag->vel[0], 0, ag->vel[2]);
        // Below about 0.01 m/s the direction is mostly noise, and a zero vector has none, so the
        // object keeps its heading.
        if (flat.SqrMagnitude() > 1e-4f)
            t->SetRotation(
                Quaternion::RotateTowards(t->rotation(), Quaternion::LookRotation(flat), agent.angularSpeed * dt));
    }
    // Recorded after both writes; otherwise the next UpdateAgents would see a new version and take
    // our own move for one by the game.
    agent.lastWrittenPosition_ = t->position();
    agent.lastWrittenVersion_ = t->version();
}

}  // namespace engine
