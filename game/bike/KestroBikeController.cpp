/*
 * Drives a bike whose body is pushed by hand-made accelerations while its visible parts follow the
 * ground. FrameStep casts a ray per wheel, builds a forward and up direction from the hits, turns
 * the Rotator and then poses steering, lean, wheels, sound and skid effects. PhysicsStep takes the
 * velocity into Rotator space, then applies suspension, side friction, drive and burnout. The two
 * feed each other: the hits and grounded flags found per frame set the forces, and the local
 * velocity, brake and burnout flags set per physics step shape the next frame. OnStart must run
 * first, since it measures the ray lengths and the wheelbase.
 */
#include "game/bike/KestroBikeController.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/bike/SkidmarkController.h"
#include "game/bike/UiButton_Kestro.h"

namespace Kestro {
using engine::ForceMode;
using engine::Mathf;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

namespace {
// A speed ratio against a configured top speed; a top speed of 0 (a broken setting) reads as
// standing still instead of dividing by zero.
float Ratio(float value, float top) {
    // The sign of value survives and the result is not limited to 1, so callers that need a share
    // from 0 to 1 clamp it themselves.
    return top > 0 ? value / top : 0.0f;
}
}  // namespace

// ---------------------------------------------------------------- public operations

SkidmarkController* KestroBikeController::skidmarkController() const {
    return skidmarkController_.get();
}

engine::ParticleSystem* KestroBikeController::tireSmoke() const {
    return tireSmoke_ps_.get();
}

void KestroBikeController::StartBike() {
    canAccelerate = true;
    if (bikeAudio.engineSound) bikeAudio.engineSound->mute = false;
}

// Drive returns early while canAccelerate is false, which shuts out throttle, reverse and hand
// brake alike. Suspension and side friction do not look at it, so a stopped bike still stands on
// its wheels.
void KestroBikeController::StopBike() {
    canAccelerate = false;
    if (bikeAudio.engineSound) bikeAudio.engineSound->mute = true;
}

Vector3 KestroBikeController::RotateVector(Vector3 originalVector, Vector3 axis, float degree) {
    return Quaternion::AngleAxis(degree, axis) * originalVector;
}

// Removes a share of the velocity along projectedBikeUp_ and leaves the rest of the motion alone.
// With factor 0.8, a speed of -10 along that direction becomes -2.
void KestroBikeController::reduceSurfaceNormalDownVelocity(float factor) {
    engine::Rigidbody* rb = bikeReferences.BikeRb.get();
    if (!rb) return;
    const Vector3 v = rb->velocity();
    rb->SetVelocity(v - Vector3::Project(v, projectedBikeUp_) * factor);
}

void KestroBikeController::SetCurrntGearProperty(int gear) {
    // Recorded before the conditions below, so Gear does not report the same change again on the
    // next step even when no shift is played.
    currentGearTemp_ = gear;
    engine::AudioSource* shift = bikeAudio.gearShiftSound.get();
    const bool shiftPlaying = shift && shift->isPlaying();
    // The event, the sound and the pause in drive belong to a shift under throttle, rolling
    // forward on the ground. Otherwise the gear number changes without them.
    if (AccelerateHeld() && localBikeVelocity_.z > 0 && !shiftPlaying && bikeIsGrounded) {
        bikeEvents.OnGearChange.Invoke();
        if (shift) shift->Play();
        // A shift during a shift restarts the pause rather than letting the older one end it.
        StopRoutine(shiftRoutine_);
        shiftRoutine_ = StartRoutine(ShiftingGear());
    }
    // Dips the engine at a gear change; EngineSound brings the volume back up by small steps.
    if (bikeAudio.engineSound) bikeAudio.engineSound->volume = 0.5f;
}

// Drive does nothing while shiftingGear_ is true, so the bike neither pulls nor brakes during the
// pause.
engine::Routine KestroBikeController::ShiftingGear() {
    shiftingGear_ = true;
    auto wait = engine::Seconds(kGearShiftPause);
    co_await wait;
    shiftingGear_ = false;
}

// gearSpeeds[i] is the upper speed of gear i, and the gear after the last entry runs up to
// maxSpeed. With 40, 70 and 100, gear 1 gives 70 and gear 3 gives maxSpeed. The clamp keeps an
// out-of-range currentGear inside the list.
float KestroBikeController::GearRatioTopSpeed() const {
    const int count = static_cast<int>(gearSpeeds.size());
    if (count == 0 || currentGear == count) return bikeSettings.maxSpeed;
    return static_cast<float>(gearSpeeds[static_cast<size_t>(std::clamp(currentGear, 0, count - 1))]);
}

// Counts how many limits the speed has passed, so speeds must be in rising order: with 40, 70 and
// 100, a speed of 75 gives gear 2. A speed equal to a limit has not passed it. If none is passed,
// or the list is empty, fromGear is returned.
int KestroBikeController::GearForSpeed(const std::vector<int>& speeds, float speed, int fromGear) {
    int gear = fromGear;
    for (size_t i = 0; i < speeds.size() && speed > static_cast<float>(speeds[i]); ++i) gear = static_cast<int>(i) + 1;
    return gear;
}

// ---------------------------------------------------------------- input

bool KestroBikeController::Held(engine::KeyCode key, const engine::Ref<UiButton_Kestro>& button) const {
    if (engine::Input::GetKey(key)) return true;
    const UiButton_Kestro* b = button.get();
    return b && b->isPressed;
}

// The sign picks the half of the axis: a reading of -0.6 with sign -1 becomes 0.6 and is tested
// against the threshold. The answer is on or off, so a half-pushed stick acts like a key.
bool KestroBikeController::AxisHeld(const std::string& axis, float sign) const {
    if (axis.empty()) return false;
    return engine::Input::GetAxisRaw(axis) * sign > bikeInput.axisThreshold;
}

// Throttle and reverse read opposite halves of one axis, so with a threshold of 0 or more the
// stick alone cannot hold both; a burnout needs a key or a screen button as well.
bool KestroBikeController::AccelerateHeld() const {
    return Held(bikeInput.Accelerate, bikeInput.AccelerateButton) || AxisHeld(bikeInput.throttleAxis, 1);
}
bool KestroBikeController::ReverseHeld() const {
    return Held(bikeInput.Reverse, bikeInput.ReverseButton) || AxisHeld(bikeInput.throttleAxis, -1);
}
bool KestroBikeController::HandBrakeHeld() const {
    return Held(bikeInput.HandBrake, bikeInput.HandBrakeButton);
}
bool KestroBikeController::LeftHeld() const {
    return Held(bikeInput.SteeringLeft, bikeInput.SteeringLeftButton) || AxisHeld(bikeInput.steerAxis, -1);
}
bool KestroBikeController::RightHeld() const {
    return Held(bikeInput.SteeringRight, bikeInput.SteeringRightButton) || AxisHeld(bikeInput.steerAxis, 1);
}
bool KestroBikeController::WheelieHeld() const {
    return Held(bikeInput.Wheelie, bikeInput.WheelieButton);
}

// ---------------------------------------------------------------- lifecycle

void KestroBikeController::OnCreate() {
    const BikeReferences& r = bikeReferences;
    if (r.skidmarksPrefab) {
        engine::SceneObject* marks = engine::Instantiate(r.skidmarksPrefab);
        skidmarkController_ = marks ? marks->GetComponentInChildren<SkidmarkController>() : nullptr;
        if (!skidmarkController_) engine::Log::Warning("No Skidmarks Controller found in the prefab");
    } else {
        engine::Log::Warning("No Skidmarks Prefab has been assigned");
    }
    // The smoke set-up comes last because this return ends the method.
    if (!r.tireSmokePrefab) {
        engine::Log::Warning("No Tire Smoke Prefab has been assigned");
        return;
    }
    engine::SceneObject* smoke = engine::Instantiate(r.tireSmokePrefab, r.RearWheel.get());
    if (!smoke) return;
    smoke->transform()->SetLocalPosition({0, bikeGeometry.RearWheelRadius, 0});
    tireSmoke_ps_ = smoke->GetComponentInChildren<engine::ParticleSystem>();
    // Emission starts off; SkidMarksAndSmoke turns it on when the rear wheel slips enough.
    if (tireSmoke_ps_)
        tireSmoke_ps_->Stop();
    else
        engine::Log::Warning("No ParticleSystem found in the Tire Smoke prefab");
}

void KestroBikeController::OnStart() {
    BikeReferences& r = bikeReferences;
    // PhysicsStep adds its own downward pull from bikeSettings.gravity, so the engine's gravity
    // would count twice.
    if (r.BikeRb) r.BikeRb->SetUseGravity(false);
    // Starts from the present state so that the first frame raises a landing or take-off event
    // only on a real change.
    wasGrounded_ = bikeIsGrounded;
    const BikeGeometry& g = bikeGeometry;
    // ProbeWheel starts its ray one radius above the mount, so the remaining radius / cos(angle)
    // is the reach below it along the tilted axis. A radius of 0.3 at 60 degrees gives 0.3 + 0.6 =
    // 0.9.
    maxFrontRaycastDistance_ = g.FrontWheelRadius + g.FrontWheelRadius / std::cos(g.FrontWheelAngle * Mathf::Deg2Rad);
    maxRearRaycastDistance_ = g.RearWheelRadius + g.RearWheelRadius / std::cos(g.RearWheelAngle * Mathf::Deg2Rad);
    // Taken once from the positions at start; Steering derives its turning radius from this
    // length.
    if (r.FrontWheel && r.RearWheel) wheelbase_ = Vector3::Distance(r.FrontWheel->position(), r.RearWheel->position());
    // Seeds the directions so they are valid before the first ground contact. The angle between
    // the Rotator's forward and the line through the wheel mounts is kept for AlignRotator.
    if (r.Rotator) {
        projectedBikeForward_ = r.Rotator->forward();
        projectedBikeUp_ = r.Rotator->up();
        if (r.FrontWheelParent && r.RearWheelParent)
            projectedForwardOffsetAngle_ =
                Vector3::Angle(r.Rotator->forward(),
                               Vector3::Normalize(r.FrontWheelParent->position() - r.RearWheelParent->position()));
    }
    if (skidmarkController_) skidmarkController_->SkidmarkWidth = g.RearWheelWidth;

    // The flag limits these messages to the first start, should OnStart run again.
    if (!configWarned_) {
        configWarned_ = true;
        const std::string& who = gameObject()->name();
        if (!r.Rotator || !r.WheelieTransform || !r.LeanTransform || !r.FrontWheelParent || !r.RearWheelParent ||
            !r.FrontWheel || !r.RearWheel || !r.BikeSteering || !r.BikeRb)
            engine::Log::Error("Bike " + who + " is missing a transform or its rigid body: it will not ride");
        if (bikeSettings.maxSpeed <= 0) engine::Log::Error("Bike " + who + " has no top speed: it will not drive");
        if (wheelbase_ <= 1e-4f) engine::Log::Error("Bike " + who + " has its wheels in one place: it will not turn");
    }
}

void KestroBikeController::OnDisable() {
    // Routines outlive a disabled component; a pause left running would block drive later.
    StopRoutine(shiftRoutine_);
    // The stopped routine cannot reach its own last line, so the flag has to be cleared here.
    shiftingGear_ = false;
}

void KestroBikeController::OnUpdate() {
    FrameStep(engine::Time::deltaTime());
}

void KestroBikeController::OnFixedUpdate() {
    PhysicsStep(engine::Time::fixedDeltaTime());
}

// ---------------------------------------------------------------- per frame

void KestroBikeController::FrameStep(float dt) {
    BikeReferences& r = bikeReferences;
    // The steps below dereference these references without testing them, so one missing part skips
    // the whole frame.
    if (!r.Rotator || !r.WheelieTransform || !r.LeanTransform || !r.FrontWheelParent || !r.RearWheelParent ||
        !r.FrontWheel || !r.RearWheel || !r.BikeSteering || !r.BikeRb)
        return;
    const BikeGeometry& g = bikeGeometry;
    // The order matters: the probes set hits and wheel positions, SurfaceFrame turns them into
    // directions, and AlignRotator uses those before steering adds its turn on top.
    ProbeWheel(*r.FrontWheelParent, *r.FrontWheel, g.FrontWheelRadius, g.FrontWheelAngle, maxFrontRaycastDistance_,
               frontWheelHit_, frontWheelIsGrounded_, groundNormal_front_, dt);
    ProbeWheel(*r.RearWheelParent, *r.RearWheel, g.RearWheelRadius, g.RearWheelAngle, maxRearRaycastDistance_,
               rearWheelHit_, rearWheelIsGrounded_, groundNormal_rear_, dt);
    SurfaceFrame();
    AlignRotator(dt);
    // Left wins when both sides are held, as it does in Burnout.
    currentSteerInput_ = LeftHeld() ? -1 : (RightHeld() ? 1 : 0);
    Steering(dt);
    Lean(dt);
    if (isBournoutRotating_) {
        // rotationAmount_ is in degrees per physics step, so it is scaled to this frame's length.
        // At 90 degrees per second and a step of 0.02 it is 1.8, and a frame of 0.01 turns 0.9 at
        // full burnoutLerp_.
        const float step = engine::Time::fixedDeltaTime();
        if (step > 0)
            r.Rotator->Rotate(Vector3::up, (dt / step) * burnoutLerp_ * rotationDirection_ * rotationAmount_,
                              engine::Space::World);
    }
    Wheelie(dt);
    SpinWheels(dt);
    EngineSound(dt);
    Slips();
    SkidMarksAndSmoke();
}

// Looks for ground along the mount's own downward axis and reports it through hit, grounded and
// normal, while moving the wheel mesh to rest on it. Starting one radius above the mount lets the
// ray still find ground that has come up past the mount.
void KestroBikeController::ProbeWheel(Transform& mount, Transform& mesh, float radius, float angle, float rayLength,
                                      engine::RaycastHit& hit, bool& grounded, Vector3& normal, float dt) {
    const Vector3 up = mount.up();
    const Vector3 origin = mount.position() + up * radius;
    if (engine::Physics::Raycast(origin, -up, hit, rayLength, engine::Physics::DefaultRaycastLayers)) {
        // The height is the full ray length minus the hit distance: 0.9 - 0.7 lifts the wheel by
        // 0.2, and a hit at the very end of the ray leaves it at rest.
        mesh.SetLocalPosition({0, radius + radius / std::cos(angle * Mathf::Deg2Rad) - hit.distance, 0});
        grounded = true;
        normal = hit.normal;
    } else {
        // After a miss the wheel glides back to its rest position. The contents of hit do not
        // count then, so its readers test the grounded flag first.
        mesh.SetLocalPosition(Vector3::Lerp(mesh.localPosition(), Vector3::zero, Mathf::Clamp01(dt * 20)));
        grounded = false;
        normal = Vector3::up;
    }
}

void KestroBikeController::SurfaceFrame() {
    Transform& rot = *bikeReferences.Rotator;
    bikeIsGrounded = frontWheelIsGrounded_ || rearWheelIsGrounded_;
    if (frontWheelIsGrounded_ && rearWheelIsGrounded_)
        groundNormal_ = Vector3::Normalize(groundNormal_front_ + groundNormal_rear_);
    else if (frontWheelIsGrounded_)
        groundNormal_ = groundNormal_front_;
    else if (rearWheelIsGrounded_)
        groundNormal_ = groundNormal_rear_;
    else
        groundNormal_ = Vector3::up;

    if (bikeIsGrounded) {
        // Uses the wheel meshes that ProbeWheel has just placed, so the direction follows the
        // slope under both wheels. The projection removes any part along the Rotator's right.
        Vector3 f = Vector3::Normalize(bikeReferences.FrontWheel->position() - bikeReferences.RearWheel->position());
        f = Vector3::Normalize(Vector3::ProjectOnPlane(f, rot.right()));
        projectedBikeForward_ = f;
        const Vector3 right = Vector3::Normalize(Vector3::ProjectOnPlane(rot.right(), Vector3::up));
        // Dropping the part along the level right direction keeps the pitch of the slope but not
        // its sideways tilt, so a cross slope does not roll the bike. The second projection makes
        // up perpendicular to forward.
        Vector3 u = Vector3::Normalize(Vector3::ProjectOnPlane(groundNormal_, right));
        u = Vector3::Normalize(Vector3::ProjectOnPlane(u, projectedBikeForward_));
        projectedBikeUp_ = u;
    }
    // Overrides the result above: in a wheelie the line between the wheels no longer describes the
    // ground, so the frame is kept level and the Wheelie transform alone shows the pitch.
    if (rearWheelIsGrounded_ && isDoingWheelie_) {
        projectedBikeForward_ = Vector3::Normalize(Vector3::ProjectOnPlane(rot.forward(), Vector3::up));
        projectedBikeUp_ = Vector3::up;
    } else if (!bikeIsGrounded) {
        // With no contact groundNormal_ is world up, so the bike levels out in the air.
        projectedBikeForward_ = Vector3::Normalize(Vector3::ProjectOnPlane(rot.forward(), groundNormal_));
        projectedBikeUp_ = groundNormal_;
    }
    if (bikeIsGrounded != wasGrounded_) {
        if (bikeIsGrounded)
            bikeEvents.OnGrounded.Invoke();
        else
            bikeEvents.OnTakeOff.Invoke();
    }
    wasGrounded_ = bikeIsGrounded;
}

// projectedBikeForward_ follows the wheels, not the Rotator's own forward, so it is first turned
// by the angle measured in OnStart. Without that, the bike would settle with a constant pitch
// error.
void KestroBikeController::AlignRotator(float dt) {
    Transform& rot = *bikeReferences.Rotator;
    const Vector3 forward = RotateVector(projectedBikeForward_, -rot.right(), projectedForwardOffsetAngle_);
    const Quaternion target = Quaternion::LookRotation(forward, projectedBikeUp_);
    float rate;
    // Deep compression makes the Rotator follow the surface much faster: at a frame of 0.02, rate
    // 50 gives a fraction of 1 and reaches the target at once.
    if (compression_Total_ > bikeSuspension.MaxCompression)
        rate = 50;
    else
        rate = bikeIsGrounded ? bikeSettings.alignRotatorSpeed_Ground : bikeSettings.alignRotatorSpeed_Air;
    rot.SetRotation(Quaternion::Slerp(rot.rotation(), target, rate * dt));
}

void KestroBikeController::Steering(float dt) {
    BikeReferences& r = bikeReferences;
    const BikeSettings& s = bikeSettings;
    const Vector3 v = localBikeVelocity_;
    const bool handBrake = HandBrakeHeld();
    const float input = static_cast<float>(currentSteerInput_);

    // Takes the size of the forward speed, so the limit is the same in reverse. A maximum of 30
    // degrees and a curve value of 0.5 allow 15.
    currentSteerAngle_ = s.maxTurnAngle * bikeCurves.SteeringCurve.Evaluate(Ratio(std::fabs(v.z), s.maxSpeed));
    // The bar counter-steers during a drift.
    const float shown = handBrake ? -s.maxTurnAngle : currentSteerAngle_;
    // Moves the handlebar only; the turn below is computed from currentSteerAngle_, not from this
    // pose.
    r.BikeSteering->SetLocalRotation(Quaternion::Slerp(
        r.BikeSteering->localRotation(), Quaternion::Euler(0, shown * input, 0), dt * s.steeringAnimationSpeed));

    if (s.useLerpTurning)
        steerSmoother_ = Mathf::MoveTowards(steerSmoother_, input, dt * s.turnLerpSpeed);
    else
        steerSmoother_ = input;

    if (bikeIsGrounded) {
        const float turnFactor = handBrake ? s.driftTurnFactor : 1.0f;
        const float a = steerSmoother_ * Mathf::Deg2Rad * currentSteerAngle_;
        // Below 0.01 radians, about 0.6 degrees, the bike counts as going straight, since the
        // tangent nears zero and the radius grows without bound.
        if (std::fabs(a) < 0.01f || wheelbase_ <= 1e-4f) return;
        // Bicycle model: the turning radius follows from the wheelbase and the steering angle.
        const float radius = wheelbase_ / std::tan(a);
        // Speed over radius is the turning rate in radians. A wheelbase of 1.5 at 45 degrees gives
        // a radius of 1.5, so a speed of 3 turns 2 radians, about 115 degrees, per second. Rolling
        // backwards makes v.z negative and reverses the turn.
        r.Rotator->Rotate(projectedBikeUp_, turnFactor * (v.z / radius) * dt * Mathf::Rad2Deg, engine::Space::World);
    } else if (s.canSteerInAir) {
        r.Rotator->Rotate(Vector3::up, steerSmoother_ * dt * s.turnSpeedInAir, engine::Space::World);
    }
}

void KestroBikeController::Lean(float dt) {
    const BikeSettings& s = bikeSettings;
    const float input = static_cast<float>(currentSteerInput_);
    if (input != 0 && !bikeIsGrounded && !s.canLeanInAir) return;  // the lean holds in the air
    // Full lean input builds up in 0.1 seconds, from 0 to 1 at 10 per second.
    leanSmoother_ = Mathf::MoveTowards(leanSmoother_, input, dt * 10);
    // Steering right gives a negative angle: input 1, a maximum of 40 and a curve value of 0.5
    // make -20.
    const float angle = -leanSmoother_ * s.maxLeanAngle *
                        bikeCurves.LeanCurve.Evaluate(Ratio(localBikeVelocity_.Magnitude(), s.maxSpeed));
    Transform& lean = *bikeReferences.LeanTransform;
    lean.SetLocalRotation(
        Quaternion::Slerp(lean.localRotation(), Quaternion::Euler(0, 0, angle), dt * s.leaningAnimationSpeed));
    // Holds the angle aimed at; the transform itself may still be on its way there.
    currentLeanAngle_ = angle;
}

void KestroBikeController::Wheelie(float dt) {
    // A wheelie starts with the key held and the rear wheel down. It ends only when the key is up
    // and the front wheel has landed, so SurfaceFrame keeps its level frame while the front comes
    // down.
    const bool held = WheelieHeld();
    if (held && rearWheelIsGrounded_)
        isDoingWheelie_ = true;
    else if (!held && frontWheelIsGrounded_)
        isDoingWheelie_ = false;
    Transform& w = *bikeReferences.WheelieTransform;
    const float current = w.localEulerAngles().x;
    const float target = isDoingWheelie_ && held ? -bikeSettings.maxWheelieAngle : 0.0f;
    // LerpAngle takes the shorter way round, so a pitch read as 330 degrees returns to 0 over 30
    // degrees rather than 330.
    const float pitch = Mathf::LerpAngle(current, target, dt * bikeSettings.wheelieAnimationSpeed);
    w.SetLocalRotation(Quaternion::Euler(pitch, 0, 0));
}

namespace {
void SpinWheel(Transform& wheel, const Transform& mount, float degrees) {
    wheel.RotateAround(wheel.position(), mount.right(), degrees);
    // Only the spin about the axle survives: the wheel never drifts off its mount's plane.
    const Quaternion q = wheel.localRotation();
    // Keeping x and w leaves a rotation about the local x axis; normalizing restores the unit
    // length lost with the other two parts.
    wheel.SetLocalRotation(Quaternion(q.x, 0, 0, q.w).Normalized());
}
}  // namespace

void KestroBikeController::SpinWheels(float dt) {
    BikeReferences& r = bikeReferences;
    const BikeGeometry& g = bikeGeometry;
    const float z = localBikeVelocity_.z;
    // Distance over radius is the angle rolled: speed 10, radius 0.5 and dt 0.01 give 0.2 radians,
    // about 11.5 degrees. The brake locks both wheels, the hand brake only the rear one.
    const float front = isApplyingBrake_ ? 0.0f : Ratio(z, g.FrontWheelRadius) * dt * Mathf::Rad2Deg;
    float rear = (isApplyingHandBrake_ || isApplyingBrake_) ? 0.0f : Ratio(z, g.RearWheelRadius) * dt * Mathf::Rad2Deg;
    // A burnout on the spot spins the rear wheel at top speed.
    if (isDoingBurnout_ && std::fabs(z) < 1)
        rear = Ratio(bikeSettings.maxSpeed, g.RearWheelRadius) * dt * Mathf::Rad2Deg;
    SpinWheel(*r.FrontWheel, *r.FrontWheelParent, front);
    SpinWheel(*r.RearWheel, *r.RearWheelParent, rear);
}

void KestroBikeController::EngineSound(float dt) {
    engine::AudioSource* sound = bikeAudio.engineSound.get();
    if (!sound) return;
    const float speed = localBikeVelocity_.Magnitude();
    // The share of the current gear's range, so the pitch drops after an upshift: 35 is half of a
    // gear that ends at 70, but a smaller share of the next one.
    const float ratio = Mathf::Clamp01(Ratio(speed, GearRatioTopSpeed()));
    const bool accel = AccelerateHeld();
    if (bikeIsGrounded) {
        const float maxPitch = bikeAudio.maxPitch, minPitch = bikeAudio.minPitch;
        // Revving nearly on the spot ignores speed: the pitch climbs by 1 per second and falls
        // back by 0.2 near the maximum, again and again. In the air the pitch stays as it was.
        if (accel && speed < 5 && (isDoingBurnout_ || isApplyingHandBrake_)) {
            float p = Mathf::MoveTowards(sound->pitch(), maxPitch, dt);
            if (p > maxPitch - 0.05f) p -= 0.2f;  // the rev limiter cuts in
            sound->SetPitch(p);
        } else {
            sound->SetPitch(Mathf::MoveTowards(sound->pitch(), minPitch + (maxPitch - minPitch) * ratio, dt * 3));
        }
    }
    const float volume = accel || ReverseHeld() ? 1.0f : 0.5f;
    // Moves 0.01 per frame, so going from 0.5 to 1 takes about 50 frames.
    sound->volume = Mathf::MoveTowards(sound->volume, volume, 0.01f);
}

void KestroBikeController::Slips() {
    BikeReferences& r = bikeReferences;
    const engine::Rigidbody& rb = *r.BikeRb;
    if (isApplyingBrake_) {
        forwardSlip_frontWheel_ = 1;
        forwardSlip_rearWheel_ = 1;
    } else if (isApplyingHandBrake_) {
        forwardSlip_frontWheel_ = 0;
        forwardSlip_rearWheel_ = 1;
    } else {
        forwardSlip_frontWheel_ = 0;
        forwardSlip_rearWheel_ = isDoingBurnout_ ? 1.0f : 0.0f;
    }
    auto side = [&](const Transform& mount) {
        // Uses the velocity at the wheel mount, so a bike swinging round slips at its wheels even
        // when its centre does not. The result keeps its sign and is a share of top speed.
        const float s = Vector3::Dot(Vector3::Normalize(mount.right()), rb.GetPointVelocity(mount.position()));
        return std::fabs(s) < 0.01f ? 0.0f : Ratio(s, bikeSettings.maxSpeed);
    };
    sideSlip_frontWheel_ = side(*r.FrontWheelParent);
    sideSlip_rearWheel_ = side(*r.RearWheelParent);
    const bool moving = localBikeVelocity_.Magnitude() >= 1;
    // The mean of forward and side slip: a locked wheel running straight scores 0.5. Below a speed
    // of 1 nothing slips except the rear wheel in a burnout.
    TotalSlip_frontWheel_ = moving ? std::fabs((forwardSlip_frontWheel_ + sideSlip_frontWheel_) * 0.5f) : 0.0f;
    TotalSlip_rearWheel_ =
        moving || isDoingBurnout_ ? std::fabs((forwardSlip_rearWheel_ + sideSlip_rearWheel_) * 0.5f) : 0.0f;
    // Comes last so that a wheel in flight leaves no smoke or skid sound, even with the brake
    // held.
    if (!bikeIsGrounded) {
        TotalSlip_frontWheel_ = 0;
        TotalSlip_rearWheel_ = 0;
    }
}

void KestroBikeController::SkidMarksAndSmoke() {
    // Each returned index goes back in on the next frame to continue the same strip. A wheel off
    // the ground resets it to -1, so the old index is not carried across a jump.
    if (SkidmarkController* marks = skidmarkController_.get()) {
        skidmarkIndexFront_ = frontWheelIsGrounded_ ? marks->AddSkidMark(frontWheelHit_.point, groundNormal_front_,
                                                                         TotalSlip_frontWheel_, skidmarkIndexFront_)
                                                    : -1;
        skidmarkIndexRear_ = rearWheelIsGrounded_ ? marks->AddSkidMark(rearWheelHit_.point, groundNormal_rear_,
                                                                       TotalSlip_rearWheel_, skidmarkIndexRear_)
                                                  : -1;
    }
    // The isEmitting tests limit Play and Stop to the moments when the state changes.
    if (engine::ParticleSystem* smoke = tireSmoke_ps_.get()) {
        if (TotalSlip_rearWheel_ > 0.5f) {
            if (!smoke->isEmitting()) smoke->Play();
        } else if (smoke->isEmitting()) {
            smoke->Stop();
        }
    }
    if (engine::AudioSource* skid = bikeAudio.SkidSound.get()) {
        // One sound serves both wheels, so the one that slips more sets the volume.
        const float m = std::max(TotalSlip_frontWheel_, TotalSlip_rearWheel_);
        skid->mute = m < 0.1f;
        skid->volume = m;
    }
}

// ---------------------------------------------------------------- per physics step

void KestroBikeController::PhysicsStep(float dt) {
    BikeReferences& r = bikeReferences;
    // A step of zero length is refused because suspension, friction and drive divide by dt.
    if (!r.BikeRb || !r.Rotator || !r.LeanTransform || !r.FrontWheelParent || !r.RearWheelParent || !r.FrontWheel ||
        dt <= 0)
        return;
    engine::Rigidbody& rb = *r.BikeRb;
    // Must be refreshed before the forces: x is the sideways speed and z the forward speed, and
    // the per-frame code reads the same value.
    localBikeVelocity_ = r.Rotator->InverseTransformDirection(rb.velocity());
    // Like the other forces here it is applied as an acceleration, so the body's mass does not
    // change how the settings feel.
    rb.AddForce(Vector3::down * bikeSettings.gravity, ForceMode::Acceleration);

    const BikeGeometry& g = bikeGeometry;
    // 0 means the ray only just reaches the ground and 1 means ground at its start. A ray of 0.9
    // with a hit at 0.675 gives 0.25.
    compression_f_ =
        frontWheelIsGrounded_
            ? Mathf::Clamp01(Ratio(maxFrontRaycastDistance_ - frontWheelHit_.distance, maxFrontRaycastDistance_))
            : 0.0f;
    compression_r_ =
        rearWheelIsGrounded_
            ? Mathf::Clamp01(Ratio(maxRearRaycastDistance_ - rearWheelHit_.distance, maxRearRaycastDistance_))
            : 0.0f;
    compression_Total_ = Mathf::Clamp01((compression_f_ + compression_r_) * 0.5f);
    const float cF = std::cos(g.FrontWheelAngle * Mathf::Deg2Rad), cR = std::cos(g.RearWheelAngle * Mathf::Deg2Rad);
    compressionForSnap_ = (compression_f_ * cF + compression_r_ * cR) * 0.5f;
    // The cosines reduce lengths along the tilted mounts to their upright share. With no tilt,
    // rays of 0.8, compression 0.5 and a limit of 0.4 the lift is 0.8 * 0.1 = 0.08. It is positive
    // only past the limit, the one case in which Suspension uses it.
    snapDistance_ = (cF * maxFrontRaycastDistance_ + cR * maxRearRaycastDistance_) * 0.5f *
                    (compressionForSnap_ - bikeSuspension.MaxCompression);

    // Burnout has to follow Drive: on the step a burnout begins, Drive still runs under throttle
    // and may clear the brake flag that Burnout then sets.
    Suspension(dt);
    Friction(dt);
    Drive(dt);
    Burnout(dt);
    Gear();
}

void KestroBikeController::Suspension(float dt) {
    BikeReferences& r = bikeReferences;
    engine::Rigidbody& rb = *r.BikeRb;
    const BikeSuspension& s = bikeSuspension;
    // With only the front wheel down the push stays upright rather than following that wheel's
    // surface.
    Vector3 n = Vector3::up;
    if (frontWheelIsGrounded_ && rearWheelIsGrounded_)
        n = groundNormal_;
    else if (rearWheelIsGrounded_)
        n = rearWheelHit_.normal;
    // Keep the push in the bike's vertical fore-aft plane.
    const Vector3 d = Vector3::Normalize(r.FrontWheelParent->position() - r.RearWheelParent->position());
    const Vector3 k = Vector3::Normalize(Vector3::up * Vector3::Dot(r.Rotator->up(), transform()->up()));
    const Vector3 side = Vector3::Normalize(Vector3::Cross(d, k));
    // Without this, the normal of a cross slope would push the bike sideways.
    n = Vector3::Normalize(Vector3::ProjectOnPlane(n, side));

    const Vector3 v = rb.velocity();
    const float along = Vector3::Dot(n, v);
    float damping = 0;
    // The damper opposes motion along the normal, and the limit keeps it from doing more than
    // stopping that motion in one step: a speed of -2 at dt 0.02 allows at most 100. Near full
    // extension it is off.
    if (compression_Total_ >= 0.05f) {
        const float limit = std::fabs(along) / dt;
        damping = Mathf::Clamp(along * s.DamperForce, -limit, limit);
    }
    // groundStickFactor takes a share off the spring: force 100, compression 0.5 and factor 0.2
    // give 50 - 10 = 40 before damping.
    const float magnitude = s.SpringForce * (compression_Total_ - compression_Total_ * s.groundStickFactor) - damping;
    const Vector3 force = n * magnitude;
    suspensionForceMagnitude_ = force.Magnitude();
    if (!bikeIsGrounded) return;

    if (compressionForSnap_ > s.MaxCompression) {
        if (!bikeSnappedToGround_) {
            // Bottomed out: lift the bike out of the ground once and kill most of the plunge.
            rb.MovePosition(transform()->position() + projectedBikeUp_ * snapDistance_);
            reduceSurfaceNormalDownVelocity(0.8f);
            bikeSnappedToGround_ = true;
        }
    } else {
        // Rearms the lift once compression is back at or under the limit; until then the bike is
        // not moved again.
        bikeSnappedToGround_ = false;
    }
    // A leaning bike pushes less.
    const float lean = std::fabs(r.LeanTransform->localEulerAngles().z);
    // At a lean of 40 degrees about 77 percent remains. An angle read as 320 has the same cosine,
    // so it needs no unwrapping.
    rb.AddForce(force * std::cos(lean * Mathf::Deg2Rad), ForceMode::Acceleration);
}

void KestroBikeController::Friction(float dt) {
    frictionForceMagnitude_ = 0;
    // While the bike pivots in a burnout, Burnout sets a sideways velocity itself, and this grip
    // would cancel it.
    if (!bikeIsGrounded || isBournoutRotating_) return;
    const BikeSettings& s = bikeSettings;
    const float factor = HandBrakeHeld() ? s.driftFrictionFactor : 1.0f;
    const float x = localBikeVelocity_.x;
    // With coefficient and curve at 1 this cancels the whole side speed in one step: x = 2 at dt
    // 0.02 gives -100, which takes off 2. The drift factor scales this to let the bike slide.
    const float a =
        s.frictionCoefficient * (-x) / dt * bikeCurves.FrictionCurve.Evaluate(std::fabs(Ratio(x, s.maxSpeed)));
    bikeReferences.BikeRb->AddForceAtPosition(bikeReferences.Rotator->right() * (a * factor), transform()->position(),
                                              ForceMode::Acceleration);
    // Keeps the sign and leaves the drift factor out.
    frictionForceMagnitude_ = a;
}

// Not normalized: the steeper the forward direction stands to the ground, the shorter the result
// and the weaker the forces built on it.
Vector3 KestroBikeController::ForwardOnGround() const {
    return Vector3::ProjectOnPlane(projectedBikeForward_, groundNormal_);
}

// Slows the bike against the sign of z by at most c. The cap takes over below a speed of about 1:
// with c = 5, a speed of 20 is slowed by 5, 0.4 by 2, and a standing bike by nothing.
void KestroBikeController::Resistance(float c, float z) {
    Vector3 g = ForwardOnGround() * (z >= 0 ? -c : c);
    const float most = c * std::fabs(z);
    // Never more than the speed itself allows, so resistance fades out instead of reversing.
    if (g.Magnitude() > most) g = Vector3::Normalize(g) * most;
    bikeReferences.BikeRb->AddForce(g, ForceMode::Acceleration);
}

void KestroBikeController::Drive(float dt) {
    // On this early return the brake flags keep their last values, and no rolling resistance is
    // applied.
    if (!bikeIsGrounded || !canAccelerate || shiftingGear_ || isDoingBurnout_) return;
    const BikeSettings& s = bikeSettings;
    const float z = localBikeVelocity_.z;
    const float speed = localBikeVelocity_.Magnitude();
    float F = 0;
    if (HandBrakeHeld()) {
        isApplyingHandBrake_ = true;
        F = z < 0 ? s.handBrakeDeceleration : -s.handBrakeDeceleration;
        const float limit = std::fabs(z) / dt;  // never reverses the motion
        F = Mathf::Clamp(F, -limit, limit);
    } else {
        isApplyingHandBrake_ = false;
        if (AccelerateHeld()) {
            if (z >= 0) {
                // The second term is what would reach top speed exactly in this step: 99.9 of 100
                // at dt 0.02 allows 5. Above top speed it turns negative and pulls the bike back.
                F = std::min(s.acceleration * bikeCurves.AccelerationCurve.Evaluate(Ratio(speed, s.maxSpeed)),
                             (s.maxSpeed - z) / dt);
                isApplyingBrake_ = false;
            } else {
                // Throttle while rolling backwards acts as a brake until z is no longer negative.
                F = s.deceleration;
                isApplyingBrake_ = true;
            }
        } else if (ReverseHeld()) {
            if (z >= 0) {
                F = -s.deceleration;
                isApplyingBrake_ = true;
            } else {
                // The mirror of the forward limit: at -9.9 with a reverse top speed of 10 and dt
                // 0.02, no more than -5 is applied.
                F = std::max(-s.reverseAcceleration *
                                 bikeCurves.ReverseAccelerationCurve.Evaluate(Ratio(speed, s.reverseMaxSpeed)),
                             -(z + s.reverseMaxSpeed) / dt);
                isApplyingBrake_ = false;
            }
        } else {
            // F stays 0 here, so the call at the end adds nothing to the resistance.
            Resistance(s.rollingResistance, z);
            isApplyingBrake_ = false;
        }
    }
    bikeReferences.BikeRb->AddForce(ForwardOnGround() * F, ForceMode::Acceleration);
}

void KestroBikeController::Burnout(float dt) {
    const bool accel = AccelerateHeld(), rev = ReverseHeld(), left = LeftHeld(), right = RightHeld();
    const float direction = left ? -1.0f : 1.0f;
    const float speed = localBikeVelocity_.Magnitude();
    // Set for the next steps too: Drive stays out from then on, and the wheel spin and slip code
    // read it per frame.
    isDoingBurnout_ = accel && rev && frontWheelIsGrounded_ && rearWheelIsGrounded_;
    isBournoutRotating_ = accel && rev && (left || right) && speed < 1;
    if (!isDoingBurnout_) return;
    // Holds the bike back with full braking strength while the rear wheel spins.
    Resistance(bikeSettings.deceleration, localBikeVelocity_.z);
    isApplyingBrake_ = true;
    if (isBournoutRotating_) {
        rotationDirection_ = direction;
        // Builds the pivot up from 0 to 1 instead of starting it at full speed; FrameStep applies
        // the same factor to the rotation.
        burnoutLerp_ = Mathf::MoveTowards(burnoutLerp_, 1, dt * bikeSettings.burnoutSmoothness);
        rotationAmount_ = bikeSettings.burnoutRotationSpeed * dt;
        const BikeReferences& r = bikeReferences;
        const float arm = Vector3::Distance(r.Rotator->position(), r.FrontWheel->position());
        // The front swings round the planted rear wheel.
        r.BikeRb->SetVelocity(r.Rotator->right() * (-rotationDirection_) * arm * rotationAmount_ * burnoutLerp_);
    } else {
        // Letting go of the steering within a burnout makes the next pivot build up from zero
        // again.
        rotationAmount_ = 0;
        burnoutLerp_ = 0;
    }
}

void KestroBikeController::Gear() {
    currentGear = GearForSpeed(gearSpeeds, localBikeVelocity_.Magnitude(), currentGear);
    // currentGearTemp_ holds the gear last reported, so the shift work runs once per change and
    // not on each step.
    if (currentGear != currentGearTemp_) SetCurrntGearProperty(currentGear);
}

}  // namespace Kestro
