#pragma once
// The arcade motorbike model every rideable bike uses. It lives on the bike's root, next to the
// rigid body (whose rotation stays frozen) and the capsule collider. All orientation is in the
// `Rotator` child: steering turns it and it tilts to follow the ground found by two downward
// rays, one per wheel mount. Every physics step the controller adds gravity, a spring-damper
// suspension, sideways tyre grip, drive, brakes and the burnout spin as accelerations; every
// frame it places the wheels on the ground, aligns the `Rotator`, steers, leans, lifts the front
// for wheelies, spins the wheels, and drives the engine and skid sounds, skid marks and smoke.
//
// The bike's own colliders must be on the ignore-ray layer: the wheel rays start inside the
// body and use the engine's default ray layers.
//
// The controller knows nothing of riders: the game enables it and calls StartBike/StopBike; a
// crash clears `canAccelerate`. Drive force needs `canAccelerate` and no gear change under way.
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Physics.h"
#include "game/bike/BikeConfig.h"

namespace engine {
class ParticleSystem;
}

namespace Kestro {

class SkidmarkController;

class KestroBikeController final : public engine::Component {
public:
    static constexpr float kGearShiftPause = 0.3f;  // seconds of no drive force per gear change

    BikeInput bikeInput;
    BikeReferences bikeReferences;
    BikeGeometry bikeGeometry;
    BikeSuspension bikeSuspension;
    BikeSettings bikeSettings;
    BikeCurves bikeCurves;
    BikeAudio bikeAudio;
    std::vector<int> gearSpeeds{40, 80, 120, 160, 220};  // gear top speeds, units per second
    int currentGear = 1;
    BikeEvents bikeEvents;

    // Public state read by the rider pose and the cameras.
    bool bikeIsGrounded = false;
    bool canAccelerate = true;  // written by the crash ragdoll

    engine::Vector3 localBikeVelocity() const { return localBikeVelocity_; }
    int CurrentSteerInput() const { return currentSteerInput_; }
    SkidmarkController* skidmarkController() const;
    bool isDoingBurnout() const { return isDoingBurnout_; }
    float currentLeanAngle() const { return currentLeanAngle_; }
    int CurrntGearProperty() const { return currentGearTemp_; }
    void SetCurrntGearProperty(int gear);

    void StartBike();
    void StopBike();
    static engine::Vector3 RotateVector(engine::Vector3 originalVector, engine::Vector3 axis, float degree);
    void reduceSurfaceNormalDownVelocity(float factor);

    // The per-frame and per-physics-step work (the engine callbacks call these with the frame
    // time and the fixed step); public so benchmarks and tools can drive the model directly.
    void FrameStep(float dt);
    void PhysicsStep(float dt);

    // Read-outs of the model's state, for the rider pose, HUD, tools and tests.
    bool frontWheelIsGrounded() const { return frontWheelIsGrounded_; }
    bool rearWheelIsGrounded() const { return rearWheelIsGrounded_; }
    bool isDoingWheelie() const { return isDoingWheelie_; }
    bool isBournoutRotating() const { return isBournoutRotating_; }
    bool isApplyingBrake() const { return isApplyingBrake_; }
    bool isApplyingHandBrake() const { return isApplyingHandBrake_; }
    bool isShiftingGear() const { return shiftingGear_; }
    bool bikeSnappedToGround() const { return bikeSnappedToGround_; }
    float compression_Total() const { return compression_Total_; }
    float compressionForSnap() const { return compressionForSnap_; }
    float snapDistance() const { return snapDistance_; }
    float suspensionForceMagnitude() const { return suspensionForceMagnitude_; }
    float frictionForceMagnitude() const { return frictionForceMagnitude_; }
    float currentSteerAngle() const { return currentSteerAngle_; }
    float burnoutLerp() const { return burnoutLerp_; }
    float wheelbase() const { return wheelbase_; }
    float maxFrontRaycastDistance() const { return maxFrontRaycastDistance_; }
    float maxRearRaycastDistance() const { return maxRearRaycastDistance_; }
    float projectedForwardOffsetAngle() const { return projectedForwardOffsetAngle_; }
    engine::Vector3 groundNormal() const { return groundNormal_; }
    engine::Vector3 projectedBikeForward() const { return projectedBikeForward_; }
    engine::Vector3 projectedBikeUp() const { return projectedBikeUp_; }
    float TotalSlip_frontWheel() const { return TotalSlip_frontWheel_; }
    float TotalSlip_rearWheel() const { return TotalSlip_rearWheel_; }
    int skidmarkIndexFront() const { return skidmarkIndexFront_; }
    int skidmarkIndexRear() const { return skidmarkIndexRear_; }
    engine::ParticleSystem* tireSmoke() const;
    // Top speed of the engine-sound gear ratio for the current gear.
    float GearRatioTopSpeed() const;
    // The gear the shift table gives at `speed` starting from `fromGear` (below the first gear
    // speed the gear stays where it was).
    static int GearForSpeed(const std::vector<int>& gearSpeeds, float speed, int fromGear);

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnFixedUpdate() override;
    void OnDisable() override;

private:
    void ProbeWheel(engine::Transform& mount, engine::Transform& mesh, float radius, float angle, float rayLength,
                    engine::RaycastHit& hit, bool& grounded, engine::Vector3& normal, float dt);
    void SurfaceFrame();
    void AlignRotator(float dt);
    void Steering(float dt);
    void Lean(float dt);
    void Wheelie(float dt);
    void SpinWheels(float dt);
    void EngineSound(float dt);
    void Slips();
    void SkidMarksAndSmoke();
    void Suspension(float dt);
    void Friction(float dt);
    void Drive(float dt);
    void Resistance(float coefficient, float z);
    void Burnout(float dt);
    void Gear();
    engine::Routine ShiftingGear();
    engine::Vector3 ForwardOnGround() const;

    bool Held(engine::KeyCode key, const engine::Ref<UiButton_Kestro>& button) const;
    bool AxisHeld(const std::string& axis, float sign) const;
    bool AccelerateHeld() const;
    bool ReverseHeld() const;
    bool HandBrakeHeld() const;
    bool LeftHeld() const;
    bool RightHeld() const;
    bool WheelieHeld() const;

    float maxFrontRaycastDistance_ = 0, maxRearRaycastDistance_ = 0;
    float wheelbase_ = 0;
    float snapDistance_ = 0;
    engine::Vector3 groundNormal_ = engine::Vector3::up;
    engine::Vector3 groundNormal_front_ = engine::Vector3::up, groundNormal_rear_ = engine::Vector3::up;
    engine::Vector3 projectedBikeForward_ = engine::Vector3::forward, projectedBikeUp_ = engine::Vector3::up;
    float projectedForwardOffsetAngle_ = 0;
    engine::RaycastHit frontWheelHit_, rearWheelHit_;
    bool frontWheelIsGrounded_ = false, rearWheelIsGrounded_ = false;
    bool isDoingWheelie_ = false;
    float compression_f_ = 0, compression_r_ = 0, compression_Total_ = 0;
    engine::Vector3 localBikeVelocity_;
    int currentSteerInput_ = 0;
    engine::Ref<SkidmarkController> skidmarkController_;
    engine::Ref<engine::ParticleSystem> tireSmoke_ps_;
    bool wasGrounded_ = false;
    float suspensionForceMagnitude_ = 0;
    bool bikeSnappedToGround_ = false;
    float compressionForSnap_ = 0;
    float frictionForceMagnitude_ = 0;
    bool isApplyingBrake_ = false, isApplyingHandBrake_ = false;
    float currentSteerAngle_ = 0;
    float steerSmoother_ = 0;
    bool isDoingBurnout_ = false;
    bool isBournoutRotating_ = false;
    float burnoutLerp_ = 0, rotationAmount_ = 0, rotationDirection_ = 1;
    float leanSmoother_ = 0;
    float currentLeanAngle_ = 0;
    int currentGearTemp_ = 0;
    float forwardSlip_frontWheel_ = 0, forwardSlip_rearWheel_ = 0;
    float sideSlip_frontWheel_ = 0, sideSlip_rearWheel_ = 0;
    float TotalSlip_frontWheel_ = 0, TotalSlip_rearWheel_ = 0;
    int skidmarkIndexFront_ = -1, skidmarkIndexRear_ = -1;
    // A gear change pauses drive through its own flag, so the end of the pause can never undo a
    // StopBike or a crash that happened meanwhile.
    bool shiftingGear_ = false;
    engine::RoutineHandle shiftRoutine_;
    bool configWarned_ = false;
};

}  // namespace Kestro
