/*
 * Moves the player's character into and out of a car as a chain of tweens whose callbacks start
 * the next step. EnterDriveable opens the door, NpcRemoval pulls out an NPC driver if there is
 * one, and SeatingStep shuts the door and switches the car controller on. ExitDriveable picks an
 * animated or an immediate way out, and both end in ParkController and FinishExit. CarState
 * derives the parked or driven setup from the controller's enabled flag, so it runs after that
 * flag is set. The steps share the character through clone_, and a car without a door skips the
 * door swings.
 */
#include "game/vehicles/DriveableCar.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/TransformTweens.h"
#include "game/gameplay/NavigateToTarget.h"
#include "game/util/TovrinExtensions.h"
#include "game/vehicles/AnimationEvents.h"
#include "game/vehicles/AnimatorIK.h"
#include "game/vehicles/DriveableEnterExit.h"
#include "packages/car/CarController.h"
#include "packages/car/CarSceneManager.h"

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
// Only the heading survives getting out: a character never stands tilted like the car it left.
void KeepYawOnly(engine::Transform* t) {
    t->SetEulerAngles({0, t->eulerAngles().y, 0});
}
}  // namespace

NavigateToTarget* DriveableCar::NavigateTo() const {
    return navigateToTarget.get();
}

void DriveableCar::SetNavigateTo(NavigateToTarget* mover) {
    navigateToTarget = mover;
}

void DriveableCar::SetDriveableController(car::CarController* c) {
    carController = c;
}

int DriveableCar::CloneId() const {
    // The delayed steps may ask for the id after the character is gone; they then get 0.
    return clone_ ? clone_->GetInstanceID() : 0;
}

void DriveableCar::OnCreate() {
    carSceneManager = car::CarSceneManager::Instance();
    if (root) carController = root->gameObject()->GetComponent<car::CarController>();
    if (car::CarController* c = carController.get()) {
        // The car package only tells its own listeners about boosting; the rest of the game hears
        // it on the event bus.
        c->OnBoostState.AddListener(
            [](bool on) { EventBus<Driveable::Core::OnBoostState>::Raise(Driveable::Core::OnBoostState(on)); });
        c->useCollisionParticles = false;
        c->useCollisionAudio = false;
        // The controller starts switched off, and CarState at the end of this method reads that
        // flag to park the car.
        c->SetEnabled(false);
    } else {
        engine::Log::Error(name() + ": DriveableCar found no car controller on its root");
    }
    // Remembers the closed angle, which ResetDoor restores before a new swing.
    if (leftDoorTransform) leftDoorInitialEuler = leftDoorTransform->localEulerAngles();
    auto* source = gameObject()->GetOrAddComponent<engine::AudioSource>();
    source->playOnAwake = false;
    doorOpenCloseSounds.audioSource = source;
    // Parked from the first frame, not only after the first drive.
    CarState();
}

void DriveableCar::CarState() {
    car::CarController* c = carController.get();
    const bool e = c && c->enabled();
    for (auto& w : wheelColliders)
        if (w) w->SetEnabled(!e);
    for (auto& o : activateWithController)
        if (o) o->SetActive(e);
    // A parked car is held in X and Z only; height and rotation stay free. A driven car has no
    // constraints at all.
    if (engine::Rigidbody* body = c ? c->rigidbody() : nullptr)
        body->SetConstraints(e ? engine::RigidbodyConstraints::None
                               : engine::RigidbodyConstraints::FreezePositionX |
                                     engine::RigidbodyConstraints::FreezePositionZ);
}

void DriveableCar::CrossFade(engine::Animator* a, const char* state, float seconds) {
    if (a) a->CrossFadeInFixedTime(state, seconds);
}

// The door swings turn the door by an amount, not to an angle, so each entry or exit has to begin
// with the door shut. With a swing of 60 degrees, a door caught 20 degrees open would otherwise
// end at 80. Running tweens are killed first, or they would go on turning it after the reset.
void DriveableCar::ResetDoor() {
    if (!leftDoorTransform) return;
    tw::KillTweensOf(leftDoorTransform.get());
    leftDoorTransform->SetLocalEulerAngles(leftDoorInitialEuler);
}

// Holds the brake by setting it again every frame. The loop does not look at the enabled flag, so
// it keeps going after the car is parked and ends when the controller is gone or EnterDriveable
// stops the routine. A car whose controller was already off is left alone.
engine::Routine DriveableCar::BrakeRoutine(bool controllerWasEnabled) {
    if (!controllerWasEnabled) co_return;
    engine::Ref<car::CarController> c = carController;
    while (c) {
        // Held fully down until the next entry, never beyond the pedal's travel.
        c->SetBrakeInput(std::min(c->brakeInput() + 1.0f, 1.0f));
        co_await engine::NextFrame();
    }
}

// ---------------------------------------------------------------- getting in

void DriveableCar::EnterDriveable(engine::Transform* driverTransform) {
    if (!driverTransform) return;
    // Must stop before the car is driven again: the routine would press the brake back to 1 in the
    // frame after SeatingStep sets it to 0.
    StopRoutine(brakeRoutine);
    brakeRoutine = {};
    OnDriveableEnter.Invoke();
    clone_ = driverTransform;
    tpsDriverAnimator = driverTransform->gameObject()->GetComponentInChildren<engine::Animator>();

    engine::Ref<DriveableCar> self(this);
    engine::Ref<engine::Transform> clone(driverTransform);
    // The destination of navigateToTarget comes first, then target. With neither, the clone's own
    // position is used, so the tween still runs and its callbacks still fire.
    engine::Transform* dest =
        navigateToTarget && navigateToTarget->destination ? navigateToTarget->destination.get() : target.get();
    const Vector3 destPos = dest ? dest->position() : driverTransform->position();
    const Vector3 destEuler = dest ? dest->eulerAngles() : driverTransform->eulerAngles();
    tw::Move(clone, destPos, 0.25f)
        .SetEase(engine::tween::Ease::Linear)
        .OnStart([self, clone, destEuler] {
            if (!self || !clone) return;
            // The turn takes a second while the walk takes a quarter of one, so the clone is still
            // turning when OnComplete starts the entering animation.
            tw::Rotate(clone, destEuler, 1).SetEase(engine::tween::Ease::Linear);
            RaiseController(ControllerType::TPSDriveableBrain);
            if (self->enterExitCamera) self->enterExitCamera->SetActive(true);
            self->LerpToDriveableCamera();
            self->CrossFade(self->tpsDriverAnimator.get(), "Idle", 0.5f);
        })
        .OnComplete([self] {
            if (!self) return;
            self->CrossFade(self->tpsDriverAnimator.get(), "EnteringCar", 0.5f);
            SendIK(self->CloneId(), nullptr, self->doorHandleIK.get(), nullptr, nullptr, nullptr);
        });

    ResetDoor();
    // With no door there is no swing to wait for, so the next step starts at once.
    if (!leftDoorTransform) {
        if (driver.driverSO)
            NpcRemovalStep();
        else
            SeatingStep();
        return;
    }
    // The swing starts after half a second and takes one more, so the next step comes about 1.5
    // seconds after the entry began. By then the quarter-second walk to the door is over.
    tw::BlendableLocalRotateBy(leftDoorTransform, {0, doorRotateAroundAngle, 0}, 1)
        .SetDelay(0.5f)
        .OnStart([self] {
            if (self) self->doorOpenCloseSounds.PlayAudioClip(self->doorOpenCloseSounds.openAudioClip);
        })
        .OnComplete([self] {
            if (!self) return;
            // Read when the door is open, not when the entry began, so the choice follows the
            // driver data at that moment.
            if (self->driver.driverSO)
                self->NpcRemovalStep();
            else
                self->SeatingStep();
        });
}

// Slides the clone onto the seat while the door closes, then runs the seated block, which gives
// the player the car. If the clone or the seat is missing, nothing is started.
void DriveableCar::SeatingStep() {
    engine::Transform* clone = clone_.get();
    engine::Transform* seat = driverSeatTransform.get();
    if (!clone || !seat) return;
    engine::Ref<DriveableCar> self(this);
    engine::Ref<engine::Transform> cloneRef(clone);
    CrossFade(tpsDriverAnimator.get(), "EnterCarSecondHalf", 0.5f);
    tw::Move(cloneRef, seat->position(), 0.1f).SetEase(engine::tween::Ease::Linear).OnStart([self, cloneRef] {
        if (!self || !cloneRef || !self->driverSeatTransform) return;
        tw::Rotate(cloneRef, self->driverSeatTransform->eulerAngles(), 0.1f).SetEase(engine::tween::Ease::Linear);
        // Only the feet get targets during the slide; the hands follow once the door is shut.
        SendIK(self->CloneId(), nullptr, nullptr, nullptr, self->driverIK.leftFootIK.get(),
               self->driverIK.rightFootIK.get());
    });

    // Kept as a named lambda because it has two callers: the end of the door swing, or this method
    // directly when the car has no door.
    auto seated = [self, cloneRef] {
        if (!self || !cloneRef || !self->driverSeatTransform) return;
        engine::Transform* s = self->driverSeatTransform.get();
        // A move or turn still running would pull the clone off the seat again after the snap.
        tw::KillTweensOf(cloneRef.get());
        cloneRef->SetPositionAndRotation(s->position(), s->rotation());
        const auto& ik = self->driverIK;
        SendIK(self->CloneId(), nullptr, ik.leftHandIK.get(), ik.rightHandIK.get(), ik.leftFootIK.get(),
               ik.rightFootIK.get());
        cloneRef->SetParent(s);
        // Zeroing the local pose after parenting puts the clone exactly on the seat, even if the
        // car moved during the entry.
        cloneRef->SetLocalPositionAndRotation(Vector3::zero, engine::Quaternion::identity);
        if (self->enterExitCamera) self->enterExitCamera->SetActive(false);
        RaiseController(ControllerType::Car);
        car::CarController* c = self->carController.get();
        // Tries again in case no scene manager was found when this component was created.
        if (!self->carSceneManager) self->carSceneManager = car::CarSceneManager::Instance();
        if (auto* m = self->carSceneManager.get()) m->SetActivePlayerVehicle(c);
        if (c) {
            // The controller is switched on here so that CarState, called further down, sees a
            // driven car and lifts the parking constraints.
            c->SetEnabled(true);
            c->canControl = true;
            c->useCollisionParticles = true;
            c->useCollisionAudio = true;
            // Lets go of the brake that BrakeRoutine held down after the last exit.
            c->SetBrakeInput(0);
            c->StartEngine();
        }
        engine::Log::Info("Driving " + (self->root ? self->root->gameObject()->name() : self->name()));
        self->OnDriveableEntered.Invoke();
        self->CarState();
        // Comes last, when the engine has been started and the car is in its driven state.
        OnDriveableEnterAction.Invoke(self->DriveableInstanceID());
    };
    if (!leftDoorTransform) {
        seated();
        return;
    }
    // The opposite angle undoes the opening swing, so the door ends where it began. With the
    // quarter-second delay, the player is seated about 1.25 seconds after this step starts.
    tw::BlendableLocalRotateBy(leftDoorTransform, {0, -doorRotateAroundAngle, 0}, 1)
        .SetDelay(0.25f)
        .OnStart([self] {
            if (!self) return;
            SendIK(self->CloneId(), nullptr, self->doorHandleIK.get(), nullptr, self->driverIK.leftFootIK.get(),
                   self->driverIK.rightFootIK.get());
            self->doorOpenCloseSounds.PlayAudioClip(self->doorOpenCloseSounds.closeAudioClip);
        })
        .OnComplete(seated);
}

void DriveableCar::NpcRemovalStep() {
    StartRoutine(NpcRemoval());
}

// Works through the pull animations one at a time, waiting for each. The local Refs keep this run
// on the clone it began with, and the animator is tested again after a wait before it is used.
engine::Routine DriveableCar::NpcRemoval() {
    using Tovrin::Extensions::TovrinExtensions;
    engine::Ref<engine::Transform> clone = clone_;
    engine::Ref<engine::Animator> anim = tpsDriverAnimator;
    // Without a grab point the pull is left out and the player goes straight to the seat.
    if (!clone || !npcDriverGrabPointTransform) {
        SeatingStep();
        co_return;
    }
    tw::Move(clone, npcDriverGrabPointTransform->position(), 1).SetEase(engine::tween::Ease::Linear);
    tw::Rotate(clone, npcDriverGrabPointTransform->eulerAngles(), 1).SetEase(engine::tween::Ease::Linear);
    // The pulls are paced by the clone's own animations; without them there is nothing to wait on.
    if (!anim) {
        engine::Log::Warning(name() + ": the clone has no animator, the NPC driver cannot be pulled out");
        co_return;
    }
    anim->CrossFadeInFixedTime("Pull Heavy Object Start", 1);
    {
        auto wait = TovrinExtensions::WaitForAnimation(anim.get(), std::string("Pull Heavy Object Start"), 0, nullptr);
        co_await wait;
    }
    if (!anim) co_return;
    anim->CrossFadeInFixedTime("Pull Heavy Object", 1);
    if (engine::SceneObject* npc = npcDriverClone.get()) {
        AnimationEvents* events = npcAnimationEvents.get();
        // The second argument names the NPC being pulled, and the hand targets come from its own
        // body. The other IK calls in this class pass null there.
        SendIK(CloneId(), npc->transform(), events ? events->bodyIK.leftHandIK.get() : nullptr,
               events ? events->bodyIK.rightHandIK.get() : nullptr, nullptr, nullptr);
        CrossFade(npcDriverAnimator.get(), "Pulled From Seat", 0.5f);
        if (npcDriverDropTransform) {
            engine::Ref<engine::Transform> npcT(npc->transform());
            // Starts 1.25 seconds into the heave and lasts 1.5, with the turn below on the same
            // timing, so both finish together.
            tw::Move(npcT, npcDriverDropTransform->position(), 1.5f)
                .SetEase(engine::tween::Ease::Linear)
                .SetDelay(1.25f);
            tw::Rotate(npcT, npcDriverDropTransform->eulerAngles(), 1.5f)
                .SetEase(engine::tween::Ease::Linear)
                .SetDelay(1.25f);
        }
        if (events) events->OnSnatchProfanitySound();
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
    // The NPC has to be released before the clone is moved onto the same seat.
    ReleaseNpcDriver();
    SeatingStep();
}

// ---------------------------------------------------------------- getting out

void DriveableCar::ExitDriveable(engine::Transform* driverTransform) {
    if (!driverTransform) return;
    clone_ = driverTransform;
    car::CarController* c = carController.get();
    if (c) c->KillEngine();
    StopRoutine(brakeRoutine);
    // The enabled flag is read now, before either way out reaches ParkController and switches the
    // controller off. Read later, it would be false and the car would not be braked.
    brakeRoutine = StartRoutine(BrakeRoutine(c && c->enabled()));
    // Read-back angles carry float noise (60 comes back as 60.00001); a thousandth of a degree
    // decides nothing, and a car at exactly 60 degrees is still left through the door.
    const float roll = root ? std::round(root->eulerAngles().z * 1000.0f) / 1000.0f : 0;
    // Angles run from 0 to 360 here, so a lean of 10 degrees to the other side reads as 350 and
    // still counts as upright. A car on its side at 90 or on its roof at 180 falls between the
    // limits and is left without the door animation.
    if (roll > 60 && roll < 300)
        ExitWithoutAnimation();
    else
        ExitWithAnimation();
}

void DriveableCar::ParkController() {
    if (car::CarController* c = carController.get()) {
        c->KillEngine();
        c->canControl = false;
        c->useCollisionParticles = false;
        c->useCollisionAudio = false;
        c->SetEnabled(false);
    }
    // Called after the controller is switched off, so it applies the parked setup.
    CarState();
}

// Shared end of both ways out. The clone is detached and stood upright first, then the car is
// reported as free, and only then does the player get walking control back.
void DriveableCar::FinishExit() {
    engine::Transform* clone = clone_.get();
    if (!clone) return;
    // On the immediate way out the clone is still a child of the seat. After the animated one it
    // may already be free, and detaching again changes nothing.
    clone->SetParent(nullptr);
    KeepYawOnly(clone);
    if (auto* coordinator = DriveableEnterExit::ExistingInstance())
        coordinator->AddFreeDriveable(DriveableInstanceID());
    engine::Log::Info("Out of " + (root ? root->gameObject()->name() : name()));
    OnDriveableExited.Invoke();
    RaiseController(ControllerType::TPS);
    EventBus<OnTPSActive>::Raise(OnTPSActive(clone));
}

// Does the whole exit in one call, with no tweens to wait for: limbs released, door shut, car
// parked, clone placed. Without a destination the clone is left where it sat.
void DriveableCar::ExitWithoutAnimation() {
    SendIK(CloneId(), nullptr, nullptr, nullptr, nullptr, nullptr);
    RaiseController(ControllerType::TPSExitDriveable);
    ResetDoor();
    ParkController();
    engine::Transform* clone = clone_.get();
    engine::Transform* dest =
        navigateToTarget && navigateToTarget->destination ? navigateToTarget->destination.get() : target.get();
    if (clone && dest) {
        clone->SetPosition(dest->position());
        KeepYawOnly(clone);
    }
    FinishExit();
}

void DriveableCar::ExitWithAnimation() {
    engine::Ref<DriveableCar> self(this);
    // Looked up again because the character passed to ExitDriveable need not be the one that got
    // in.
    tpsDriverAnimator = clone_ ? clone_->gameObject()->GetComponentInChildren<engine::Animator>() : nullptr;
    CrossFade(tpsDriverAnimator.get(), "Exiting Car", 1);
    SendIK(CloneId(), nullptr, driverIK.leftHandIK.get(), driverIK.rightHandIK.get(), driverIK.leftFootIK.get(),
           driverIK.rightFootIK.get());
    RaiseController(ControllerType::TPSExitDriveable);
    ResetDoor();

    // Last stage, run when the clone has reached the door point. The stages are defined in reverse
    // order because each one captures the next by value, which keeps the chain alive after this
    // method returns.
    auto atDoor = [self] {
        if (!self) return;
        self->ParkController();
        // Read again instead of reusing the earlier point, as the car may have moved while the
        // clone walked for a second.
        engine::Transform* dest = self->navigateToTarget && self->navigateToTarget->destination
                                      ? self->navigateToTarget->destination.get()
                                      : self->target.get();
        if (self->clone_ && dest) {
            tw::KillTweensOf(self->clone_.get());
            self->clone_->SetPosition(dest->position());
        }
        if (!self->leftDoorTransform) {
            self->FinishExit();
            return;
        }
        // The car is already parked while the door closes, but walking control comes back only
        // when the swing is finished.
        tw::BlendableLocalRotateBy(self->leftDoorTransform, {0, -self->doorRotateAroundAngle, 0}, 1)
            .OnStart([self] {
                if (self) self->doorOpenCloseSounds.PlayAudioClip(self->doorOpenCloseSounds.closeAudioClip);
            })
            .OnComplete([self] {
                if (self) self->FinishExit();
            });
    };
    auto doorOpen = [self, atDoor] {
        if (!self) return;
        // All limbs are released before the walk, or the hands and feet would keep reaching for
        // points on the car.
        SendIK(self->CloneId(), nullptr, nullptr, nullptr, nullptr, nullptr);
        engine::Transform* dest = self->navigateToTarget && self->navigateToTarget->destination
                                      ? self->navigateToTarget->destination.get()
                                      : self->target.get();
        // With nowhere to walk to, the last stage runs at once, so the car is still parked and the
        // exit finished.
        if (!self->clone_ || !dest) {
            atDoor();
            return;
        }
        // Out of the seat first, so the walk to the door point is not dragged along by the car.
        self->clone_->SetParent(nullptr);
        // Takes one second. With the opening before it and the closing after it, a full exit lasts
        // about 3.25 seconds: 0.25 of delay and three steps of 1.
        tw::Move(self->clone_, dest->position(), 1).SetEase(engine::tween::Ease::Linear).OnComplete(atDoor);
    };
    if (!leftDoorTransform) {
        doorOpen();
        return;
    }
    tw::BlendableLocalRotateBy(leftDoorTransform, {0, doorRotateAroundAngle, 0}, 1)
        .SetDelay(0.25f)
        .OnStart([self] {
            if (!self) return;
            self->doorOpenCloseSounds.PlayAudioClip(self->doorOpenCloseSounds.openAudioClip);
            // One hand goes to the door handle while the feet stay on their targets. The delayed
            // call below drops the feet a second later, about when the door is fully open.
            SendIK(self->CloneId(), nullptr, self->doorHandleIK.get(), nullptr, self->driverIK.leftFootIK.get(),
                   self->driverIK.rightFootIK.get());
            self->Invoke(
                [self] {
                    if (self) SendIK(self->CloneId(), nullptr, self->doorHandleIK.get(), nullptr, nullptr, nullptr);
                },
                1);
        })
        .OnComplete(doorOpen);
}
