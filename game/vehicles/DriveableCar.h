#pragma once
// Makes one car of the car package drivable by the player and plays the whole choreography of
// getting in and out: the clone steps to the door, the door swings open, the clone sits down (or
// first drags an NPC driver out of the seat), the door closes and the car's camera and controls
// take over; the reverse on exit. Nobody driving = parked: the controller is off, the wheel
// colliders hold the car and sideways sliding is frozen.
#include <vector>

#include "engine/core/Hook.h"
#include "engine/math/Vector.h"
#include "game/vehicles/DriveableCore.h"
#include "game/vehicles/DriveableWithNpcSeat.h"
#include "game/vehicles/IDriveable.h"

namespace car {
class CarController;
class CarSceneManager;
}  // namespace car
namespace engine {
class Collider;
}
class NavigateToTarget;

class DriveableCar final : public DriveableWithNpcSeat, public Driveable::IDriveableT<car::CarController> {
public:
    DriveableCar() : DriveableWithNpcSeat("driver", "car") {}

    // Editor data (root, target, walk-around, enter/exit camera, seat, NPC driver, hand and foot
    // targets, grab and drop points: DriveableWithNpcSeat).
    engine::Ref<engine::Transform> leftDoorTransform;
    engine::Ref<engine::Transform> doorHandleIK;
    float doorRotateAroundAngle = 45;
    std::vector<engine::Ref<engine::SceneObject>> activateWithController;
    std::vector<engine::Ref<engine::Collider>> wheelColliders;
    Driveable::Core::DoorOpenCloseSounds doorOpenCloseSounds;
    engine::Hook<> OnDriveableEnter, OnDriveableEntered, OnDriveableExited;

    // Raised with the car's id once a driver is seated.
    static inline engine::Hook<int> OnDriveableEnterAction;

    // ---- IDriveable ----
    engine::Transform* Root() const override { return root.get(); }
    void SetRoot(engine::Transform* r) override { root = r; }
    int32_t DriveableInstanceID() override { return RootInstanceID(); }
    void SetDriveableInstanceID(int32_t id) override { driveableID = id; }
    engine::Transform* Target() const override { return target.get(); }
    void SetTarget(engine::Transform* t) override { target = t; }
    NavigateToTarget* NavigateTo() const override;
    void SetNavigateTo(NavigateToTarget* mover) override;
    car::CarController* DriveableController() const override { return carController.get(); }
    void SetDriveableController(car::CarController* c) override;
    void EnterDriveable(engine::Transform* driver) override;
    void ExitDriveable(engine::Transform* driver) override;

    void TrafficToCar(Driveable::Core::OnTrafficToDriveable event) { TakeTrafficDriver(event); }
    // Parked or driven, from the controller's enabled flag.
    void CarState();
    bool brakeRoutineRunning() const { return brakeRoutine.IsRunning(); }

    void OnCreate() override;

private:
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
    engine::Ref<engine::Animator> tpsDriverAnimator;
    engine::Ref<engine::Transform> clone_;  // the driver of the running sequence
};
