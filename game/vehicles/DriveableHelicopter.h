#pragma once
// Makes the helicopter of the flight package flyable by the player. There is no door to swing and
// no NPC pilot: the clone steps to the cabin, reaches for the door handle and is seated and pinned
// to the pilot seat while the flight controller, its rotors and the follow camera take over.
// Leaving needs no animation and always works, in the air too: the pilot is put on the ground
// point beside the door and the helicopter, its engine cut, drops straight down without turning.
#include "engine/core/Hook.h"
#include "engine/core/Routine.h"
#include "engine/math/Vector.h"
#include "game/vehicles/DriveableCore.h"
#include "game/vehicles/DriveableVehicle.h"
#include "game/vehicles/IDriveable.h"

namespace heli {
class HelicopterController;
}
namespace engine {
class Animator;
class Rigidbody;
}  // namespace engine
class NavigateToTarget;

class DriveableHelicopter final : public DriveableVehicle, public Driveable::IDriveableT<heli::HelicopterController> {
public:
    // Editor data (root, target, walk-around, enter/exit camera and seat: DriveableVehicle).
    engine::Ref<engine::Transform> doorHandleIK;
    engine::Ref<engine::Transform> cameraTransform;
    Driveable::Core::DriverIK driverIK;
    engine::Hook<> OnDriveableEnter, OnDriveableEntered, OnDriveableExited;

    // Raised with the helicopter's id once the pilot is seated.
    static inline engine::Hook<int> OnDriveableEnterAction;
    // Raised with the follow camera's anchor once the pilot is seated; the follow camera listens.
    static inline engine::Hook<engine::Transform*> OnDriveableEnteredAction;
    static const int idleHash;
    static const int enteringCarHash;

    // How long the pilot is held on the seat after sitting down (the turning tween runs out).
    static constexpr float kPinSeconds = 2.5f;
    static constexpr float kSeatDelay = 0.5f;

    // ---- IDriveable ----
    engine::Transform* Root() const override { return root.get(); }
    void SetRoot(engine::Transform* r) override { root = r; }
    int32_t DriveableInstanceID() override { return RootInstanceID(); }
    void SetDriveableInstanceID(int32_t id) override { driveableID = id; }
    engine::Transform* Target() const override { return target.get(); }
    void SetTarget(engine::Transform* t) override { target = t; }
    NavigateToTarget* NavigateTo() const override;
    void SetNavigateTo(NavigateToTarget* mover) override;
    heli::HelicopterController* DriveableController() const override { return _controller.get(); }
    void SetDriveableController(heli::HelicopterController* c) override;
    void EnterDriveable(engine::Transform* driver) override;
    void ExitDriveable(engine::Transform* driver) override;

    bool pinning() const { return pinRoutine_.IsRunning(); }
    bool seated() const { return seated_; }
    engine::Rigidbody* body() const { return rb.get(); }

    void OnCreate() override;
    // While a pilot sits in it: notes leaving and reaching the ground.
    void OnUpdate() override;

    bool airborne() const { return airborne_; }
    static constexpr float kAirborneHeight = 1.5f;  // metres of clearance that count as flying

private:
    engine::Routine SeatPilot();
    engine::Routine PinToSeat(engine::Ref<engine::Transform> clone);
    void SwitchFlight(bool on);
    engine::Transform* DoorPoint() const;

    engine::Ref<heli::HelicopterController> _controller;
    engine::Ref<engine::Rigidbody> rb;
    int driverID = 0;
    engine::Ref<engine::Animator> tpsDriverAnimator;
    engine::Ref<engine::Transform> clone_;
    engine::RoutineHandle seatRoutine_;
    engine::RoutineHandle pinRoutine_;
    bool seated_ = false;
    bool airborne_ = false;
    engine::Vector3 takeOffPoint_;
};
