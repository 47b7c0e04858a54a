#include "packages/traffic/TrafficSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "packages/traffic/TrafficVehicle.h"
#include "packages/traffic/VehiclePool.h"

namespace traffic {
using engine::Vector3;

namespace {
engine::Ref<TrafficSystem>& Current() {
    static engine::Ref<TrafficSystem> current;
    return current;
}

// Spots are checked for the longest vehicle the pool may hand out (a bus), so any type fits.
constexpr float kSpotLength = 12.0f;
constexpr float kLookahead = 60.0f;
constexpr float kProbeDistance = 40.0f;
constexpr float kHardMargin = 0.5f;  // closest a vehicle ever gets to what it follows
constexpr int kRecycleSteps = 50;    // one second of physics steps
constexpr float kEmergencyBraking = 12.0f;

float FlatDistance(Vector3 a, Vector3 b) {
    float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

void Erase(std::vector<int>& v, int value) {
    auto it = std::find(v.begin(), v.end(), value);
    if (it != v.end()) v.erase(it);
}
}  // namespace

TrafficSystem* TrafficSystem::Instance() {
    return Current().get();
}

namespace {
bool SameGrid(const StreetGrid& a, const StreetGrid& b) {
    return a.nodesX == b.nodesX && a.nodesZ == b.nodesZ && a.pitch == b.pitch && a.origin == b.origin &&
           a.roadWidth == b.roadWidth && a.lanesPerDirection == b.lanesPerDirection && a.laneWidth == b.laneWidth;
}
}  // namespace

void TrafficSystem::OnCreate() {
    Current() = this;
    if (trafficLayer >= 8 && trafficLayer <= 31) engine::LayerMask::SetLayerName(trafficLayer, "Traffic");
    BuildGraph(streetGrid);
}

int TrafficSystem::ProbeMask() const {
    int mask = engine::Physics::DefaultRaycastLayers;
    if (trafficLayer >= 0 && trafficLayer <= 31) mask &= ~(1 << trafficLayer);
    return mask;
}

void TrafficSystem::OnDestroy() {
    if (Current().get() == this) Current() = nullptr;
    for (Agent& a : agents_)
        if (a.vehicle) {
            a.vehicle->system_ = nullptr;
            a.vehicle->onLane_ = false;
        }
}

void TrafficSystem::OnFixedUpdate() {
    Simulate(engine::Time::fixedDeltaTime());
}

void TrafficSystem::BuildGraph(const StreetGrid& grid) {
    streetGrid = grid;
    graph_.Build(grid);
    occupants_.assign(static_cast<size_t>(graph_.laneCount()), {});
    // Room for a lane's worth of queued cars up front, so vehicles moving from lane to lane do
    // not grow these lists while the city runs.
    for (int lane = 0; lane < graph_.laneCount(); ++lane)
        occupants_[static_cast<size_t>(lane)].reserve(
            static_cast<size_t>(graph_.lane(lane).length() / kSpotLength) + 2);
    holders_.assign(static_cast<size_t>(graph_.laneCount()), 0);
    for (size_t i = 0; i < agents_.size(); ++i) agents_[i].lane = -1;
}

void TrafficSystem::SetCamera(engine::Transform* camera) {
    camera_ = camera;
}

Vector3 TrafficSystem::Anchor() const {
    if (camera_) return camera_->position();
    return transform()->position();
}

bool TrafficSystem::Initialise(engine::Transform* camera, int vehicleCount, const VehiclePool* pool) {
    if (!pool) {
        engine::Log::Error("TrafficSystem: cannot initialise without a vehicle pool");
        return false;
    }
    // The street grid may have been filled in after creation (a builder without a build scope).
    if (!SameGrid(streetGrid, graph_.grid()) && agents_.empty()) BuildGraph(streetGrid);
    camera_ = camera;
    pool_ = pool;
    rng_.Seed(seed != 0 ? seed : engine::Random::Generator().NextU32());
    initialised_ = true;
    SetVehicleCount(vehicleCount);
    engine::Log::Info("TrafficSystem initialised with " + std::to_string(VehicleCount()) + " vehicles around " +
                      (camera ? camera->gameObject()->name() : std::string("the traffic system")));
    return true;
}

void TrafficSystem::SetVehicleCount(int count) {
    target_ = std::clamp(count, 0, maxVehicles);
    if (!initialised_) return;
    // Too many: the vehicles farthest from the camera go first.
    while (VehicleCount() > target_) {
        Vector3 anchor = Anchor();
        int far = 0;
        float farthest = -1;
        for (int i = 0; i < VehicleCount(); ++i) {
            const Agent& a = agents_[static_cast<size_t>(i)];
            float d = a.vehicle ? FlatDistance(a.object->transform()->position(), anchor) : 1e9f;
            if (d > farthest) farthest = d, far = i;
        }
        RemoveAgentAt(far, true);
    }
    // Too few: as many as there is room for now; the rest come with the recycling rounds.
    const float minDistance = step_ == 0 ? 0.0f : respawnMinDistance;
    int misses = 0;
    while (VehicleCount() < target_ && misses < 3) {
        const VehiclePoolEntry* entry = pool_->Pick(rng_);
        int lane = -1;
        float s = 0;
        if (!entry || !FindSpotAround(Anchor(), minDistance, spawnRadius, kSpotLength, lane, s) ||
            !Spawn(*entry, lane, s)) {
            ++misses;
            continue;
        }
        misses = 0;
    }
}

std::vector<TrafficVehicle*> TrafficSystem::Vehicles() const {
    std::vector<TrafficVehicle*> out;
    VehiclesInto(out);
    return out;
}

void TrafficSystem::VehiclesInto(std::vector<TrafficVehicle*>& out) const {
    out.clear();
    for (const Agent& a : agents_)
        if (a.vehicle) out.push_back(a.vehicle.get());
}

int TrafficSystem::FindAgent(const engine::SceneObject* object) const {
    if (!object) return -1;
    for (size_t i = 0; i < agents_.size(); ++i)
        if (agents_[i].vehicle && agents_[i].object == object) return static_cast<int>(i);
    return -1;
}

TrafficSystem::VehicleState TrafficSystem::StateOf(const TrafficVehicle& vehicle) const {
    int i = FindAgent(vehicle.gameObject());
    if (i < 0) return {};
    const Agent& a = agents_[static_cast<size_t>(i)];
    return {a.onLane ? a.lane : -1, a.s, a.speed, a.onLane};
}

float TrafficSystem::CyclePosition(int node) const {
    const float cycle = 2 * (greenTime + clearanceTime);
    const int nx = std::max(streetGrid.nodesX, 1);
    // Neighbouring lights are out of step, so the city never stops all at once.
    const float offset = static_cast<float>(((node % nx) * 5 + (node / nx) * 3) % 7) * cycle / 7.0f;
    return static_cast<float>(std::fmod(clock_ + offset, static_cast<double>(cycle)));
}

bool TrafficSystem::IsGreen(int node, Axis axis, float forAtLeast) const {
    const Intersection& n = graph_.intersections()[static_cast<size_t>(node)];
    if (n.approaches < 3) return true;
    float t = CyclePosition(node);
    if (axis == Axis::Z) t -= greenTime + clearanceTime;
    return t >= 0 && t < greenTime - forAtLeast;
}

double TrafficSystem::NextSignalChange(int node) const {
    if (node < 0 || node >= static_cast<int>(graph_.intersections().size()) ||
        graph_.intersections()[static_cast<size_t>(node)].approaches < 3)
        return std::numeric_limits<double>::infinity();
    // The cycle: X green, all red, Z green, all red.
    const float t = CyclePosition(node);
    const float ends[] = {greenTime, greenTime + clearanceTime, 2 * greenTime + clearanceTime,
                          2 * (greenTime + clearanceTime)};
    for (float end : ends)
        if (t < end) return clock_ + static_cast<double>(end - t);
    return clock_;  // on the wrap itself: look again at once
}

// ---------------------------------------------------------------- placing vehicles

bool TrafficSystem::SpotIsFree(int lane, float s, float length) const {
    const Lane& l = graph_.lane(lane);
    // Clear of the junctions at both ends, so nobody appears inside a crossing or on a stop line.
    if (s - length * 0.5f < 8.0f || s + length * 0.5f > l.length() - 4.0f) return false;
    for (int j : occupants_[static_cast<size_t>(lane)]) {
        const Agent& b = agents_[static_cast<size_t>(j)];
        if (std::abs(b.s - s) < (length + b.length) * 0.5f + safeGap) return false;
    }
    // Anything else standing there: the player, a wreck, a parked car, someone on foot.
    LanePose pose = graph_.PoseAt(lane, s);
    for (float along : {-0.3f, 0.0f, 0.3f}) {
        Vector3 c = pose.position + pose.forward * (along * length) + Vector3{0, 1.1f, 0};
        for (engine::Collider* hit : engine::Physics::OverlapSphere(c, 1.0f, ProbeMask())) {
            engine::Rigidbody* rb = hit->attachedRigidbody();
            TrafficVehicle* tv = rb ? rb->gameObject()->GetComponent<TrafficVehicle>() : nullptr;
            if (!tv || !tv->onLane_) return false;
        }
    }
    return true;
}

bool TrafficSystem::FindSpotAround(Vector3 centre, float minDistance, float maxDistance, float length, int& lane,
                                   float& s) {
    const auto& streets = graph_.streetLanes();
    if (streets.empty()) return false;
    for (int attempt = 0; attempt < 40; ++attempt) {
        int candidate = streets[static_cast<size_t>(rng_.Range(0, static_cast<int>(streets.size())))];
        float at = rng_.Range(0.0f, graph_.lane(candidate).length());
        float d = FlatDistance(graph_.PoseAt(candidate, at).position, centre);
        if (d < minDistance || d > maxDistance || !SpotIsFree(candidate, at, length)) continue;
        lane = candidate;
        s = at;
        return true;
    }
    return false;
}

bool TrafficSystem::FindSpotNear(Vector3 point, float length, int& lane, float& s) const {
    // The nearest street lanes first, then outward along each in steps of a car length or so.
    std::vector<std::pair<float, int>> byDistance;
    for (int id : graph_.streetLanes()) {
        const Lane& l = graph_.lane(id);
        Vector3 a = l.points.front(), b = l.points.back();
        Vector3 ab = b - a;
        float t = std::clamp(Vector3::Dot(point - a, ab) / std::max(Vector3::Dot(ab, ab), 1e-6f), 0.0f, 1.0f);
        byDistance.emplace_back(FlatDistance(a + ab * t, point), id);
    }
    std::sort(byDistance.begin(), byDistance.end());
    const size_t lanesToTry = std::min<size_t>(byDistance.size(), 8);
    for (size_t k = 0; k < lanesToTry; ++k) {
        int id = byDistance[k].second;
        const Lane& l = graph_.lane(id);
        Vector3 a = l.points.front(), ab = l.points.back() - a;
        float t = std::clamp(Vector3::Dot(point - a, ab) / std::max(Vector3::Dot(ab, ab), 1e-6f), 0.0f, 1.0f);
        // Only where SpotIsFree may say yes: clear of the junctions at both ends.
        const float lo = length * 0.5f + 8.0f, hi = l.length() - length * 0.5f - 4.0f;
        if (lo > hi) continue;
        const float base = std::clamp(t * l.length(), lo, hi);
        for (float offset = 0; offset <= hi - lo; offset += 1.5f) {
            for (float sign : {1.0f, -1.0f}) {
                float at = base + sign * offset;
                if (at < lo || at > hi) continue;
                if (SpotIsFree(id, at, length)) {
                    lane = id;
                    s = at;
                    return true;
                }
                if (offset == 0) break;
            }
        }
    }
    return false;
}

TrafficVehicle* TrafficSystem::Spawn(const VehiclePoolEntry& entry, int lane, float s) {
    engine::Template t = engine::FindTemplate(entry.templateName);
    if (!t) {
        // Said once per template: the population rounds would otherwise repeat it every second.
        if (missingTemplates_.insert(entry.templateName).second)
            engine::Log::Error("TrafficSystem: no vehicle template named " + entry.templateName);
        return nullptr;
    }
    LanePose pose = graph_.PoseAt(lane, s);
    engine::SceneObject* obj =
        engine::Instantiate(t, pose.position, engine::Quaternion::LookRotation(pose.forward), transform());
    if (!obj) return nullptr;
    TrafficVehicle* tv = obj->GetOrAddComponent<TrafficVehicle>();
    tv->vehicleType = entry.type;
    engine::Rigidbody* rb = obj->GetComponent<engine::Rigidbody>();
    if (!rb) {
        rb = obj->AddComponent<engine::Rigidbody>();
        rb->SetMass(1200);
    }
    rb->SetIsKinematic(true);
    Agent a;
    a.vehicle = tv;
    a.body = rb;
    a.object = obj;
    a.length = tv->length;
    a.width = tv->width;
    a.pace = rng_.Range(0.85f, 1.05f);
    a.ownLayer = obj->layer();
    if (trafficLayer >= 0 && trafficLayer <= 31) obj->SetLayerRecursively(trafficLayer);
    agents_.push_back(a);
    Place(agents_.back(), lane, s);
    tv->system_ = this;
    tv->onLane_ = true;
    return tv;
}

void TrafficSystem::Place(Agent& a, int lane, float s) {
    a.lane = lane;
    a.s = s;
    a.next[0] = a.next[1] = -1;
    a.admitted = -1;
    a.speed = 0;
    a.obstacle = 1e9f;
    a.obstacleCollider = 0;
    a.follow = 1e9f;
    a.onLane = true;
    int index = static_cast<int>(&a - agents_.data());
    occupants_[static_cast<size_t>(lane)].push_back(index);
    Plan(a);
    Pose(a);
    // A freshly placed body is put there, not swept there.
    if (a.object) {
        LanePose p = graph_.PoseAt(lane, s);
        a.object->transform()->SetPositionAndRotation(p.position, engine::Quaternion::LookRotation(p.forward));
    }
}

void TrafficSystem::ReleaseHold(Agent& a) {
    if (a.admitted >= 0) --holders_[static_cast<size_t>(a.admitted)];
    a.admitted = -1;
}

void TrafficSystem::Leave(int index) {
    Agent& a = agents_[static_cast<size_t>(index)];
    ReleaseHold(a);
    if (a.lane >= 0) Erase(occupants_[static_cast<size_t>(a.lane)], index);
    a.lane = -1;
    a.onLane = false;
}

void TrafficSystem::RemoveAgentAt(int index, bool destroyObject) {
    Leave(index);
    Agent a = agents_[static_cast<size_t>(index)];
    agents_.erase(agents_.begin() + index);
    // Indices after the removed one moved down by one.
    for (auto& list : occupants_)
        for (int& j : list)
            if (j > index) --j;
    if (a.vehicle) {
        a.vehicle->system_ = nullptr;
        a.vehicle->onLane_ = false;
        a.object->SetLayerRecursively(a.ownLayer);
        if (destroyObject) engine::Destroy(a.object);
    }
}

bool TrafficSystem::RemoveVehicle(engine::SceneObject* root) {
    int i = FindAgent(root);
    if (i < 0) return false;
    std::vector<engine::Collider*> colliders = root->GetComponentsInChildren<engine::Collider>(true);
    RemoveAgentAt(i, false);
    target_ = std::max(0, target_ - 1);  // whoever took it out decides what replaces it
    CollidersRemoved(colliders);
    return true;
}

bool TrafficSystem::AddVehicle(std::string_view vehicleType, Vector3 position, AddedCallback done) {
    const VehiclePoolEntry* entry = pool_ ? pool_->Find(vehicleType) : nullptr;
    if (!entry) {
        engine::Log::Error("TrafficSystem: the vehicle pool has no vehicle type " + std::string(vehicleType));
        return false;
    }
    int lane = -1;
    float s = 0;
    if (FindSpotNear(position, kSpotLength, lane, s)) {
        if (TrafficVehicle* tv = Spawn(*entry, lane, s)) {
            ++target_;
            if (done) done(tv, lane);
            return true;
        }
        return false;
    }
    pending_.push_back({std::string(vehicleType), position, std::move(done)});
    return true;
}

TrafficVehicle* TrafficSystem::PlaceVehicle(std::string_view vehicleType, int lane, float s) {
    const VehiclePoolEntry* entry = pool_ ? pool_->Find(vehicleType) : nullptr;
    if (!entry || lane < 0 || lane >= graph_.laneCount() || graph_.lane(lane).connector) return nullptr;
    for (int j : occupants_[static_cast<size_t>(lane)]) {
        const Agent& b = agents_[static_cast<size_t>(j)];
        if (std::abs(b.s - s) < (kSpotLength + b.length) * 0.5f) return nullptr;
    }
    return Spawn(*entry, lane, s);
}

void TrafficSystem::CollidersRemoved(const std::vector<engine::Collider*>& colliders) {
    std::vector<int> ids;
    ids.reserve(colliders.size());
    for (engine::Collider* c : colliders)
        if (c) ids.push_back(c->GetInstanceID());
    for (Agent& a : agents_)
        if (a.obstacleCollider != 0 && std::find(ids.begin(), ids.end(), a.obstacleCollider) != ids.end()) {
            a.obstacle = 1e9f;
            a.obstacleCollider = 0;
        }
    OnCollidersRemoved.Invoke(ids);
}

void TrafficSystem::KnockOff(TrafficVehicle& vehicle, const engine::Collision& collision) {
    int i = FindAgent(vehicle.gameObject());
    if (i < 0) return;
    Agent& a = agents_[static_cast<size_t>(i)];
    if (!a.onLane) return;
    Vector3 velocity = graph_.PoseAt(a.lane, a.s).forward * a.speed;
    Leave(i);
    vehicle.onLane_ = false;
    a.object->SetLayerRecursively(a.ownLayer);
    if (a.body) {
        a.body->SetIsKinematic(false);
        a.body->SetVelocity(velocity);
        // The step that reported the hit met an immovable body: the other side was stopped as if by
        // a wall. The car gets its share of that shove, as two bodies of these masses would share it.
        if (collision.rigidbody) {
            const float mine = a.body->mass(), theirs = collision.rigidbody->mass();
            a.body->AddForce(collision.impulse * (mine / (mine + theirs)), engine::ForceMode::Impulse);
        }
        a.body->WakeUp();
    }
    vehicle.OnKnockedOff.Invoke(collision);
}

// ---------------------------------------------------------------- driving

int TrafficSystem::ChooseSuccessor(int lane) {
    const std::vector<int>& next = graph_.lane(lane).successors;
    if (next.empty()) return -1;
    if (next.size() == 1) return next[0];
    return next[static_cast<size_t>(rng_.Range(0, static_cast<int>(next.size())))];
}

void TrafficSystem::Plan(Agent& a) {
    if (a.next[0] < 0) a.next[0] = ChooseSuccessor(a.lane);
    if (a.next[1] < 0 && a.next[0] >= 0) a.next[1] = ChooseSuccessor(a.next[0]);
}

bool TrafficSystem::MayEnter(const Agent& a, int connector) const {
    const Lane& c = graph_.lane(connector);
    // Enough green left to be through before the cross traffic gets its turn.
    if (!IsGreen(c.node, c.axis, 2.0f)) return false;
    for (int k : c.conflicts)
        if (holders_[static_cast<size_t>(k)] > 0) return false;
    // Room on the lane it joins for itself and for those already on their way in.
    float needed =
        (a.length + safeGap) + static_cast<float>(holders_[static_cast<size_t>(connector)]) * (kSpotLength + safeGap);
    for (int j : occupants_[static_cast<size_t>(c.toLane)]) {
        const Agent& b = agents_[static_cast<size_t>(j)];
        if (b.s - b.length * 0.5f < needed) return false;
    }
    return true;
}

void TrafficSystem::Clearance(int index, Agent& a, float& soft, float& hard) {
    const float half = a.length * 0.5f;
    float leader = kLookahead;
    // `offset`: where `lane` starts, in arc length along this vehicle's own lane.
    auto consider = [&](int lane, float offset, float maxS) {
        for (int j : occupants_[static_cast<size_t>(lane)]) {
            if (j == index) continue;
            const Agent& b = agents_[static_cast<size_t>(j)];
            if (b.s > maxS) continue;
            float d = offset + b.s - a.s - half - b.length * 0.5f;
            if (offset == 0 && b.s <= a.s) continue;  // behind on the same lane
            leader = std::min(leader, d);
        }
    };
    const Lane& here = graph_.lane(a.lane);
    consider(a.lane, 0, 1e9f);
    // Vehicles that just turned off this lane's start onto a sibling connector are still half in the way.
    if (here.connector)
        for (int sibling : graph_.lane(here.fromLane).successors)
            if (sibling != a.lane) consider(sibling, 0, kSpotLength);
    // Whoever is ahead on this very lane reaches the junction first.
    const float aheadOnLane = leader;
    const float toEnd = here.length() - a.s;
    float line = 1e9f;
    if (a.next[0] >= 0 && toEnd < kLookahead + half) {
        const Lane& next = graph_.lane(a.next[0]);
        consider(a.next[0], here.length(), 1e9f);
        if (next.connector) {
            for (int sibling : here.successors)
                if (sibling != a.next[0]) consider(sibling, here.length(), kSpotLength);
            if (a.admitted != a.next[0]) {
                float frontToLine = toEnd - half;
                float decision = a.speed * a.speed / (2 * comfortBraking) + 4.0f;
                // Only the first in the queue asks, and only while it holds no other junction: a
                // vehicle holding a connector it cannot reach would lock out the one ahead of it.
                if (frontToLine < decision && aheadOnLane > frontToLine && a.admitted < 0 && MayEnter(a, a.next[0])) {
                    a.admitted = a.next[0];
                    ++holders_[static_cast<size_t>(a.admitted)];
                } else {
                    line = frontToLine;
                }
            }
        }
        if (a.next[1] >= 0) consider(a.next[1], here.length() + next.length(), 1e9f);
    }
    a.follow = leader;
    soft = std::min({leader, a.obstacle, line + safeGap});
    hard = std::min({leader - kHardMargin, a.obstacle - kHardMargin, line});
}

void TrafficSystem::Probe(Agent& a) {
    LanePose pose = graph_.PoseAt(a.lane, a.s);
    const float radius = std::min(a.width * 0.5f, 1.0f);
    Vector3 front = pose.position + pose.forward * (a.length * 0.5f);
    Vector3 origin = front + pose.forward * radius + Vector3{0, radius + 0.15f, 0};
    a.obstacle = 1e9f;
    a.obstacleCollider = 0;
    // Nothing beyond the vehicle ahead matters until that one moves on, so in dense traffic the
    // sweep is short (and cheap).
    const float reach = std::clamp(a.follow + 2.0f, 2.0f * radius, kProbeDistance);
    if (a.follow + 2.0f < radius) return;
    // Only what stands on the road ahead counts: a sweep straight on from a turn also finds the
    // corner buildings and whatever waits on the pavement.
    const float corridor = a.width * 0.5f + 0.6f;
    auto onPath = [&](Vector3 p) {
        for (int lane : {a.lane, a.next[0], a.next[1]}) {
            if (lane < 0) continue;
            const std::vector<Vector3>& pts = graph_.lane(lane).points;
            for (size_t i = 1; i < pts.size(); ++i) {
                Vector3 u = pts[i] - pts[i - 1];
                u.y = 0;
                Vector3 w = p - pts[i - 1];
                w.y = 0;
                float len2 = Vector3::Dot(u, u);
                float t = len2 > 0 ? std::clamp(Vector3::Dot(w, u) / len2, 0.0f, 1.0f) : 0.0f;
                Vector3 d = w - u * t;
                if (d.x * d.x + d.z * d.z < corridor * corridor) return true;
            }
        }
        return false;
    };
    // One list for every probe of every step: probing allocates nothing once it has grown.
    thread_local std::vector<engine::RaycastHit> hits;
    engine::Physics::SphereCastNonAlloc(origin, radius, pose.forward, hits, reach, ProbeMask());
    for (const engine::RaycastHit& hit : hits) {
        // Traffic on the lanes is followed through the graph; everything else is an obstacle.
        if (hit.rigidbody)
            if (TrafficVehicle* tv = hit.rigidbody->gameObject()->GetComponent<TrafficVehicle>(); tv && tv->onLane_)
                continue;
        // A sweep hit stops the sphere's centre `distance` along; the obstacle's surface is one
        // radius further, less for a glancing touch. Things already inside the sphere count where they are.
        float d = hit.distance > 0 ? hit.distance + radius + radius * std::abs(Vector3::Dot(hit.normal, pose.forward))
                                   : std::max(0.0f, Vector3::Dot(hit.point - front, pose.forward));
        if (d < a.obstacle && onPath(hit.point)) {
            a.obstacle = d;
            a.obstacleCollider = hit.collider ? hit.collider->GetInstanceID() : 0;
        }
    }
}

void TrafficSystem::Advance(Agent& a, float distance) {
    int index = static_cast<int>(&a - agents_.data());
    a.s += distance;
    if (a.obstacle < 1e8f) a.obstacle -= distance;
    while (a.s > graph_.lane(a.lane).length()) {
        if (a.next[0] < 0) {
            a.s = graph_.lane(a.lane).length();
            break;
        }
        a.s -= graph_.lane(a.lane).length();
        Erase(occupants_[static_cast<size_t>(a.lane)], index);
        a.lane = a.next[0];
        a.next[0] = a.next[1];
        a.next[1] = -1;
        occupants_[static_cast<size_t>(a.lane)].push_back(index);
        if (graph_.lane(a.lane).connector && a.admitted != a.lane) {
            ReleaseHold(a);  // cannot happen in steady driving; keeps the books straight if it does
            a.admitted = a.lane;
            ++holders_[static_cast<size_t>(a.lane)];
        }
        Plan(a);
    }
    // The hold on a connector ends once the whole vehicle is out on the lane it joined.
    if (a.admitted >= 0 && a.lane == graph_.lane(a.admitted).toLane && a.s - a.length * 0.5f > kHardMargin)
        ReleaseHold(a);
}

void TrafficSystem::Pose(const Agent& a) {
    if (!a.body) return;
    LanePose p = graph_.PoseAt(a.lane, a.s);
    a.body->MovePosition(p.position);
    a.body->MoveRotation(engine::Quaternion::LookRotation(p.forward));
}

void TrafficSystem::Simulate(float dt) {
    if (!initialised_ || dt <= 0) return;
    clock_ += dt;
    ++step_;
    bool lost = false;
    for (size_t i = 0; i < agents_.size(); ++i) {
        Agent& a = agents_[i];
        if (!a.vehicle) {
            lost = true;
            continue;
        }
        if (!a.onLane) continue;
        const int index = static_cast<int>(i);
        Plan(a);
        if (probeInterval <= 1 || (step_ + index) % probeInterval == 0) Probe(a);
        float soft = 0, hard = 0;
        Clearance(index, a, soft, hard);
        const Lane& here = graph_.lane(a.lane);
        const bool turning = here.connector && here.points.size() > 2;
        float limit = turning ? turnSpeed : cruiseSpeed * a.pace;
        if (a.next[0] >= 0 && graph_.lane(a.next[0]).points.size() > 2) {
            float toEnd = std::max(0.0f, here.length() - a.s);
            limit = std::min(limit, std::sqrt(turnSpeed * turnSpeed + 2 * comfortBraking * toEnd));
        }
        float target = std::min(limit, std::sqrt(2 * comfortBraking * std::max(0.0f, soft - safeGap)));
        if (target > a.speed)
            a.speed = std::min(target, a.speed + acceleration * dt);
        else
            a.speed = std::max(target, a.speed - kEmergencyBraking * dt);
        float step = std::clamp(a.speed * dt, 0.0f, std::max(0.0f, hard));
        if (step < a.speed * dt) a.speed = step / dt;
        Advance(a, step);
        Pose(a);
    }
    if (lost) {
        // Objects destroyed by someone else (a scene change, a cull) leave their places.
        for (int i = VehicleCount() - 1; i >= 0; --i)
            if (!agents_[static_cast<size_t>(i)].vehicle) RemoveAgentAt(i, false);
    }
    if (step_ % kRecycleSteps == 0) Recycle();
}

void TrafficSystem::Recycle() {
    const Vector3 anchor = Anchor();
    for (size_t i = 0; i < agents_.size(); ++i) {
        Agent& a = agents_[i];
        if (!a.vehicle) continue;
        if (FlatDistance(a.object->transform()->position(), anchor) <= recycleDistance) continue;
        int lane = -1;
        float s = 0;
        if (!FindSpotAround(anchor, respawnMinDistance, spawnRadius, kSpotLength, lane, s)) continue;
        Leave(static_cast<int>(i));
        if (a.body && !a.body->isKinematic()) {
            // Knocked off earlier: back on its wheels and under the lanes again.
            a.body->SetVelocity(Vector3::zero);
            a.body->SetAngularVelocity(Vector3::zero);
            a.body->SetIsKinematic(true);
        }
        Place(a, lane, s);
        a.vehicle->onLane_ = true;
        if (trafficLayer >= 0 && trafficLayer <= 31) a.object->SetLayerRecursively(trafficLayer);
    }
    if (VehicleCount() < target_) SetVehicleCount(target_);
    for (size_t k = 0; k < pending_.size();) {
        const VehiclePoolEntry* entry = pool_ ? pool_->Find(pending_[k].type) : nullptr;
        int lane = -1;
        float s = 0;
        if (entry && FindSpotNear(pending_[k].position, kSpotLength, lane, s)) {
            PendingAdd add = std::move(pending_[k]);
            pending_.erase(pending_.begin() + static_cast<long>(k));
            if (TrafficVehicle* tv = Spawn(*entry, lane, s)) {
                ++target_;
                if (add.done) add.done(tv, lane);
            }
            continue;
        }
        ++k;
    }
}

}  // namespace traffic
