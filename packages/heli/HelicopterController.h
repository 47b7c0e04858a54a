#pragma once
// Flies the helicopter: every physics step it turns the pilot's input into forces and torques on
// the rigid body of its own object (the helicopter's root). Only while enabled: enabling starts
// the engine (the rotors spin up, and lift grows with the main rotor's speed), disabling cuts it
// (the rotors wind down and the body is left to gravity).
//
// Collective: with the hover assist (the default) the lift input asks for a climb or descent
// rate and, with the lift input released, the assist holds the altitude it was released at;
// without it the lift input moves the collective lever, which stays where it was left.
// Attitude: with the assist the sticks ask for a tilt and the helicopter levels itself when they
// are centred; without it they ask for a rate of turn, so a tilt stays once the stick is let go.
// Thrust acts along the rotor axis, so tilting forward flies forward. Near the ground the rotor
// gets extra lift (ground effect); horizontal speed and climb rate are capped.
#include "engine/core/Component.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "packages/heli/FlightControls.h"
#include "packages/heli/MainRotorController.h"
#include "packages/heli/SubRotorController.h"

namespace heli {

class HelicopterController final : public engine::Component {
public:
    // Editor data. The two rotors follow the controller's enabled flag (and can be switched on
    // their own); lift is scaled by the main rotor's speed, full when there is none.
    engine::Ref<heli::MainRotorController> MainRotorController;
    engine::Ref<heli::SubRotorController> SubRotorController;
    FlightControls controls;
    bool hoverAssist = true;

    float maxLiftAcceleration = 21.0f;  // m/s^2 along the rotor axis at full collective and rotor speed
    float collectiveRate = 0.8f;        // lever travel per second without the assist
    float climbSpeed = 8.0f;            // m/s asked for by full lift input with the assist
    float altitudeHoldGain = 1.5f;      // 1/s: vertical speed asked for per metre off the held altitude
    float verticalResponse = 3.0f;      // 1/s: how hard the assist chases the vertical speed it wants
    float landingSpeed = 1.0f;          // m/s of descent the assist allows at the ground (more higher up)

    float maxTiltAngle = 25.0f;   // degrees of pitch or bank at full stick with the assist
    float tiltStiffness = 36.0f;  // 1/s^2 toward the asked-for tilt
    float tiltDamping = 12.0f;    // 1/s against the turn rate
    float maxTiltRate = 90.0f;    // degrees per second at full stick without the assist
    float maxYawRate = 80.0f;     // degrees per second at full yaw input
    float yawResponse = 5.0f;     // 1/s toward the asked-for yaw rate

    float maxSpeed = 30.0f;          // m/s, horizontal
    float maxVerticalSpeed = 12.0f;  // m/s, climbing
    float airDrag = 0.12f;           // 1/s on horizontal speed
    float hoverBrake = 0.8f;         // 1/s added with the assist while the sticks are centred

    float groundEffectHeight = 6.0f;     // metres of clearance below which the ground adds lift
    float groundEffectStrength = 0.35f;  // extra share of lift with the skids on the ground
    float groundClearance = 0.0f;        // height of the root above the skids' underside
    float groundProbeHeight = 0.0f;      // the ground ray starts this far above the root, inside the body
    int groundLayers = engine::Physics::DefaultRaycastLayers;

    // Read-outs.
    engine::Rigidbody* body() const { return rb_.get(); }
    float collective() const { return collective_; }
    // Sets the lever directly (an analogue trigger; the assist overrides it while on), 0..1.
    void SetCollective(float value);
    // 1 high above the ground, up to 1 + groundEffectStrength on it.
    float groundEffect() const { return groundEffect_; }
    float heightAboveGround() const { return height_; }  // +infinity when nothing is below
    float rotorPower() const;
    float heldAltitude() const { return holdAltitude_; }
    const FlightInput& input() const { return input_; }
    bool engineRunning() const { return engineOn_; }

    void StartEngine();
    void StopEngine();

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFixedUpdate() override;

    // One physics step of flight with the given input (OnFixedUpdate reads the controls and
    // calls this); public so that tools and benchmarks can fly without an input source.
    void Fly(const FlightInput& in, float dt);

private:
    void MeasureGround();
    engine::Ref<engine::Rigidbody> rb_;
    FlightInput input_;
    float collective_ = 0;
    float groundEffect_ = 1;
    float height_ = engine::Mathf::Infinity;
    float holdAltitude_ = 0;
    bool holding_ = false;
    bool engineOn_ = false;
};

}  // namespace heli
