/*
 * Turns driver input into motor torque, brake torque, steering angle and grip for the wheels of a
 * RaycastVehicle, and puts drag and downforce on the Rigidbody. Input is stored on the frame
 * update and used on the physics step, where the gearbox runs before the wheels because they need
 * its gear and shift timer. The wheel step leaves behind slip, braking and reversing state for the
 * lamps and sounds. Switching canControl off masks throttle, steering and handbrake where they are
 * used, so the stored values survive.
 */
#include "packages/car/CarController.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RaycastVehicle.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "packages/car/CarSettings.h"
#include "packages/car/ParkingBrake.h"

namespace car {
using engine::Mathf;
using engine::Vector3;

namespace {
constexpr float kRadPerSecToRpm = 60.0f / (2.0f * Mathf::PI);
// Tested with both signs, so between -0.5 and 0.5 m/s either pedal direction drives off at once
// instead of braking.
constexpr float kStandstill = 0.5f;  // m/s below which the car counts as stopped for the gearbox
}  // namespace

engine::Rigidbody* CarController::rigidbody() const {
    return GetComponent<engine::Rigidbody>();
}
engine::RaycastVehicle* CarController::vehicle() const {
    return GetComponent<engine::RaycastVehicle>();
}

void CarController::OnCreate() {
    if (!GetComponent<ParkingBrake>()) gameObject()->AddComponent<ParkingBrake>();
    if (auto* rb = rigidbody()) {
        // Mass and centre of mass are handed to the body only here, so a later change to handling
        // does not reach it, whereas ApplyWheels writes grip and roll influence again as it runs.
        rb->SetMass(handling.mass);
        rb->SetCenterOfMass(handling.centerOfMass);
    }
    if (auto* v = vehicle()) {
        for (const CarWheel& w : wheels) {
            if (w.vehicleWheel < 0 || w.vehicleWheel >= v->wheelCount()) continue;
            engine::VehicleWheel& vw = v->wheel(w.vehicleWheel);
            vw.friction = w.front ? handling.frontGrip : handling.rearGrip;
            vw.rollInfluence = handling.rollInfluence;
        }
    }
    SetLights();
}

// A gear change cut short by parking would otherwise still withhold drive after re-enabling. The
// brake torque left by OnDisable is overwritten by ApplyWheels.
void CarController::OnEnable() {
    // Leaving the parking state: the wheels are released on the next physics step.
    shiftTimer_ = 0;
}

// Engine state, gear and brake input are kept, so a car enabled again carries on with them.
void CarController::OnDisable() {
    // Parked: every wheel holds the parking brake, nothing drives or steers any more.
    if (auto* v = vehicle())
        for (int i = 0; i < v->wheelCount(); ++i) {
            engine::VehicleWheel& w = v->wheel(i);
            w.motorTorque = 0;
            w.brakeTorque = handling.parkingBrakeTorque;
        }
    throttle_ = steer_ = 0;
    handbrake_ = false;
    if (tyreSource) tyreSource->Stop();
    slip_ = 0;
}

void CarController::StartEngine() {
    if (engineOn_) return;
    engineOn_ = true;
    rpm_ = handling.idleRpm;
    if (engineSource) {
        engineSource->loop = true;
        if (engineSource->clip) engineSource->Play();
        if (engineStartClip) engineSource->PlayOneShot(engineStartClip);
    }
}

void CarController::KillEngine() {
    engineOn_ = false;
    rpm_ = 0;
    gear_ = 0;
    if (engineSource) engineSource->Stop();
}

// Not-a-number is caught before the clamp because it compares false with everything and could slip
// through the limits.
void CarController::SetBrakeInput(float value) {
    brakeInput_ = std::isnan(value) ? 0.0f : Mathf::Clamp01(value);
}

// While useKeyboardInput is on, ReadDriverInput calls this and replaces whatever another caller
// stored.
void CarController::SetDriverInput(float throttle, float steer, bool handbrake) {
    throttle_ = std::isnan(throttle) ? 0.0f : Mathf::Clamp(throttle, -1.0f, 1.0f);
    steer_ = std::isnan(steer) ? 0.0f : Mathf::Clamp(steer, -1.0f, 1.0f);
    handbrake_ = handbrake;
}

bool CarController::drifting() const {
    return Settings().selectedBehaviour == kDriftBehaviour;
}

float CarController::forwardSpeed() const {
    auto* v = vehicle();
    return v ? v->forwardSpeed() : 0.0f;
}

float CarController::speedKmh() const {
    return forwardSpeed() * kMetersPerSecondToKmh;
}

float CarController::speed() const {
    return SpeedInUnit(std::fabs(forwardSpeed()), Settings().speedUnit);
}

// Wheel 0 speaks for all of them. The fallback and the 0.05 floor keep the result above zero,
// because RpmAt divides by it.
float CarController::wheelRadius() const {
    auto* v = vehicle();
    if (!v || v->wheelCount() == 0) return 0.35f;
    return std::max(v->wheel(0).radius, 0.05f);
}

// Gears count from 1 but the list from 0. Out-of-range gears are clamped, so with five ratios gear
// 9 reads index 4, and neutral reads first gear.
float CarController::GearRatio(int gear) const {
    if (gear < 0) return handling.reverseRatio;
    const auto& box = handling.gearRatios;
    if (box.empty()) return 1.0f;  // a box without gears drives straight through
    return box[static_cast<size_t>(std::clamp<int>(gear, 1, static_cast<int>(box.size())) - 1)];
}

// With the default ratios and a 0.35 m wheel, 10 m/s in first gives about 3915 rpm. The clamp
// makes a stopped car read idle, and 20 m/s in first (7830) read 6800.
float CarController::RpmAt(float metersPerSecond, int gear) const {
    if (gear == 0) return handling.idleRpm;
    float ratio = GearRatio(gear);
    float rpm = std::fabs(metersPerSecond) / wheelRadius() * ratio * handling.finalDrive * kRadPerSecToRpm;
    return Mathf::Clamp(rpm, handling.idleRpm, handling.maxRpm);
}

// Picks the lowest gear at or below the shift-up revs: by default 20 m/s on a 0.35 m wheel is too
// fast for first, but second turns about 4920 rpm. Needs maxRpm above shiftUpRpm, since RpmAt
// clamps to maxRpm and first would otherwise fit any forward speed.
int CarController::GearForSpeed(float metersPerSecond) const {
    if (metersPerSecond < -kStandstill) return -1;
    const int top = std::max(1, static_cast<int>(handling.gearRatios.size()));
    for (int g = 1; g <= top; ++g)
        if (RpmAt(metersPerSecond, g) <= handling.shiftUpRpm) return g;
    return top;
}

float CarController::EngineTorqueAt(float rpm) const {
    // A broad curve: 60 % at idle rising to the peak, easing to 75 % at the limiter, nothing past it.
    const CarHandling& h = handling;
    // RpmAt stops at maxRpm, so reaching the limit exactly is what cuts the torque.
    if (rpm >= h.maxRpm) return 0;
    // Halfway from idle to peak, at 2550 rpm, the factor is 0.8 and 280 N m becomes 224.
    if (rpm <= h.peakTorqueRpm)
        return h.maxEngineTorque * Mathf::Lerp(0.6f, 1.0f, Mathf::InverseLerp(h.idleRpm, h.peakTorqueRpm, rpm));
    return h.maxEngineTorque * Mathf::Lerp(1.0f, 0.75f, Mathf::InverseLerp(h.peakTorqueRpm, h.maxRpm, rpm));
}

void CarController::OnUpdate() {
    ReadDriverInput();
    UpdateVisuals();
    UpdateSounds();
}

void CarController::ReadDriverInput() {
    if (!useKeyboardInput) return;
    // The axes carry W/S, A/D, the arrows, a game pad and the on-screen controls' virtual axes.
    float throttle = engine::Input::GetAxis("Vertical");
    float steer = engine::Input::GetAxis("Horizontal");
    bool handbrake = engine::Input::GetKey(engine::KeyCode::Space) || engine::Input::GetButton("Handbrake");
    if (Settings().mobileController == MobileControllerType::Gyro)
        steer = Mathf::Clamp(steer + engine::Input::acceleration().x * tiltSteerGain, -1.0f, 1.0f);
    SetDriverInput(throttle, steer, handbrake);
}

void CarController::OnFixedUpdate() {
    auto* v = vehicle();
    auto* rb = rigidbody();
    // ApplyWheels and ApplyResistanceAndAntiRoll use the vehicle unchecked, so they must not be
    // reached without it.
    if (!v || !rb) return;
    const float dt = engine::Time::fixedDeltaTime();
    const float forward = v->forwardSpeed();
    // The gearbox goes first: a shift begun here cuts the drive in ApplyWheels within the same
    // step.
    UpdateGearbox(dt, forward);
    ApplyWheels(dt);
    ApplyResistanceAndAntiRoll(forward);
}

void CarController::UpdateGearbox(float dt, float forward) {
    const float throttle = canControl ? throttle_ : 0.0f;
    const int top = std::max(1, static_cast<int>(handling.gearRatios.size()));
    if (shiftTimer_ > 0) shiftTimer_ = std::max(0.0f, shiftTimer_ - dt);
    if (!engineOn_) {
        gear_ = 0;
        rpm_ = 0;
        return;
    }
    // Throttle -1 at 0.2 m/s selects reverse; at 5 m/s an engaged forward gear stays while
    // ApplyWheels brakes.
    if (throttle < 0 && forward < kStandstill) {
        gear_ = -1;  // pedal held back at a standstill: reverse
    } else if (throttle > 0 && forward > -kStandstill) {
        if (gear_ < 1) gear_ = 1;
    } else if (std::fabs(forward) < kStandstill && throttle == 0) {
        gear_ = 0;
    } else if (gear_ == 0) {
        gear_ = forward < 0 ? -1 : 1;  // rolling with the pedal up
    }
    if (gear_ >= 1) {
        float rpm = RpmAt(forward, gear_);
        // At most one change per step, and none until the timer runs out. The thresholds lie apart
        // to prevent hunting: 6200 rpm in first becomes about 3900 in second, well above the 2600
        // that would shift back.
        if (rpm > handling.shiftUpRpm && gear_ < top && shiftTimer_ <= 0) {
            ++gear_;
            shiftTimer_ = handling.shiftTime;
        } else if (rpm < handling.shiftDownRpm && gear_ > 1 && shiftTimer_ <= 0) {
            --gear_;
            shiftTimer_ = handling.shiftTime * 0.5f;
        }
    }
    float target = gear_ == 0 ? handling.idleRpm + (handling.maxRpm - handling.idleRpm) * 0.5f * std::fabs(throttle)
                              : RpmAt(forward, gear_);
    // The revs glide at 12000 rpm per second, 240 in a 0.02 s step, so the engine pitch does not
    // jump at a shift. Torque does not use rpm_ but asks RpmAt afresh.
    rpm_ = Mathf::MoveTowards(rpm_, target, 12000.0f * dt);
}

void CarController::ApplyWheels(float dt) {
    auto* v = vehicle();
    const CarHandling& h = handling;
    const float forward = v->forwardSpeed();
    const float kmh = std::fabs(forward) * kMetersPerSecondToKmh;
    const float throttle = canControl ? throttle_ : 0.0f;
    const float steerIn = canControl ? steer_ : 0.0f;
    const bool handbrake = canControl && handbrake_;
    const bool drift = drifting();

    // The pedal held against the direction of travel brakes; only at a standstill does it reverse.
    float pedalBrake = brakeInput_;
    // Signed share of the pedal that drives: at 5 m/s a throttle of -0.6 leaves this 0 and raises
    // pedalBrake to at least 0.6, while at 0.3 m/s it becomes -0.6.
    float drive = 0;
    if (throttle > 0) {
        if (forward < -kStandstill)
            pedalBrake = std::max(pedalBrake, throttle);
        else
            drive = throttle;
    } else if (throttle < 0) {
        if (forward > kStandstill)
            pedalBrake = std::max(pedalBrake, -throttle);
        else
            drive = throttle;
    }
    brakingNow_ = pedalBrake > 0.05f;
    reversingNow_ = gear_ == -1;

    // Drive torque at the wheels from the engine curve through the current gear.
    float wheelTorque = 0;
    if (engineOn_ && drive != 0 && shiftTimer_ <= 0 && !brakingNow_) {
        const bool reverse = drive < 0;
        const float limit = reverse ? h.reverseTopSpeedKmh : h.topSpeedKmh + (boosting_ ? h.boostTopSpeedBonusKmh : 0);
        if (kmh < limit && gear_ != 0) {
            float ratio = GearRatio(reverse ? -1 : gear_);
            float torque = EngineTorqueAt(RpmAt(forward, reverse ? -1 : gear_));
            if (boosting_ && !reverse) torque *= h.boostTorqueFactor;
            // Ease off over the last few km/h instead of hitting the limiter like a wall.
            float ease = Mathf::Clamp01((limit - kmh) / 4.0f);
            // In first gear a full 280 N m becomes 280 * 3.5 * 4.1 * 0.85, about 3415 N m to share
            // among the driven wheels. With a limit of 190, ease is 0.5 at 188 km/h.
            wheelTorque = torque * ratio * h.finalDrive * h.drivetrainEfficiency * std::fabs(drive) * ease;
            if (reverse) wheelTorque = -wheelTorque;
        }
    }

    int driven = 0;
    for (const CarWheel& w : wheels) {
        // For rear drive the inner comparison is false, which equals w.front on the rear wheels.
        bool isDriven = h.driveType == DriveType::AllWheel || (h.driveType == DriveType::FrontWheel) == w.front;
        driven += isDriven;
    }
    driven = std::max(driven, 1);

    // Speed-sensitive lock: full lock when crawling, a few degrees on the motorway.
    float lock = Mathf::Lerp(h.maxSteerAngle, h.highSpeedSteerAngle, kmh / std::max(h.steerFadeSpeedKmh, 1.0f));
    if (drift) lock += h.driftSteerBonus;
    // At 70 km/h the default lock is halfway, 21.5 degrees, and a 0.02 s step turns the wheels at
    // most 2.4 degrees toward it.
    steerAngle_ = Mathf::MoveTowards(steerAngle_, steerIn * lock, h.steerSpeed * dt);

    const bool parked = !engineOn_ && throttle == 0;
    // Any drive torque cancels the hold, even with the handbrake on.
    holdWanted_ = wheelTorque == 0 && (parked || handbrake || pedalBrake > 0.5f);
    float maxSlip = 0;
    for (const CarWheel& w : wheels) {
        if (w.vehicleWheel < 0 || w.vehicleWheel >= v->wheelCount()) continue;
        engine::VehicleWheel& vw = v->wheel(w.vehicleWheel);
        bool isDriven = h.driveType == DriveType::AllWheel || (h.driveType == DriveType::FrontWheel) == w.front;
        vw.motorTorque = isDriven ? wheelTorque / static_cast<float>(driven) : 0.0f;
        float brake = pedalBrake * h.brakeTorque;
        // Brakes combine by the larger value, not the sum: half pedal (1100) with the handbrake
        // gives a rear wheel 3500.
        if (!w.front && handbrake) brake = std::max(brake, h.handbrakeTorque);
        if (parked) brake = std::max(brake, h.parkingBrakeTorque);
        // A light drag on every wheel so a car left rolling slows down and stops.
        if (brake <= 0 && vw.motorTorque == 0) brake = 15.0f;
        vw.brakeTorque = brake;
        vw.steerAngle = w.steers ? steerAngle_ : 0.0f;
        float grip = w.front ? h.frontGrip : h.rearGrip;
        // Grip starts from the handling value on each step, so it returns by itself when the
        // handbrake is released. With drift and handbrake together the lower value wins, 0.7 by
        // default.
        if (!w.front && drift) grip = std::min(grip, h.driftRearGrip);
        if (!w.front && handbrake) grip = std::min(grip, h.handbrakeRearGrip);
        vw.friction = grip;
        vw.rollInfluence = h.rollInfluence;
        engine::WheelHit hit;
        if (v->GetGroundHit(w.vehicleWheel, hit)) maxSlip = std::max(maxSlip, hit.slip);
    }
    // Sideways sliding counts as slip too (the tyres scrub even when they hold).
    if (auto* rb = rigidbody()) {
        Vector3 local = transform()->InverseTransformDirection(rb->velocity());
        // Local x is sideways. Sliding at 3.5 m/s gives (3.5 - 1.5) / 4 = 0.5, enough for
        // sliding(), whose 0.35 is reached at 2.9 m/s.
        if (std::fabs(local.z) > 2.0f || std::fabs(local.x) > 2.0f)
            maxSlip = std::max(maxSlip, Mathf::Clamp01((std::fabs(local.x) - 1.5f) / 4.0f));
    }
    slip_ = maxSlip;
}

void CarController::ApplyResistanceAndAntiRoll(float forward) {
    auto* rb = rigidbody();
    auto* v = vehicle();
    const CarHandling& h = handling;
    Vector3 vel = rb->velocity();
    float speed = vel.Magnitude();
    // Quadratic drag plus linear rolling resistance: at 20 m/s, 20 * (0.42 * 20 + 3) = 228 N
    // against the motion.
    if (speed > 0.01f) rb->AddForce(-vel * (h.dragCoefficient * speed + h.rollingResistance));
    bool anyGround = false;
    for (int i = 0; i < v->wheelCount(); ++i) anyGround |= v->wheel(i).isGrounded;
    // Squaring the speed presses the car down in reverse as well; 20 m/s gives 480 N.
    if (anyGround && h.downforce > 0) rb->AddForce(-transform()->up() * (h.downforce * forward * forward));

    // Anti-roll bars: the wheel pressed harder into its spring lifts its partner across the axle.
    for (size_t a = 0; a < wheels.size(); ++a) {
        for (size_t b = a + 1; b < wheels.size(); ++b) {
            const CarWheel& wa = wheels[a];
            const CarWheel& wb = wheels[b];
            if (wa.front != wb.front || wa.left == wb.left) continue;
            if (wa.vehicleWheel < 0 || wb.vehicleWheel < 0 || wa.vehicleWheel >= v->wheelCount() ||
                wb.vehicleWheel >= v->wheelCount())
                continue;
            const engine::VehicleWheel& va = v->wheel(wa.vehicleWheel);
            const engine::VehicleWheel& vb = v->wheel(wb.vehicleWheel);
            engine::WheelHit ha, hb;
            // Spring force over stiffness gives the compression; a wheel without ground contact
            // counts as 0.
            float ca = v->GetGroundHit(wa.vehicleWheel, ha) ? ha.force / std::max(va.spring, 1.0f) : 0.0f;
            float cb = v->GetGroundHit(wb.vehicleWheel, hb) ? hb.force / std::max(vb.spring, 1.0f) : 0.0f;
            float force = (ca - cb) * h.antiRoll;
            if (force == 0) continue;
            Vector3 up = transform()->up();
            if (va.isGrounded) rb->AddForceAtPosition(-up * force, transform()->TransformPoint(va.mountPoint));
            if (vb.isGrounded) rb->AddForceAtPosition(up * force, transform()->TransformPoint(vb.mountPoint));
        }
    }
}

void CarController::UpdateVisuals() {
    auto* v = vehicle();
    if (!v) return;
    for (const CarWheel& w : wheels) {
        if (!w.visual || w.vehicleWheel < 0 || w.vehicleWheel >= v->wheelCount()) continue;
        Vector3 p;
        engine::Quaternion q;
        v->GetWorldPose(w.vehicleWheel, p, q);
        w.visual->SetPositionAndRotation(p, q);
    }
    SetLights();
}

void CarController::SetLights() {
    for (auto& r : brakeLights) {
        if (!r) continue;
        engine::Color c = brakingNow_ ? brakeLightOn : brakeLightOff;
        r->material()->SetColor(c);
        r->material()->SetColor("_EmissionColor", brakingNow_ ? brakeLightOn : engine::Color(0, 0, 0, 1));
    }
    for (auto& r : reverseLights) {
        if (!r) continue;
        engine::Color c = reversingNow_ ? engine::Color(1, 1, 0.95f, 1) : engine::Color(0.55f, 0.55f, 0.55f, 1);
        r->material()->SetColor(c);
        r->material()->SetColor("_EmissionColor", reversingNow_ ? c : engine::Color(0, 0, 0, 1));
    }
}

void CarController::UpdateSounds() {
    if (engineSource && engineOn_) {
        float revs = Mathf::InverseLerp(handling.idleRpm, handling.maxRpm, rpm_);
        engineSource->SetPitch(Mathf::Lerp(minEnginePitch, maxEnginePitch, revs));
        engineSource->volume = 0.45f + 0.4f * std::fabs(canControl ? throttle_ : 0.0f);
    }
    if (tyreSource) {
        bool squeal = sliding() && std::fabs(forwardSpeed()) > 3.0f;
        if (squeal) {
            tyreSource->loop = true;
            tyreSource->volume = Mathf::Clamp01(slip_);
            if (!tyreSource->isPlaying() && tyreSource->clip) tyreSource->Play();
        } else if (tyreSource->isPlaying()) {
            tyreSource->Stop();
        }
    }
}

void CarController::OnCollisionEnter(const engine::Collision& collision) {
    Vector3 normal = collision.contactCount() > 0 ? collision.GetContact(0).normal : Vector3::zero;
    // Settling on the road or landing on a kerb is not a crash: only contacts that push us sideways
    // or from the front and back count.
    if (normal.y > 0.8f) return;
    // Only the speed into the surface counts: scraping a wall at 20 m/s while closing at 2 stays
    // under the default crashSpeed.
    float closing = normal.SqrMagnitude() > 0 ? std::fabs(Vector3::Dot(collision.relativeVelocity, normal))
                                              : collision.relativeVelocity.Magnitude();
    if (closing < crashSpeed) return;
    ++crashes_;
    Vector3 point = collision.contactCount() > 0 ? collision.GetContact(0).point : transform()->position();
    if (useCollisionParticles && collisionSparks) {
        collisionSparks->transform()->SetPosition(point);
        if (normal.SqrMagnitude() > 0) collisionSparks->transform()->SetForward(normal);
        // A closing speed of 10 m/s throws 28 sparks; the cap of 60 is reached at 26 m/s.
        collisionSparks->Emit(std::min(60, 8 + static_cast<int>(closing * 2)));
    }
    if (useCollisionAudio && crashSource && !crashClips.empty()) {
        const auto& clip = crashClips[static_cast<size_t>(crashes_) % crashClips.size()];
        crashSource->PlayOneShot(clip, Mathf::Clamp01(closing / 15.0f));
    }
}

void CarController::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag("Boost")) return;
    // Overlapping boost volumes are counted, so only the first entry switches the boost on and
    // only the last exit switches it off.
    if (++boostTriggers_ > 1) return;
    boosting_ = true;
    // The flag is set before the hook fires, so a listener sees the new state. SetBoosting raises
    // no hook, so a listener may call it without looping.
    OnBoostState.Invoke(true);
}

void CarController::OnTriggerExit(engine::Collider& other) {
    // An exit without a matching entry is ignored, which keeps the count from going below zero.
    if (!other.CompareTag("Boost") || boostTriggers_ == 0) return;
    if (--boostTriggers_ > 0) return;
    boosting_ = false;
    OnBoostState.Invoke(false);
}

}  // namespace car
