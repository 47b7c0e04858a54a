#pragma once
// The city's traffic: vehicles driving the lane graph around a followed transform.
//
// Vehicles follow their lane without changing lane, keep `safeGap` metres behind whatever is
// ahead (another vehicle on the graph, or any collider a forward sphere probe finds on the lane:
// the player, a parked car, a pedestrian, a wreck) and stop at intersections. Intersections with
// three or more streets run traffic lights (one axis green at a time, with an all-red clearance);
// on top of that a vehicle only enters an intersection when no vehicle holds a crossing or merging
// connector and there is room on the lane it joins, so two traffic vehicles never meet inside a
// junction. The system moves its vehicles in the fixed step, so the same seed gives the same traffic.
//
// Population: `Initialise` (or `SetVehicleCount`) asks for a whole number of vehicles, put down on
// free street lanes around the followed transform. Vehicles that fall farther than
// `recycleDistance` behind are taken up and put down again around it, so the count stays.
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "packages/traffic/LaneGraph.h"

namespace engine {
class Collider;
class Rigidbody;
class Transform;
}  // namespace engine

namespace traffic {

class TrafficVehicle;
class VehiclePool;
struct VehiclePoolEntry;

class TrafficSystem final : public engine::Component {
public:
    using AddedCallback = std::function<void(TrafficVehicle* vehicle, int waypointIndex)>;

    struct VehicleState {
        int lane = -1;    // lane index in the graph (-1 off the graph)
        float s = 0;      // arc length of the vehicle's centre along the lane
        float speed = 0;  // m/s
        bool onLane = false;
    };

    // The system of the running scene (the latest one created), or nullptr.
    static TrafficSystem* Instance();

    // Editor data.
    StreetGrid streetGrid;              // the graph is built from it on creation (or by BuildGraph)
    uint64_t seed = 0;                  // 0: taken from the engine's generator when initialised
    float safeGap = 3.0f;               // bumper-to-bumper distance kept when stopped
    float cruiseSpeed = 11.0f;          // m/s on street lanes
    float turnSpeed = 6.0f;             // m/s through a turn
    float acceleration = 2.5f;          // m/s^2
    float comfortBraking = 4.0f;        // m/s^2, planned stops
    float spawnRadius = 250.0f;         // vehicles are put down within this distance of the camera
    float respawnMinDistance = 120.0f;  // recycled vehicles come back at least this far away
    float recycleDistance = 300.0f;     // vehicles farther than this are recycled
    int probeInterval = 5;              // physics steps between two obstacle probes of one vehicle
    float greenTime = 12.0f;            // seconds of green per axis
    float clearanceTime = 3.0f;         // all-red seconds between the axes
    int maxVehicles = 1000;
    // Layer of vehicles on their lanes ("Traffic"). The obstacle probes skip it, so their cost does
    // not grow with the traffic around; a knocked-off vehicle goes back to its own layer and is
    // probed like any other obstacle. Every default query still sees the layer.
    int trafficLayer = 8;

    // Raised with the instance ids of colliders announced as removed (see CollidersRemoved).
    engine::Hook<const std::vector<int>&> OnCollidersRemoved;

    void BuildGraph(const StreetGrid& grid);
    const LaneGraph& graph() const { return graph_; }

    bool IsInitialised() const { return initialised_; }
    // The point vehicles are put down and recycled around.
    void SetCamera(engine::Transform* camera);
    engine::Transform* camera() const { return camera_.get(); }
    // Loads nothing itself: the caller hands the pool over. False (and an error log) without a pool.
    bool Initialise(engine::Transform* camera, int vehicleCount, const VehiclePool* pool);
    // Changes the target population: vehicles are added where there is room, or the farthest ones
    // taken away. Clamped to [0, maxVehicles].
    void SetVehicleCount(int count);
    int targetVehicleCount() const { return target_; }
    int VehicleCount() const { return static_cast<int>(agents_.size()); }
    std::vector<TrafficVehicle*> Vehicles() const;
    // The same into the caller's list (cleared first), which keeps its storage between calls.
    void VehiclesInto(std::vector<TrafficVehicle*>& out) const;

    // Takes the vehicle of `root` out of traffic (the object stays with the caller) and announces
    // its colliders as removed. False when `root` is not a vehicle of this system.
    bool RemoveVehicle(engine::SceneObject* root);
    // Adds a vehicle of `vehicleType` on a free street lane near `position` (the nearest free spot
    // on the nearest lanes) and calls `done` with it and its lane index, at once when there is room,
    // otherwise as soon as room turns up. False (and an error log) for a type the pool lacks.
    bool AddVehicle(std::string_view vehicleType, engine::Vector3 position, AddedCallback done);
    // Puts a vehicle of `vehicleType` exactly at arc length `s` of a street lane; nullptr when the
    // type, lane or spot is unusable.
    TrafficVehicle* PlaceVehicle(std::string_view vehicleType, int lane, float s);
    // Colliders that are gone (wrecks cleared, objects culled): vehicles stop avoiding them.
    void CollidersRemoved(const std::vector<engine::Collider*>& colliders);

    VehicleState StateOf(const TrafficVehicle& vehicle) const;
    // Whether the lights of `node` let traffic along `axis` in now (always, where there are none).
    bool IsGreen(int node, Axis axis, float forAtLeast = 0) const;
    // The lights' clock (simulated seconds) and the moment on it when the lights of `node` next
    // change for either axis (infinity where there are none): whoever shows the lights need not
    // look at a junction again before then.
    double SignalClock() const { return clock_; }
    double NextSignalChange(int node) const;

    // One physics step of traffic; the fixed update calls it.
    void Simulate(float dt);

    // Called by a vehicle on its first hard contact.
    void KnockOff(TrafficVehicle& vehicle, const engine::Collision& collision);

protected:
    void OnCreate() override;
    void OnDestroy() override;
    void OnFixedUpdate() override;

private:
    struct Agent {
        engine::Ref<TrafficVehicle> vehicle;
        engine::Ref<engine::Rigidbody> body;
        engine::SceneObject* object = nullptr;  // valid while `vehicle` is
        int lane = -1;
        int next[2] = {-1, -1};  // planned lanes after the current one
        int admitted = -1;       // connector this vehicle may enter or is on (held until it has left it)
        float s = 0;
        float speed = 0;
        float length = 4.4f;
        float width = 1.9f;
        float pace = 1.0f;         // personal share of the cruise speed
        float obstacle = 1e9f;     // free distance to the last probed obstacle, front bumper to it
        float follow = 1e9f;       // free distance to the traffic ahead at the last step
        int obstacleCollider = 0;  // its instance id
        int ownLayer = 0;          // the template's layer, for when it leaves the lanes
        bool onLane = true;
    };

    int FindAgent(const engine::SceneObject* object) const;
    TrafficVehicle* Spawn(const VehiclePoolEntry& entry, int lane, float s);
    bool SpotIsFree(int lane, float s, float length) const;
    bool FindSpotAround(engine::Vector3 centre, float minDistance, float maxDistance, float length, int& lane,
                        float& s);
    bool FindSpotNear(engine::Vector3 point, float length, int& lane, float& s) const;
    void Place(Agent& a, int lane, float s);
    void Leave(int index);  // off the lanes and out of the holds
    void ReleaseHold(Agent& a);
    void Plan(Agent& a);
    int ChooseSuccessor(int lane);
    // Free distance ahead (front bumper to the next thing to keep `safeGap` from) and the hard
    // limit the vehicle may not pass this step.
    void Clearance(int index, Agent& a, float& soft, float& hard);
    void Probe(Agent& a);
    bool MayEnter(const Agent& a, int connector) const;
    void Advance(Agent& a, float distance);
    void Pose(const Agent& a);
    void Recycle();
    // Where `node` stands in its light cycle now, in seconds from the start of its X green.
    float CyclePosition(int node) const;
    void RemoveAgentAt(int index, bool destroyObject);
    engine::Vector3 Anchor() const;
    int ProbeMask() const;

    LaneGraph graph_;
    std::vector<std::vector<int>> occupants_;  // per lane: agent indices
    std::vector<int> holders_;                 // per lane (connectors): vehicles holding it
    std::vector<Agent> agents_;
    struct PendingAdd {
        std::string type;
        engine::Vector3 position;
        AddedCallback done;
    };
    std::vector<PendingAdd> pending_;
    std::set<std::string> missingTemplates_;
    engine::Ref<engine::Transform> camera_;
    const VehiclePool* pool_ = nullptr;
    engine::RandomGenerator rng_;
    bool initialised_ = false;
    int target_ = 0;
    int64_t step_ = 0;
    double clock_ = 0;  // simulated seconds, drives the lights
};

}  // namespace traffic
