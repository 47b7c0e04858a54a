#pragma once
// Makes one car of the car package drivable by the player and plays the whole choreography of
// getting in and out: the clone steps to the door, the door swings open, the clone sits down (or
// first drags an NPC driver out of the seat), the door closes and the car's camera and controls
// take over; the reverse on exit. Nobody driving = parked: the controller is off, the wheel
// colliders hold the car and sideways sliding is frozen.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/math/Vector.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"
#include "game/vehicles/DriveableCore.h"
#include "game/vehicles/IDriveable.h"

namespace car {
class CarController;
class CarSceneManager;
}  // namespace car
namespace engine {
class Collider;
}
class AnimationEvents;
class NavigateToTarget;

class DriveableCar final : public engine::Component, public Driveable::IDriveableT<car::CarController> {
public:
    // Editor data.
    engine::Ref<engine::Transform> root;
    engine::Ref<engine::Transform> target;
    engine::Ref<engine::Transform> leftDoorTransform;
    engine::Ref<engine::Transform> driverSeatTransform;
    engine::Ref<engine::Transform> npcDriverDropTransform;
    engine::Ref<engine::Transform> npcDriverGrabPointTransform;
    engine::Ref<engine::Transform> doorHandleIK;
    engine::Ref<engine::SceneObject> enterExitCamera;
    float doorRotateAroundAngle = 45;
    Driveable::Core::Driver driver;
    engine::Ref<NavigateToTarget> navigateToTarget;
    std::vector<engine::Ref<engine::SceneObject>> activateWithController;
    std::vector<engine::Ref<engine::Collider>> wheelColliders;
    Driveable::Core::DoorOpenCloseSounds doorOpenCloseSounds;
    Driveable::Core::DriverIK driverIK;
    engine::Hook<> OnDriveableEnter, OnDriveableEntered, OnDriveableExited;

    // Raised with the car's id once a driver is seated.
    static inline engine::Hook<int> OnDriveableEnterAction;

    // ---- IDriveable ----
    engine::Transform* Root() const override { return root.get(); }
    void SetRoot(engine::Transform* r) override { root = r; }
    int32_t DriveableInstanceID() override;
    void SetDriveableInstanceID(int32_t id) override { driveableID = id; }
    engine::Transform* Target() const override { return target.get(); }
    void SetTarget(engine::Transform* t) override { target = t; }
    NavigateToTarget* NavigateTo() const override;
    void SetNavigateTo(NavigateToTarget* mover) override;
    car::CarController* DriveableController() const override { return carController.get(); }
    void SetDriveableController(car::CarController* c) override;
    void EnterDriveable(engine::Transform* driver) override;
    void ExitDriveable(engine::Transform* driver) override;

    void SetupNavigationTarget(int id);
    void StoreTPSCameraTransform(Driveable::Core::OnDriveableCameraSwitch dcs);
    void TrafficToCar(Driveable::Core::OnTrafficToDriveable event);
    void RemoveDriverSO(Driveable::Core::OnDriverSORemove soRemove);
    // The traffic hand-over calls this on the replacement it has just made: only a car waiting for
    // its driver seats the NPC that the next OnTrafficToDriveable names.
    void AwaitTrafficDriver() { awaitingTrafficDriver = true; }
    bool IsAwaitingTrafficDriver() const { return awaitingTrafficDriver; }
    // Seats NPC model `driverIndex` of the driver data with hands and feet on the controls (a parked
    // car that comes with its driver). False, with a warning, for an index the data does not list.
    bool SeatNpcDriver(int driverIndex);
    // Parked or driven, from the controller's enabled flag.
    void CarState();
    bool brakeRoutineRunning() const { return brakeRoutine.IsRunning(); }
    engine::SceneObject* npcDriver() const { return npcDriverClone.get(); }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void LerpToDriveableCamera();
    void ResetDoor();
    void SeatingStep();
    void NpcRemovalStep();
    void ExitWithoutAnimation();
    void ExitWithAnimation();
    void CrossFade(engine::Animator* a, const char* state, float seconds);
    void ParkController();
    void FinishExit();
    engine::Routine BrakeRoutine(bool controllerWasEnabled);
    engine::Routine NpcRemoval();
    int CloneId() const;

    engine::Ref<car::CarSceneManager> carSceneManager;
    engine::Vector3 leftDoorInitialEuler;
    engine::RoutineHandle brakeRoutine;
    engine::Ref<car::CarController> carController;
    engine::Ref<engine::Transform> tpsCameraTransform;
    engine::Ref<engine::Animator> tpsDriverAnimator;
    engine::Ref<engine::SceneObject> npcDriverClone;
    engine::Ref<engine::Animator> npcDriverAnimator;
    engine::Ref<AnimationEvents> npcAnimationEvents;
    int driveableID = 0;
    bool awaitingTrafficDriver = false;
    engine::Ref<engine::Transform> clone_;  // the driver of the running sequence

    engine::Hook<int>::Subscription navigationSubscription_;
    std::unique_ptr<Tovrin::Events::EventBinding<Driveable::Core::OnDriveableCameraSwitch>> cameraBinding_;
    std::unique_ptr<Tovrin::Events::EventBinding<Driveable::Core::OnTrafficToDriveable>> trafficBinding_;
    std::unique_ptr<Tovrin::Events::EventBinding<Driveable::Core::OnDriverSORemove>> removeBinding_;
};
