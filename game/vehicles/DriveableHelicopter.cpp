/*
 * Takes the clone from the door point to the pilot seat and turns flight on, then undoes both on
 * the way out. OnCreate parks the body with flight off. EnterDriveable starts the tweens and
 * SeatPilot, which after its delay seats the clone, frees the body and enables flight while
 * PinToSeat holds the pose. As long as seated_ is set, OnUpdate watches for take-off and landing.
 * ExitDriveable first stops whatever the entry left running, so it can also be called halfway
 * through one.
 */
#include "game/vehicles/DriveableHelicopter.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/TransformTweens.h"
#include "game/gameplay/NavigateToTarget.h"
#include "game/vehicles/AnimatorIK.h"
#include "game/vehicles/DriveableEnterExit.h"
#include "packages/heli/HelicopterController.h"

using Driveable::Core::ControllerType;
using Driveable::Core::OnControllerChanged;
using Driveable::Core::OnTPSActive;
using engine::Vector3;
using Tovrin::Events::EventBus;
namespace tw = engine::tween;

const int DriveableHelicopter::idleHash = engine::Animator::StringToHash("Idle");
const int DriveableHelicopter::enteringCarHash = engine::Animator::StringToHash("EnteringCar");

namespace {
void RaiseController(ControllerType c) {
    EventBus<OnControllerChanged>::Raise(OnControllerChanged(c));
}
// Drops pitch and roll, so a pilot leaving a tilted helicopter stands upright: (20, 90, 5) becomes
// (0, 90, 0).
void KeepYawOnly(engine::Transform* t) {
    t->SetEulerAngles({0, t->eulerAngles().y, 0});
}
// Parked: it may settle straight down onto whatever is below, but never slides or tips over.
constexpr engine::RigidbodyConstraints kParked = engine::RigidbodyConstraints::FreezePositionX |
                                                 engine::RigidbodyConstraints::FreezePositionZ |
                                                 engine::RigidbodyConstraints::FreezeRotation;
}  // namespace

NavigateToTarget* DriveableHelicopter::NavigateTo() const {
    return navigateToTarget.get();
}

void DriveableHelicopter::SetNavigateTo(NavigateToTarget* mover) {
    navigateToTarget = mover;
}

void DriveableHelicopter::SetDriveableController(heli::HelicopterController* c) {
    _controller = c;
}

void DriveableHelicopter::OnCreate() {
    if (root) _controller = root->gameObject()->GetComponent<heli::HelicopterController>();
    // Without a controller this returns before rb is set; SwitchFlight and OnUpdate test for that
    // and then do nothing.
    if (!_controller) {
        engine::Log::Error(name() + ": DriveableHelicopter found no flight controller on its root");
        return;
    }
    SwitchFlight(false);
    rb = _controller->body();
    if (!rb && root) rb = root->gameObject()->GetComponent<engine::Rigidbody>();
    if (rb) rb->SetConstraints(kParked);
}

void DriveableHelicopter::SwitchFlight(bool on) {
    heli::HelicopterController* c = _controller.get();
    if (!c) return;
    // The rotors first on the way up and last on the way down: they follow the engine either way.
    if (c->MainRotorController) c->MainRotorController->SetEnabled(on);
    if (c->SubRotorController) c->SubRotorController->SetEnabled(on);
    c->SetEnabled(on);
}

// Entry and exit both use this point. The mover's destination wins once set, otherwise the
// vehicle's own target; null if neither exists.
engine::Transform* DriveableHelicopter::DoorPoint() const {
    if (navigateToTarget && navigateToTarget->destination) return navigateToTarget->destination.get();
    return target.get();
}

// ---------------------------------------------------------------- getting in

void DriveableHelicopter::EnterDriveable(engine::Transform* driver) {
    if (!driver) return;
    clone_ = driver;
    driverID = driver->GetInstanceID();
    seated_ = false;
    OnDriveableEnter.Invoke();
    tpsDriverAnimator = driver->gameObject()->GetComponentInChildren<engine::Animator>();

    // The tweens may outlive the vehicle or the clone, so the callbacks hold Refs and test them
    // before use.
    engine::Ref<DriveableHelicopter> self(this);
    engine::Ref<engine::Transform> clone(driver);
    engine::Transform* dest = DoorPoint();
    const Vector3 destPos = dest ? dest->position() : driver->position();
    const Vector3 destEuler = dest ? dest->eulerAngles() : driver->eulerAngles();
    tw::Move(clone, destPos, 0.25f)
        .SetEase(tw::Ease::Linear)
        .OnStart([self, clone, destEuler] {
            if (!self || !clone) return;
            // The turn takes 1 s but seating begins at about 0.5 s, so roughly half of it is still
            // to run when SeatPilot kills it.
            tw::Rotate(clone, destEuler, 1).SetEase(tw::Ease::Linear);
            RaiseController(ControllerType::TPSDriveableBrain);
            if (self->enterExitCamera) self->enterExitCamera->SetActive(true);
            self->LerpToDriveableCamera();
            if (auto* a = self->tpsDriverAnimator.get()) a->CrossFadeInFixedTime(idleHash, 0.5f);
        })
        .OnComplete([self] {
            if (!self) return;
            if (auto* a = self->tpsDriverAnimator.get()) a->CrossFadeInFixedTime(enteringCarHash, 0.5f);
            // The door handle goes in the slot SeatPilot later fills with the left-hand target;
            // the move ends at 0.25 s, before the seating replaces it.
            SendIK(self->driverID, nullptr, self->doorHandleIK.get(), nullptr, nullptr, nullptr);
        });

    // A repeated entry restarts the wait, so an earlier SeatPilot cannot seat the pilot a second
    // time.
    StopRoutine(seatRoutine_);
    seatRoutine_ = StartRoutine(SeatPilot());
}

engine::Routine DriveableHelicopter::SeatPilot() {
    co_await engine::Seconds(kSeatDelay);
    engine::Transform* clone = clone_.get();
    engine::Transform* seat = driverSeatTransform.get();
    // If the clone is gone by now, flight stays off and the body stays parked.
    if (!clone) co_return;
    SendIK(driverID, nullptr, driverIK.leftHandIK.get(), driverIK.rightHandIK.get(), driverIK.leftFootIK.get(),
           driverIK.rightFootIK.get());
    if (seat) {
        // The turn toward the door point would keep twisting the pilot on the seat.
        tw::KillTweensOf(clone);
        clone->SetParent(seat, true);
        clone->SetLocalPositionAndRotation(Vector3::zero, engine::Quaternion::identity);
        StopRoutine(pinRoutine_);
        pinRoutine_ = StartRoutine(PinToSeat(clone_));
    }
    if (enterExitCamera) enterExitCamera->SetActive(false);
    // The parking constraints must go before flight starts, or the body could neither move
    // sideways nor turn.
    if (engine::Rigidbody* body = rb.get()) {
        body->SetConstraints(engine::RigidbodyConstraints::None);
        body->SetIsKinematic(false);
    }
    SwitchFlight(true);
    seated_ = true;
    RaiseController(ControllerType::Helicopter);
    engine::Log::Info("Flying " + (root ? root->gameObject()->name() : name()));
    OnDriveableEnteredAction.Invoke(cameraTransform.get());
    OnDriveableEntered.Invoke();
    OnDriveableEnterAction.Invoke(DriveableInstanceID());
}

engine::Routine DriveableHelicopter::PinToSeat(engine::Ref<engine::Transform> clone) {
    // Holds the pilot on the seat while the turn toward the door point runs out. It lets go as soon
    // as the pilot is gone or no longer sits here, so it never drags a pilot who has got out.
    engine::Ref<engine::Transform> seat = driverSeatTransform;
    // The pose is set before each wait, so the first hold is immediate; at 0.02 s a frame the loop
    // makes about 125 passes.
    float left = kPinSeconds;
    while (left > 0) {
        if (!clone || !seat || clone->parent() != seat.get()) co_return;
        clone->SetLocalPositionAndRotation(Vector3::zero, engine::Quaternion::identity);
        co_await engine::NextFrame();
        left -= engine::Time::deltaTime();
    }
}

void DriveableHelicopter::OnUpdate() {
    heli::HelicopterController* c = _controller.get();
    if (!seated_ || !c || !rb) return;
    const float h = c->heightAboveGround();
    // Not measured yet (the first physics step after switching on), or nothing below at all.
    if (!std::isfinite(h)) return;
    const std::string who = root ? root->gameObject()->name() : name();
    const Vector3 at = root ? root->position() : transform()->position();
    // Two thresholds keep the state from flickering: flying starts above 1.5 m, landing needs less
    // than 0.3 m and a vertical speed under 0.5. A hover at 1 m changes nothing, and passing 0.2 m
    // while sinking at 2 m/s is not yet a landing.
    if (!airborne_ && h > kAirborneHeight) {
        airborne_ = true;
        takeOffPoint_ = at;
        engine::Log::Info(who + " took off");
    } else if (airborne_ && h < 0.3f && std::abs(rb->velocity().y) < 0.5f) {
        airborne_ = false;
        // Ground distance only, height ignored: from x 10, z 5 to x 13, z 9 gives 5 m.
        const Vector3 flown{at.x - takeOffPoint_.x, 0, at.z - takeOffPoint_.z};
        engine::Log::Info(who + " landed " + std::to_string(static_cast<int>(std::lround(flown.Magnitude()))) +
                          " m from where it took off");
    }
}

// ---------------------------------------------------------------- getting out

void DriveableHelicopter::ExitDriveable(engine::Transform* driver) {
    if (!driver) return;
    clone_ = driver;
    // Nothing of the entry may act on the pilot once out: not the seating, not the pin, not a tween.
    StopRoutine(seatRoutine_);
    StopRoutine(pinRoutine_);
    seatRoutine_ = {};
    pinRoutine_ = {};
    tw::KillTweensOf(driver);
    seated_ = false;
    // Tested before the flag is cleared, since OnUpdate stops tracking once seated_ is false.
    if (airborne_) engine::Log::Info((root ? root->gameObject()->name() : name()) + " left in the air");
    airborne_ = false;
    SendIK(driver->GetInstanceID(), nullptr, nullptr, nullptr, nullptr, nullptr);
    RaiseController(ControllerType::TPSExitDriveable);
    if (enterExitCamera) enterExitCamera->SetActive(false);

    if (engine::Transform* dest = DoorPoint()) driver->SetPosition(dest->position());
    KeepYawOnly(driver);
    // Height stays free under kParked, so a helicopter left in the air still falls, but without
    // drifting or turning.
    if (engine::Rigidbody* body = rb.get()) body->SetConstraints(kParked);
    driver->SetParent(nullptr, true);
    // Repeated once detached, so the upright pose no longer depends on a tilted seat as parent.
    KeepYawOnly(driver);
    SwitchFlight(false);

    if (auto* coordinator = DriveableEnterExit::ExistingInstance())
        coordinator->AddFreeDriveable(DriveableInstanceID());
    engine::Log::Info("Out of " + (root ? root->gameObject()->name() : name()));
    OnDriveableExited.Invoke();
    RaiseController(ControllerType::TPS);
    // Must stay last: DriveableFinder copies the clone's pose from this event and then destroys
    // it, so position and yaw have to be final and driver must not be used afterwards.
    EventBus<OnTPSActive>::Raise(OnTPSActive(driver));
}
