#pragma once
// The car controller: sits on the car's root next to its Rigidbody and RaycastVehicle and turns
// driver input into wheel torque, brakes and steering. It runs an automatic gearbox over a simple
// engine curve, plays the engine loop (pitch follows the revs), a tyre squeal while the tyres
// slide, and sparks plus a crash sound when the body hits something hard.
//
// Disabled = parked: every wheel holds the parking brake and no input is read. Enabled with
// `canControl` off: the car rolls and brakes (brakeInput) but ignores the driver.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/math/Color.h"
#include "engine/math/Vector.h"

namespace engine {
class AudioClip;
class AudioSource;
class ParticleSystem;
class Renderer;
class RaycastVehicle;
class Rigidbody;
class Transform;
}  // namespace engine

namespace car {

enum class DriveType { FrontWheel, RearWheel, AllWheel };

// How one car drives. Defaults are a mid-size saloon; content sets one per garage car.
struct CarHandling {
    float mass = 1300;                             // kg
    engine::Vector3 centerOfMass{0, 0.25f, 0.1f};  // local to the root; kept low so turns do not tip the car
    DriveType driveType = DriveType::RearWheel;
    // Engine and gearbox.
    float maxEngineTorque = 280;  // N m at peak revs
    float idleRpm = 900;
    float peakTorqueRpm = 4200;
    float maxRpm = 6800;  // limiter
    float shiftUpRpm = 6200;
    float shiftDownRpm = 2600;
    std::vector<float> gearRatios{3.5f, 2.2f, 1.55f, 1.2f, 0.95f};  // forward gears, first to top
    float reverseRatio = 3.2f;
    float finalDrive = 4.1f;
    float drivetrainEfficiency = 0.85f;
    float shiftTime = 0.25f;  // s without drive while changing gear
    float topSpeedKmh = 190;  // the limiter in top gear never lets it pass this
    float reverseTopSpeedKmh = 30;
    // Resistance.
    float dragCoefficient = 0.42f;  // aerodynamic drag force = coefficient * v^2 (N at m/s)
    float rollingResistance = 3;    // N per m/s
    float downforce = 1.2f;         // N per (m/s)^2, pressing the tyres down at speed
    // Brakes.
    float brakeTorque = 2200;         // N m per wheel at full pedal
    float handbrakeTorque = 3500;     // N m on the rear wheels
    float parkingBrakeTorque = 1500;  // N m per wheel while parked or the engine is off
    // Steering.
    float maxSteerAngle = 34;       // degrees at walking pace
    float highSpeedSteerAngle = 9;  // degrees at `steerFadeSpeedKmh` and above
    float steerFadeSpeedKmh = 140;
    float steerSpeed = 120;  // degrees per second the wheels turn toward the wanted lock
    // Grip and stability.
    float frontGrip = 1.6f;
    float rearGrip = 1.6f;
    float antiRoll = 9000;  // N per metre of difference in compression across an axle
    float rollInfluence = 0.05f;
    // Drift behaviour: the rear lets go and the steering gets more lock.
    float driftRearGrip = 0.85f;
    float driftSteerBonus = 8;  // degrees
    float handbrakeRearGrip = 0.7f;
    // Boost ("Boost" trigger volumes).
    float boostTorqueFactor = 1.6f;
    float boostTopSpeedBonusKmh = 30;
};

// A ray-cast wheel of the car and what it does.
struct CarWheel {
    int vehicleWheel = -1;                  // index into the RaycastVehicle's wheels
    engine::Ref<engine::Transform> visual;  // mesh pivot at the wheel centre; spun and steered
    bool steers = false;
    bool front = false;
    bool left = false;
};

class CarController final : public engine::Component {
public:
    // ---- editor data ----
    CarHandling handling;
    std::vector<CarWheel> wheels;
    bool canControl = false;
    bool useCollisionParticles = true;
    bool useCollisionAudio = true;
    bool useKeyboardInput = true;  // W/S or arrows, A/D or arrows, Space; plus the named virtual axes
    // With the tilt controller chosen in the settings, sideways tilt (in g) steers by this much.
    float tiltSteerGain = 2.0f;
    // Sounds: the engine loop plays on `engineSource` with its pitch following the revs.
    engine::Ref<engine::AudioSource> engineSource;
    engine::Ref<engine::AudioSource> tyreSource;   // squeal loop, volume follows the slip
    engine::Ref<engine::AudioSource> crashSource;  // one-shots
    std::shared_ptr<engine::AudioClip> engineStartClip;
    std::vector<std::shared_ptr<engine::AudioClip>> crashClips;
    float minEnginePitch = 0.55f;
    float maxEnginePitch = 2.1f;
    // Sparks emitted at a hard contact.
    engine::Ref<engine::ParticleSystem> collisionSparks;
    float crashSpeed = 4;  // m/s of closing speed (along the contact normal) that counts as a crash
    // Lamps the controller drives: brake lights brighten while braking, reverse lights in reverse.
    std::vector<engine::Ref<engine::Renderer>> brakeLights;
    std::vector<engine::Ref<engine::Renderer>> reverseLights;
    engine::Color brakeLightOff{0.45f, 0.03f, 0.03f, 1};
    engine::Color brakeLightOn{1.0f, 0.12f, 0.08f, 1};

    // Raised with true when the car enters a trigger tagged "Boost", false when it leaves the last
    // one; the car boosts meanwhile. The game forwards it to its event bus, and SetBoosting lets
    // the bus (or anything else) switch the boost too.
    engine::Hook<bool> OnBoostState;

    // ---- driving ----
    void StartEngine();
    void KillEngine();
    bool engineRunning() const { return engineOn_; }

    // Brake pedal 0..1. Values outside are clamped (a routine that keeps adding to it just holds
    // the pedal down); not-a-number reads as released.
    float brakeInput() const { return brakeInput_; }
    void SetBrakeInput(float value);
    // Driver inputs used when the keyboard is off (AI, tests, on-screen controls), each clamped:
    // throttle -1..1 (negative brakes, then reverses), steer -1..1 (positive right), handbrake 0/1.
    void SetDriverInput(float throttle, float steer, bool handbrake);
    float throttleInput() const { return throttle_; }
    float steerInput() const { return steer_; }
    bool handbrakeInput() const { return handbrake_; }

    void SetBoosting(bool on) { boosting_ = on; }
    bool boosting() const { return boosting_; }
    bool drifting() const;  // the global behaviour index is the drift one

    // ---- state ----
    // Speed along the car's forward axis: m/s (negative in reverse), km/h, and in the unit the
    // settings ask for (always positive, for the speedometer).
    float forwardSpeed() const;
    float speedKmh() const;
    float speed() const;
    // 0 = neutral, -1 = reverse, 1..n forward gears.
    int currentGear() const { return gear_; }
    float engineRpm() const { return rpm_; }
    bool braking() const { return brakingNow_; }
    // Parked, handbrake or pedal held with nothing driving: a stopped car should not creep.
    bool wantsHold() const { return holdWanted_; }
    bool sliding() const { return slip_ > 0.35f; }
    float tyreSlip() const { return slip_; }  // largest slip of the grounded wheels, 0..1
    int crashCount() const { return crashes_; }
    engine::Rigidbody* rigidbody() const;
    engine::RaycastVehicle* vehicle() const;

    // The gear the gearbox settles in at a steady forward speed (no shifting delay).
    int GearForSpeed(float metersPerSecond) const;
    // Engine revs in a gear at a forward speed (idle at the bottom, limiter at the top).
    float RpmAt(float metersPerSecond, int gear) const;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFixedUpdate() override;
    void OnUpdate() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    void ReadDriverInput();
    void ApplyWheels(float dt);
    void UpdateGearbox(float dt, float forward);
    float EngineTorqueAt(float rpm) const;
    float GearRatio(int gear) const;
    void ApplyResistanceAndAntiRoll(float forward);
    void UpdateVisuals();
    void UpdateSounds();
    void SetLights();
    float wheelRadius() const;

    float brakeInput_ = 0;
    float throttle_ = 0;
    float steer_ = 0;
    bool handbrake_ = false;
    bool engineOn_ = false;
    bool boosting_ = false;
    int boostTriggers_ = 0;
    int gear_ = 0;
    float rpm_ = 0;
    float shiftTimer_ = 0;
    float steerAngle_ = 0;
    float slip_ = 0;
    bool brakingNow_ = false;
    bool holdWanted_ = false;
    bool reversingNow_ = false;
    int crashes_ = 0;
};

}  // namespace car
