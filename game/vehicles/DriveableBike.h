#pragma once
// Makes one motorbike rideable by the player. There is no door: the clone is put on the seat,
// the "Get On Bike" animation's events place its feet and hands on the pegs and bars one by one,
// and then the clone is hidden and the bike's own rider model (the one matching the chosen
// character) takes over while the bike is ridden. Getting off plays the reverse. A bike taken
// from traffic first has its NPC rider pulled off. Parked = controller off, body held in place
// (kinematic, frozen), wheel colliders on.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"
#include "game/gameplay/NavigateToTarget.h"
#include "game/vehicles/DriveableCore.h"
#include "game/vehicles/IDriveable.h"

namespace Kestro {
class KestroBikeController;
}
namespace engine {
class Animator;
class Collider;
}  // namespace engine
class AnimationEvents;
class NavigateToTarget;

class DriveableBike final : public engine::Component, public Driveable::IDriveableT<Kestro::KestroBikeController> {
public:
    static constexpr const char* kGetOnBike = "Get On Bike";
    static constexpr const char* kGetOffBike = "Get Off Bike";
    static constexpr float kParkedDrag = 5;

    // Editor data.
    engine::Ref<engine::Transform> root;
    engine::Ref<engine::Transform> target;
    engine::Ref<NavigateToTarget> navigateToTarget;
    engine::Ref<engine::SceneObject> enterExitCamera;
    engine::Ref<engine::Transform> driverSeatTransform;
    Driveable::Core::Driver driver;
    std::vector<engine::Ref<engine::SceneObject>> driverAndIK;  // shown only while ridden
    std::vector<engine::Ref<engine::Collider>> wheelColliders;  // enabled only while parked
    Driveable::Core::DriverIK driverIK;
    engine::Ref<engine::Transform> npcDriverDropTransform, npcDriverGrabPointTransform;
    engine::Hook<> OnDriveableEnterStartEvent, OnDriveableEnterEvent, OnDriveableExitEvent;

    // ---- IDriveable ----
    engine::Transform* Root() const override { return root.get(); }
    void SetRoot(engine::Transform* r) override { root = r; }
    int32_t DriveableInstanceID() override;
    void SetDriveableInstanceID(int32_t id) override { driveableID = id; }
    engine::Transform* Target() const override { return target.get(); }
    void SetTarget(engine::Transform* t) override { target = t; }
    NavigateToTarget* NavigateTo() const override;
    void SetNavigateTo(NavigateToTarget* mover) override { navigateToTarget = mover; }
    Kestro::KestroBikeController* DriveableController() const override { return bikeController.get(); }
    void SetDriveableController(Kestro::KestroBikeController* c) override;
    void EnterDriveable(engine::Transform* driver) override;
    void ExitDriveable(engine::Transform* driver) override;

    void SetupNavigationTarget(int id);
    void StoreTPSCameraTransform(Driveable::Core::OnDriveableCameraSwitch dcs);
    void RemoveDriverSO(Driveable::Core::OnDriverSORemove soRemove);
    void TrafficToBike(Driveable::Core::OnTrafficToDriveable trafficToDriveable);
    void AssignIKDuringAnimation(const std::string& eventName);
    // The traffic hand-over calls this on the replacement it has just made: only a bike waiting
    // for its rider seats the NPC that the next OnTrafficToDriveable names.
    void AwaitTrafficDriver() { awaitingTrafficDriver = true; }
    // Seats NPC model `driverIndex` of the driver data on the bike; false (with a warning) for an
    // index the data does not list.
    bool SeatNpcDriver(int driverIndex);
    // Parked or ridden, from the controller's enabled flag.
    void BikeState();

    bool isRidden() const { return ridden_; }
    bool isMounting() const { return mounting_; }
    bool brakeRoutineRunning() const { return brakeRoutine.IsRunning(); }
    engine::SceneObject* npcDriver() const { return npcDriverClone.get(); }
    int driverId() const { return driverID; }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void LerpToDriveableCamera();
    void MountingStep();
    void DismountStep();
    void RaiseIK(engine::Transform* lh, engine::Transform* rh, engine::Transform* lf, engine::Transform* rf);
    engine::Routine NpcRemoval();
    engine::Routine BrakeRoutine();
    std::string BikeName() const;

    engine::Ref<Kestro::KestroBikeController> bikeController;
    engine::RoutineHandle brakeRoutine;
    engine::Ref<engine::SceneObject> npcDriverClone;
    engine::Ref<engine::Animator> npcDriverAnimator;
    engine::Ref<AnimationEvents> npcAnimationEvents;
    int driverID = 0;
    engine::Ref<engine::Transform> tpsCameraTransform;
    engine::Ref<engine::Animator> tpsDriverAnimator;
    int driveableID = 0;
    engine::Ref<engine::Transform> clone_;
    bool awaitingTrafficDriver = false;
    // Only the bike being mounted is stood upright by the mounting events; others ignore them.
    bool mounting_ = false;
    // The exit event fires once, on the change from ridden to parked (and the enter event once the
    // other way), however often the state is refreshed.
    bool ridden_ = false;
    bool dismountPending_ = false;

    engine::Hook<int>::Subscription navigationSubscription_;
    engine::Hook<std::string>::Subscription animationEventSubscription_;
    std::unique_ptr<Tovrin::Events::EventBinding<Driveable::Core::OnDriveableCameraSwitch>> cameraBinding_;
    std::unique_ptr<Tovrin::Events::EventBinding<Driveable::Core::OnTrafficToDriveable>> trafficBinding_;
    std::unique_ptr<Tovrin::Events::EventBinding<Driveable::Core::OnDriverSORemove>> removeBinding_;
};
