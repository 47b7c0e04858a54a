#pragma once
// Makes one motorbike rideable by the player. There is no door: the clone is put on the seat,
// the "Get On Bike" animation's events place its feet and hands on the pegs and bars one by one,
// and then the clone is hidden and the bike's own rider model (the one matching the chosen
// character) takes over while the bike is ridden. Getting off plays the reverse. A bike taken
// from traffic first has its NPC rider pulled off. Parked = controller off, body held in place
// (kinematic, frozen), wheel colliders on.
#include <string>
#include <vector>

#include "engine/core/Hook.h"
#include "game/vehicles/DriveableCore.h"
#include "game/vehicles/DriveableWithNpcSeat.h"
#include "game/vehicles/IDriveable.h"

namespace Kestro {
class KestroBikeController;
}
namespace car {
struct DashboardReading;
}
namespace engine {
class Animator;
class Collider;
}  // namespace engine
class NavigateToTarget;

class DriveableBike final : public DriveableWithNpcSeat, public Driveable::IDriveableT<Kestro::KestroBikeController> {
public:
    static constexpr const char* kGetOnBike = "Get On Bike";
    static constexpr const char* kGetOffBike = "Get Off Bike";
    static constexpr float kParkedDrag = 5;
    // Rolling backwards faster than this (m/s) reads as reverse on the speedometer.
    static constexpr float kReverseShownSpeed = 0.3f;

    DriveableBike() : DriveableWithNpcSeat("rider", "bike") {}

    // Editor data (root, target, walk-around, enter/exit camera, seat, NPC rider, hand and foot
    // targets, grab and drop points: DriveableWithNpcSeat).
    std::vector<engine::Ref<engine::SceneObject>> driverAndIK;  // shown only while ridden
    std::vector<engine::Ref<engine::Collider>> wheelColliders;  // enabled only while parked
    engine::Hook<> OnDriveableEnterStartEvent, OnDriveableEnterEvent, OnDriveableExitEvent;

    // ---- IDriveable ----
    engine::Transform* Root() const override { return root.get(); }
    void SetRoot(engine::Transform* r) override { root = r; }
    int32_t DriveableInstanceID() override { return RootInstanceID(); }
    void SetDriveableInstanceID(int32_t id) override { driveableID = id; }
    engine::Transform* Target() const override { return target.get(); }
    void SetTarget(engine::Transform* t) override { target = t; }
    NavigateToTarget* NavigateTo() const override;
    void SetNavigateTo(NavigateToTarget* mover) override;
    Kestro::KestroBikeController* DriveableController() const override { return bikeController.get(); }
    void SetDriveableController(Kestro::KestroBikeController* c) override;
    void EnterDriveable(engine::Transform* driver) override;
    void ExitDriveable(engine::Transform* driver) override;

    void TrafficToBike(Driveable::Core::OnTrafficToDriveable trafficToDriveable) {
        TakeTrafficDriver(trafficToDriveable);
    }
    void AssignIKDuringAnimation(const std::string& eventName);
    // Parked or ridden, from the controller's enabled flag.
    void BikeState();

    bool isRidden() const { return ridden_; }
    // The bike the player rides now: empty on foot, while getting on or off and in other vehicles.
    static DriveableBike* Ridden() { return riddenBike_.get(); }
    // Forward speed, gear (-1 rolling backwards) and engine of this bike, for the speedometer.
    car::DashboardReading Dashboard() const;
    bool isMounting() const { return mounting_; }
    bool brakeRoutineRunning() const { return brakeRoutine.IsRunning(); }
    int driverId() const { return driverID; }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void MountingStep();
    void DismountStep();
    void RaiseIK(engine::Transform* lh, engine::Transform* rh, engine::Transform* lf, engine::Transform* rf);
    engine::Routine NpcRemoval();
    engine::Routine BrakeRoutine();
    std::string BikeName() const;

    engine::Ref<Kestro::KestroBikeController> bikeController;
    engine::RoutineHandle brakeRoutine;
    int driverID = 0;
    engine::Ref<engine::Animator> tpsDriverAnimator;
    engine::Ref<engine::Transform> clone_;
    // Only the bike being mounted is stood upright by the mounting events; others ignore them.
    bool mounting_ = false;
    // The exit event fires once, on the change from ridden to parked (and the enter event once the
    // other way), however often the state is refreshed.
    bool ridden_ = false;
    bool dismountPending_ = false;
    static inline engine::Ref<DriveableBike> riddenBike_;

    engine::Hook<std::string>::Subscription animationEventSubscription_;
};
