#include "packages/heli/HelicopterController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"

namespace heli {
using engine::ForceMode;
using engine::Mathf;
using engine::Physics;
using engine::Vector3;

void HelicopterController::OnCreate() {
    rb_ = GetComponent<engine::Rigidbody>();
    if (!rb_) engine::Log::Warning("HelicopterController on " + gameObject()->name() + " has no Rigidbody to fly");
}

void HelicopterController::OnEnable() {
    if (!rb_) rb_ = GetComponent<engine::Rigidbody>();  // a body added after this controller
    holding_ = false;
    StartEngine();
}

void HelicopterController::OnDisable() {
    StopEngine();
    input_ = {};
}

void HelicopterController::StartEngine() {
    engineOn_ = true;
    if (MainRotorController) MainRotorController->SetEnabled(true);
    if (SubRotorController) SubRotorController->SetEnabled(true);
}

void HelicopterController::StopEngine() {
    engineOn_ = false;
    if (MainRotorController) MainRotorController->SetEnabled(false);
    if (SubRotorController) SubRotorController->SetEnabled(false);
}

void HelicopterController::SetCollective(float value) {
    collective_ = Mathf::Clamp01(value);
}

float HelicopterController::rotorPower() const {
    if (!engineOn_ && !MainRotorController) return 0.0f;
    return MainRotorController ? MainRotorController->speedFraction() : 1.0f;
}

void HelicopterController::OnFixedUpdate() {
    Fly(controls.Read(), engine::Time::fixedDeltaTime());
}

void HelicopterController::MeasureGround() {
    height_ = Mathf::Infinity;
    groundEffect_ = 1;
    if (groundEffectHeight <= 0) return;
    // The ray starts inside the helicopter, so it may meet the helicopter's own colliders first:
    // step past those instead of asking for every hit (that would allocate on every step).
    Vector3 origin = transform()->position() + Vector3::up * groundProbeHeight;
    const float below = groundProbeHeight + groundClearance;  // from the ray's start to the skids
    const float reach = below + groundEffectHeight;
    float travelled = 0;
    engine::RaycastHit hit;
    for (int i = 0; i < 4 && travelled < reach; ++i) {
        if (!Physics::Raycast(origin, Vector3::down, hit, reach - travelled, groundLayers,
                              engine::QueryTriggerInteraction::Ignore))
            return;
        if (rb_ && hit.rigidbody == rb_.get()) {
            constexpr float kStepPast = 0.01f;
            travelled += hit.distance + kStepPast;
            origin = hit.point + Vector3::down * kStepPast;
            continue;
        }
        height_ = std::max(0.0f, travelled + hit.distance - below);
        if (height_ < groundEffectHeight) groundEffect_ = 1 + groundEffectStrength * (1 - height_ / groundEffectHeight);
        return;
    }
}

void HelicopterController::Fly(const FlightInput& in, float dt) {
    input_ = in;
    if (!rb_ || dt <= 0) return;
    engine::Rigidbody& rb = *rb_;
    if (rb.isKinematic()) return;
    const engine::Transform& t = *transform();
    MeasureGround();

    const Vector3 up = t.up(), forward = t.forward(), right = t.right();
    const Vector3 v = rb.velocity();
    const float gravity = rb.useGravity() ? -Physics::gravity().y : 0.0f;
    const float power = rotorPower();
    const float fullLift = maxLiftAcceleration * power * groundEffect_;

    // Collective.
    if (hoverAssist) {
        const float y = t.position().y;
        float wantVy;
        if (in.lift != 0) {
            holding_ = false;
            wantVy = in.lift * climbSpeed;
        } else {
            if (!holding_) {
                holdAltitude_ = y;
                holding_ = true;
            }
            wantVy = Mathf::Clamp(altitudeHoldGain * (holdAltitude_ - y), -climbSpeed, climbSpeed);
        }
        // Close to the ground a descent slows to a touch-down speed, so letting the helicopter
        // down with the lift held never ends in a crash.
        if (height_ < groundEffectHeight) wantVy = std::max(wantVy, -(landingSpeed + 0.5f * height_));
        // The vertical share of the thrust shrinks with the tilt; ask for more to make up for it.
        // Upside down the rotor would only push the helicopter down: leave it to fall.
        const float wantAccel = gravity + verticalResponse * (wantVy - v.y);
        const float alongRotor = wantAccel / std::max(up.y, 0.3f);
        collective_ = fullLift > 1e-4f && up.y > 0 ? Mathf::Clamp01(alongRotor / fullLift) : 0.0f;
    } else {
        collective_ = Mathf::Clamp01(collective_ + in.lift * collectiveRate * dt);
    }
    if (collective_ > 0 && fullLift > 0) rb.AddForce(up * (collective_ * fullLift), ForceMode::Acceleration);

    // Attitude: pitch is the nose's angle below the horizon, bank the right side's angle above it
    // (a bank to the left, the positive turn about the forward axis).
    const Vector3 spin = t.InverseTransformDirection(rb.angularVelocity());
    float pitchAccel, bankAccel;
    if (hoverAssist) {
        const float maxTilt = maxTiltAngle * Mathf::Deg2Rad;
        const float pitch = std::asin(Mathf::Clamp(-forward.y, -1.0f, 1.0f));
        const float bank = std::asin(Mathf::Clamp(right.y, -1.0f, 1.0f));
        pitchAccel = tiltStiffness * (in.pitch * maxTilt - pitch) - tiltDamping * spin.x;
        bankAccel = tiltStiffness * (-in.roll * maxTilt - bank) - tiltDamping * spin.z;
    } else {
        const float maxRate = maxTiltRate * Mathf::Deg2Rad;
        pitchAccel = tiltDamping * (in.pitch * maxRate - spin.x);
        bankAccel = tiltDamping * (-in.roll * maxRate - spin.z);
    }
    // The rotors are the only handle on the attitude: no rotor speed, no control.
    rb.AddRelativeTorque(Vector3(pitchAccel, 0, bankAccel) * power, ForceMode::Acceleration);
    const float yawAccel = yawResponse * (in.yaw * maxYawRate * Mathf::Deg2Rad - rb.angularVelocity().y);
    rb.AddTorque(Vector3::up * (yawAccel * power), ForceMode::Acceleration);

    // Drag, the hover brake and the speed limits.
    const Vector3 horizontal(v.x, 0, v.z);
    const bool centred = in.pitch == 0 && in.roll == 0;
    const float brake = airDrag + (hoverAssist && centred ? hoverBrake : 0.0f);
    if (brake > 0) rb.AddForce(horizontal * -brake, ForceMode::Acceleration);
    const float speed = horizontal.Magnitude();
    if (speed > maxSpeed && speed > 0) rb.AddForce(horizontal * -(1 - maxSpeed / speed), ForceMode::VelocityChange);
    if (v.y > maxVerticalSpeed) rb.AddForce(Vector3(0, maxVerticalSpeed - v.y, 0), ForceMode::VelocityChange);
}

}  // namespace heli
