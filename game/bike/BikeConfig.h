#pragma once
// The editor-set records of the bike model: inputs, references, geometry, suspension, handling,
// shaping curves, sounds and event hooks. Units are metres, seconds and degrees; forces are
// accelerations (mass-independent), so a heavier bike handles the same.
#include <string>
#include <vector>

#include "engine/core/Hook.h"
#include "engine/core/Object.h"
#include "engine/core/Template.h"
#include "engine/input/Input.h"
#include "engine/math/Curve.h"

namespace engine {
class AudioSource;
class CapsuleCollider;
class Rigidbody;
class Transform;
}  // namespace engine

namespace Kestro {

class UiButton_Kestro;

// Key codes are content (none by default: a bike without bindings only listens to its buttons).
// A control counts as held when its key is held, its hold button exists and is pressed, or its
// game-controller axis (when named) is pushed past `axisThreshold` that way.
struct BikeInput {
    engine::KeyCode Accelerate = engine::KeyCode::None;
    engine::KeyCode Reverse = engine::KeyCode::None;
    engine::KeyCode HandBrake = engine::KeyCode::None;
    engine::KeyCode SteeringLeft = engine::KeyCode::None;
    engine::KeyCode SteeringRight = engine::KeyCode::None;
    engine::KeyCode Wheelie = engine::KeyCode::None;
    engine::Ref<UiButton_Kestro> AccelerateButton, ReverseButton, HandBrakeButton, SteeringLeftButton,
        SteeringRightButton, WheelieButton;
    // Engine axis names ("Vertical", "Horizontal"); empty means no axis. Positive throttle is
    // accelerate, negative reverse; positive steer is right.
    std::string throttleAxis;
    std::string steerAxis;
    float axisThreshold = 0.5f;
};

struct BikeReferences {
    engine::Ref<engine::Transform> Rotator;                            // heading and pitch frame of the bike
    engine::Ref<engine::Transform> WheelieTransform;                   // pitched for wheelies
    engine::Ref<engine::Transform> LeanTransform;                      // rolled for leaning
    engine::Ref<engine::Transform> FrontWheelParent, RearWheelParent;  // wheel mounts: ray origins, spin axes
    engine::Ref<engine::Transform> FrontWheel, RearWheel;              // wheel meshes
    engine::Ref<engine::Transform> BikeSteering;                       // handlebar, yawed by steering
    engine::Ref<engine::Rigidbody> BikeRb;
    engine::Ref<engine::CapsuleCollider> collider;
    engine::Template skidmarksPrefab, tireSmokePrefab;
};

struct BikeGeometry {
    float FrontWheelRadius = 0.5f;
    float RearWheelRadius = 0.5f;
    float RearWheelWidth = 0.5f;  // also the width of the skid marks
    float FrontWheelAngle = 15;   // tilt of the suspension travel; lengthens the ray
    float RearWheelAngle = 0;
};

struct BikeSuspension {
    float SpringForce = 100;
    float DamperForce = 10;
    float groundStickFactor = 0.2f;
    float MaxCompression = 0.5f;
};

struct BikeSettings {
    float maxSpeed = 80;
    float reverseMaxSpeed = 3;
    float acceleration = 10;
    float reverseAcceleration = 5;
    float deceleration = 40;
    float handBrakeDeceleration = 10;
    float maxTurnAngle = 20;
    bool useLerpTurning = false;
    float turnLerpSpeed = 5;
    float steeringAnimationSpeed = 5;
    bool canSteerInAir = false;
    bool canLeanInAir = false;
    float turnSpeedInAir = 50;
    float maxLeanAngle = 40;
    float leaningAnimationSpeed = 5;
    float frictionCoefficient = 0.5f;
    float driftFrictionFactor = 0.5f;
    float driftTurnFactor = 2;
    float rollingResistance = 1;
    float gravity = 9.81f;
    float burnoutRotationSpeed = 10;
    float burnoutSmoothness = 1;
    float maxWheelieAngle = 30;
    float wheelieAnimationSpeed = 3;
    float alignRotatorSpeed_Ground = 10;
    float alignRotatorSpeed_Air = 5;
};

struct BikeCurves {
    engine::AnimationCurve AccelerationCurve{{0, 1}, {0.5f, 0.8f}, {1, 0.5f}};
    engine::AnimationCurve ReverseAccelerationCurve{{0, 1}, {1, 0.2f}};
    engine::AnimationCurve SteeringCurve{{0, 1}, {1, 0.3f}};
    engine::AnimationCurve FrictionCurve{{0, 1}, {0.1f, 0.5f}, {1, 0.1f}};
    engine::AnimationCurve LeanCurve{{0, 0.2f}, {1, 1}};
};

struct BikeAudio {
    engine::Ref<engine::AudioSource> engineSound;  // looping
    engine::Ref<engine::AudioSource> gearShiftSound;
    float minPitch = 0.5f;
    float maxPitch = 2;
    engine::Ref<engine::AudioSource> SkidSound;  // looping
};

struct BikeEvents {
    engine::Hook<> OnTakeOff;
    engine::Hook<> OnGrounded;
    engine::Hook<> OnGearChange;
};

}  // namespace Kestro
