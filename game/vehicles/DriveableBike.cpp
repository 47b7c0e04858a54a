/*
 * Runs the player's way onto and off a motorbike as a chain of tweens, delayed calls and routines.
 * EnterDriveable leads to MountingStep, by way of NpcRemoval when an NPC has the seat, and the
 * chain ends with the bike controller switched on. ExitDriveable brakes, and BrakeRoutine goes on
 * to DismountStep once that controller is off. BikeState derives the parked or ridden setup from
 * the controller's enabled flag, so it has to be called after a change of that flag. The steps
 * share the rider through clone_ and announce changes of control on the event bus.
 */
#include "game/vehicles/DriveableBike.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/TransformTweens.h"
#include "game/bike/KestroBikeController.h"
#include "game/bike/RagdollActivator.h"
#include "game/gameplay/NavigateToTarget.h"
#include "game/util/TovrinExtensions.h"
#include "game/vehicles/AnimationEvents.h"
#include "game/vehicles/AnimatorIK.h"
#include "game/vehicles/DriveableEnterExit.h"
#include "packages/car/CarDashboard.h"

using Driveable::Core::ControllerType;
using Driveable::Core::OnControllerChanged;
using Driveable::Core::OnTPSActive;
using engine::Vector3;
using Tovrin::Events::EventBus;
namespace tw = engine::tween;

namespace {
void RaiseController(ControllerType c) {
    EventBus<OnControllerChanged>::Raise(OnControllerChanged(c));
}
}  // namespace

NavigateToTarget* DriveableBike::NavigateTo() const {
    return navigateToTarget.get();
}

void DriveableBike::SetNavigateTo(NavigateToTarget* mover) {
    navigateToTarget = mover;
}

void DriveableBike::SetDriveableController(Kestro::KestroBikeController* c) {
    bikeController = c;
}

std::string DriveableBike::BikeName() const {
    return root ? root->gameObject()->name() : name();
}

void DriveableBike::OnCreate() {
    if (root) bikeController = root->gameObject()->GetComponent<Kestro::KestroBikeController>();
    if (!bikeController) engine::Log::Error(name() + ": DriveableBike found no bike controller on its root");
    BikeState();
}

void DriveableBike::OnEnable() {
    DriveableWithNpcSeat::OnEnable();
    animationEventSubscription_ = AnimationEvents::OnAnimationEventTriggered.Subscribe(
        [this](const std::string& eventName) { AssignIKDuringAnimation(eventName); });
}

void DriveableBike::OnDisable() {
    DriveableWithNpcSeat::OnDisable();
    animationEventSubscription_.Reset();
}

void DriveableBike::BikeState() {
    Kestro::KestroBikeController* c = bikeController.get();
    const bool e = c && c->enabled();
    for (auto& w : wheelColliders)
        if (w) w->SetEnabled(!e);
    for (auto& o : driverAndIK)
        if (o) o->SetActive(e);
    engine::Rigidbody* body = c ? c->gameObject()->GetComponent<engine::Rigidbody>() : nullptr;
    // A bike without a body stops here, so ridden_, riddenBike_ and the enter and exit hooks stay
    // as they were.
    if (!body) return;
    using RC = engine::RigidbodyConstraints;
    // The | operators bind tighter than ?:, so all three freezes belong to the parked case. Height
    // is not among them; the kinematic flag set next holds that.
    body->SetConstraints(e ? RC::FreezeRotation : RC::FreezePositionX | RC::FreezePositionZ | RC::FreezeRotation);
    // A parked bike has no suspension holding it up: it stands, held, until it is ridden again.
    body->SetIsKinematic(!e);
    // Refreshes that change nothing end here, so DismountStep can call this again without a second
    // exit event. The new value is stored before the hooks run, so a listener that asks isRidden()
    // gets the current answer.
    if (e == ridden_) return;
    ridden_ = e;
    // Parking clears the shared reference only if it still names this bike. Otherwise a bike that
    // parks while another is being ridden would wipe out the other one's entry.
    if (e)
        riddenBike_ = this;
    else if (riddenBike_.get() == this)
        riddenBike_ = nullptr;
    if (e)
        OnDriveableEnterEvent.Invoke();
    else
        OnDriveableExitEvent.Invoke();
}

car::DashboardReading DriveableBike::Dashboard() const {
    car::DashboardReading r;
    const Kestro::KestroBikeController* c = bikeController.get();
    if (!c) return r;
    const Vector3 v = c->localBikeVelocity();
    // Speed loses its sign and the gear shows the direction. Rolling back at 0.5 m/s reads as 0.5
    // in gear -1, while 0.2 m/s backwards is under the 0.3 limit and keeps the current gear.
    r.metersPerSecond = std::fabs(v.z);
    // A bike has no neutral: standing, it shows the gear it would pull away in.
    r.gear = v.z < -kReverseShownSpeed ? -1 : c->currentGear;
    r.engineRunning = c->enabled();
    return r;
}

void DriveableBike::RaiseIK(engine::Transform* lh, engine::Transform* rh, engine::Transform* lf,
                            engine::Transform* rf) {
    SendIK(driverID, nullptr, lh, rh, lf, rf);
}

// Each branch sends the whole set of four limbs, not just the one named, so limbs placed earlier
// must be repeated and a null leaves a limb without a target. The right-hand event, for instance,
// sends all four. Names have to match the event strings letter for letter, including the small k
// in OnRightFootIk.
void DriveableBike::AssignIKDuringAnimation(const std::string& eventName) {
    engine::Transform* lh = driverIK.leftHandIK.get();
    engine::Transform* rh = driverIK.rightHandIK.get();
    engine::Transform* lf = driverIK.leftFootIK.get();
    engine::Transform* rf = driverIK.rightFootIK.get();
    if (eventName == "OnLeftFootIK") {
        RaiseIK(nullptr, nullptr, lf, nullptr);
    } else if (eventName == "OnLeftHandIK") {
        RaiseIK(lh, nullptr, lf, nullptr);
        // The hand on the bar lifts the bike off its stand: only the bike being mounted.
        if (mounting_ && root) {
            const Vector3 e = root->eulerAngles();
            // Only the roll turns to 0, over one second; pitch and heading keep the values read
            // when the event came.
            tw::Rotate(root, {e.x, e.y, 0}, 1).SetEase(tw::Ease::Linear);
        }
    } else if (eventName == "OnRightFootIk") {
        RaiseIK(lh, nullptr, lf, rf);
    } else if (eventName == "OnRightHandIK") {
        RaiseIK(lh, rh, lf, rf);
    } else if (eventName == "OffRightSideIK") {
        RaiseIK(lh, nullptr, lf, nullptr);
    } else if (eventName == "OffLeftHandIK") {
        RaiseIK(nullptr, nullptr, lf, nullptr);
    } else if (eventName == "OffLeftFootIK") {
        RaiseIK(nullptr, nullptr, nullptr, nullptr);
    }
}

// ---------------------------------------------------------------- getting on

void DriveableBike::EnterDriveable(engine::Transform* driverTransform) {
    if (!driverTransform) return;
    driverID = driverTransform->GetInstanceID();
    clone_ = driverTransform;
    // A brake routine left over from the last ride would put the parked drag back each frame and
    // could still end in a dismount. It is stopped, and the pending flag cleared, before mounting
    // begins.
    StopRoutine(brakeRoutine);
    brakeRoutine = {};
    dismountPending_ = false;
    mounting_ = true;
    OnDriveableEnterStartEvent.Invoke();
    // Looked up on each entry, since the driver passed in may not be the one from last time.
    tpsDriverAnimator = driverTransform->gameObject()->GetComponentInChildren<engine::Animator>();
    // With driverSO set, the NPC is pulled off first, and NpcRemoval calls MountingStep itself
    // when it is done.
    if (driver.driverSO)
        StartRoutine(NpcRemoval());
    else
        MountingStep();
}

void DriveableBike::MountingStep() {
    engine::Transform* clone = clone_.get();
    engine::Transform* seat = driverSeatTransform.get();
    if (!clone || !tpsDriverAnimator) {
        engine::Log::Warning(name() + ": the clone has no animator, it cannot get on the bike");
        return;
    }
    if (!seat) return;
    tpsDriverAnimator->CrossFadeInFixedTime(kGetOnBike, 0.5f);
    // The clone jumps to the target point first, so the short slide to the seat starts from the
    // same place wherever the player stood.
    if (target) clone->SetPosition(target->position());
    // The callbacks below run later, when the bike or the clone may be gone, so they capture Refs
    // and test them before use.
    engine::Ref<DriveableBike> self(this);
    engine::Ref<engine::Transform> cloneRef(clone);
    tw::Move(cloneRef, seat->position(), 0.1f)
        .SetEase(tw::Ease::Linear)
        .OnStart([self, cloneRef] {
            if (!self || !cloneRef || !self->driverSeatTransform) return;
            tw::Rotate(cloneRef, self->driverSeatTransform->eulerAngles(), 0.1f).SetEase(tw::Ease::Linear);
            RaiseController(ControllerType::TPSDriveableBrain);
            if (self->enterExitCamera) self->enterExitCamera->SetActive(true);
            self->LerpToDriveableCamera();
        })
        .OnComplete([self, cloneRef] {
            if (!self || !cloneRef || !self->driverSeatTransform) return;
            engine::Transform* s = self->driverSeatTransform.get();
            // The rotation tween runs beside the move and may not have finished. Killing it keeps
            // it from turning the clone again after the snap to the seat.
            tw::KillTweensOf(cloneRef.get());
            cloneRef->SetPositionAndRotation(s->position(), s->rotation());
            cloneRef->SetParent(s);
            // The animation's events now put the feet and hands on the pegs and bars.
            self->Invoke(
                [self, cloneRef] {
                    if (!self) return;
                    if (self->enterExitCamera) self->enterExitCamera->SetActive(false);
                    if (cloneRef) {
                        if (self->target)
                            cloneRef->SetPositionAndRotation(self->target->position(), self->target->rotation());
                        cloneRef->gameObject()->SetActive(false);  // hidden, still on the seat
                    }
                    self->mounting_ = false;
                    Kestro::KestroBikeController* c = self->bikeController.get();
                    // The controller goes on before BikeState, which reads its flag and frees the
                    // body. Only then is the bike started and the drag left by the last braking
                    // taken off.
                    if (c) c->SetEnabled(true);
                    self->BikeState();
                    if (c) {
                        c->StartBike();
                        if (c->bikeReferences.BikeRb) c->bikeReferences.BikeRb->SetDrag(0);
                    }
                    engine::Log::Info("Riding " + self->BikeName());
                    // Announced last, when the body is already free and the bike started.
                    RaiseController(ControllerType::Bike);
                },
                1.5f);
        });
}

// Plays the pull in three stages, start, heave and stop, and waits for each animation before going
// on. The clone can disappear during a wait, so the animator is held as a Ref and tested again
// before the next cross-fade.
engine::Routine DriveableBike::NpcRemoval() {
    using Tovrin::Extensions::TovrinExtensions;
    engine::Ref<engine::Transform> clone = clone_;
    engine::Ref<engine::Animator> anim = tpsDriverAnimator;
    // With no grab point there is nowhere to pull from, so the pull is skipped and the player
    // mounts directly.
    if (!clone || !npcDriverGrabPointTransform) {
        MountingStep();
        co_return;
    }
    tw::Move(clone, npcDriverGrabPointTransform->position(), 1).SetEase(tw::Ease::Linear);
    tw::Rotate(clone, npcDriverGrabPointTransform->eulerAngles(), 1).SetEase(tw::Ease::Linear);
    if (!anim) {
        engine::Log::Warning(name() + ": the clone has no animator, the NPC rider cannot be pulled off");
        co_return;
    }
    anim->CrossFadeInFixedTime("Pull Heavy Object Start", 1);
    // A rider grabbed off a bike swears at once, before the first heave.
    if (AnimationEvents* events = npcAnimationEvents.get()) events->OnSnatchProfanitySound();
    {
        auto wait = TovrinExtensions::WaitForAnimation(anim.get(), std::string("Pull Heavy Object Start"), 0, nullptr);
        co_await wait;
    }
    if (!anim) co_return;
    anim->CrossFadeInFixedTime("Pull Heavy Object", 1);
    if (engine::SceneObject* npc = npcDriverClone.get()) {
        AnimationEvents* events = npcAnimationEvents.get();
        // The player's hands are aimed at the NPC's own hand targets for the heave; without
        // npcAnimationEvents both go out empty.
        SendIK(clone ? clone->GetInstanceID() : 0, npc->transform(), events ? events->bodyIK.leftHandIK.get() : nullptr,
               events ? events->bodyIK.rightHandIK.get() : nullptr, nullptr, nullptr);
        if (npcDriverAnimator) npcDriverAnimator->CrossFadeInFixedTime("Pulled From Seat", 0.5f);
        if (npcDriverDropTransform) {
            engine::Ref<engine::Transform> npcT(npc->transform());
            // Move and turn both wait 1.25 seconds and last 1.5, so the NPC reaches the drop point
            // 2.75 seconds after the heave begins.
            tw::Move(npcT, npcDriverDropTransform->position(), 1.5f).SetEase(tw::Ease::Linear).SetDelay(1.25f);
            tw::Rotate(npcT, npcDriverDropTransform->eulerAngles(), 1.5f).SetEase(tw::Ease::Linear).SetDelay(1.25f);
        }
    }
    {
        auto wait = TovrinExtensions::WaitForAnimation(anim.get(), std::string("Pull Heavy Object"), 0, nullptr);
        co_await wait;
    }
    if (!anim) co_return;
    anim->CrossFadeInFixedTime("Pull Heavy Object Stop", 1);
    {
        auto wait = TovrinExtensions::WaitForAnimation(anim.get(), std::string("Pull Heavy Object Stop"), 0, nullptr);
        co_await wait;
    }
    // The NPC is released before the clone takes the same seat.
    ReleaseNpcDriver();
    MountingStep();
}

// ---------------------------------------------------------------- getting off

void DriveableBike::ExitDriveable(engine::Transform* driverTransform) {
    if (!driverTransform) return;
    // Thrown off, the rider first gets back on: the switched-off bike could host no dismount.
    if (auto* crash = root ? root->gameObject()->GetComponent<Kestro::RagdollActivator>() : nullptr)
        if (crash->isRagdollActivated()) crash->ReEnableBike();
    Kestro::KestroBikeController* c = bikeController.get();
    if (c) c->StopBike();
    driverID = driverTransform->GetInstanceID();
    clone_ = driverTransform;
    // Tells BrakeRoutine to go on to the dismount when its loop ends. EnterDriveable clears the
    // flag again.
    dismountPending_ = true;
    engine::Ref<DriveableBike> self(this);
    // The controller stays on for one more second so that BrakeRoutine can slow the bike.
    // Switching it off here is what ends that routine's loop.
    Invoke(
        [self] {
            if (!self) return;
            if (auto* bike = self->bikeController.get()) bike->SetEnabled(false);
            self->BikeState();
        },
        1);
    StopRoutine(brakeRoutine);
    brakeRoutine = StartRoutine(BrakeRoutine());
}

// Sets the drag again every frame while the controller is on, then starts the dismount. If the
// controller is already off or gone, the loop is skipped and the dismount follows without the
// braking second.
engine::Routine DriveableBike::BrakeRoutine() {
    engine::Ref<Kestro::KestroBikeController> c = bikeController;
    while (c && c->enabled()) {
        if (c->bikeReferences.BikeRb) c->bikeReferences.BikeRb->SetDrag(kParkedDrag);
        co_await engine::NextFrame();
    }
    if (dismountPending_) DismountStep();
}

void DriveableBike::DismountStep() {
    dismountPending_ = false;
    engine::Transform* clone = clone_.get();
    if (!clone) return;
    // The true argument takes in inactive objects: the clone was hidden when the ride began, and
    // its animator has to be found before it is shown.
    engine::Animator* anim = clone->gameObject()->GetComponentInChildren<engine::Animator>(true);
    if (anim) {
        // Mounting left the hidden clone at the target point, so it goes back to the seat before
        // it is shown and the animation starts from there.
        if (driverSeatTransform)
            clone->SetPositionAndRotation(driverSeatTransform->position(), driverSeatTransform->rotation());
        clone->gameObject()->SetActive(true);
        if (auto* c = bikeController.get()) c->SetEnabled(false);
        BikeState();
        anim->CrossFadeInFixedTime(kGetOffBike, 1);
        if (enterExitCamera) enterExitCamera->SetActive(true);
        RaiseController(ControllerType::TPSDriveableBrain);
    }
    engine::Ref<DriveableBike> self(this);
    engine::Ref<engine::Transform> cloneRef(clone);
    // Gives the get-off animation two seconds before the clone is moved to the target point, taken
    // off the seat and given back to the player.
    Invoke(
        [self, cloneRef] {
            if (!self || !cloneRef) return;
            engine::Transform* t = cloneRef.get();
            if (self->target) t->SetPositionAndRotation(self->target->position(), self->target->rotation());
            t->SetParent(nullptr);
            // Keeps the heading and drops any lean taken over from the bike: angles of (10, 90, 5)
            // become (0, 90, 0).
            t->SetEulerAngles({0, t->eulerAngles().y, 0});
            // Without an animator the clone was never shown again: it still steps off here.
            t->gameObject()->SetActive(true);
            if (auto* coordinator = DriveableEnterExit::ExistingInstance())
                coordinator->AddFreeDriveable(self->DriveableInstanceID());
            if (self->enterExitCamera) self->enterExitCamera->SetActive(false);
            engine::Log::Info("Off " + self->BikeName());
            RaiseController(ControllerType::TPS);
            // Sent after the controller change, with the clone already standing free and visible,
            // so listeners receive a character that is ready to walk.
            EventBus<OnTPSActive>::Raise(OnTPSActive(t));
        },
        2);
}
