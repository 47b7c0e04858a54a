#pragma once
// A rigid body: makes its object (and the colliders under it) move under forces, gravity and
// contacts. Dynamic bodies write their pose back to the transform after every physics step;
// kinematic bodies follow their transform (or MovePosition) and push dynamic bodies aside.
#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"

namespace engine {

namespace detail {
struct BodyBackend;
struct WorldAccess;
}  // namespace detail

enum class ForceMode {
    Force,           // continuous, mass-dependent (N)
    Acceleration,    // continuous, mass-independent (m/s^2)
    Impulse,         // instant, mass-dependent (N s)
    VelocityChange,  // instant, mass-independent (m/s)
};

enum class RigidbodyInterpolation { None, Interpolate, Extrapolate };

enum class CollisionDetectionMode { Discrete, ContinuousDynamic };

// Bit field: freezes world-axis motion. Content uses 0, 10 (X|Z), 112 (all rotation), 122.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints bits) {
    return (static_cast<int>(set) & static_cast<int>(bits)) != 0;
}

class Rigidbody final : public Component {
public:
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float mass);  // > 0
    float drag() const { return drag_; }
    void SetDrag(float drag);  // linear damping per second, >= 0
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool on);
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool on);
    // Stored for the renderer; the simulation itself always runs at the fixed step.
    RigidbodyInterpolation interpolation() const { return interpolation_; }
    void SetInterpolation(RigidbodyInterpolation mode) { interpolation_ = mode; }
    CollisionDetectionMode collisionDetectionMode() const { return detection_; }
    void SetCollisionDetectionMode(CollisionDetectionMode mode);
    RigidbodyConstraints constraints() const { return constraints_; }
    void SetConstraints(RigidbodyConstraints c);

    // World-space velocities; angular velocity in radians per second. Frozen axes read zero.
    Vector3 velocity() const;
    void SetVelocity(Vector3 v);
    Vector3 angularVelocity() const;
    void SetAngularVelocity(Vector3 w);

    // Forces apply at the next physics step; impulses and velocity changes at once.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vector3 localForce, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(Vector3 localTorque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vector3 force, Vector3 worldPosition, ForceMode mode = ForceMode::Force);

    // Moves the body at the next physics step: kinematic bodies sweep there (pushing what is in
    // the way); dynamic bodies are placed there and keep their velocity.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);

    // Velocity of the body at a world point (linear plus angular part).
    Vector3 GetPointVelocity(Vector3 worldPoint) const;
    // Centre of mass relative to the body's transform; by default the volume-weighted centre of
    // its colliders. Setting it fixes it there until ResetCenterOfMass.
    Vector3 centerOfMass() const;
    void SetCenterOfMass(Vector3 local);
    void ResetCenterOfMass();
    Vector3 worldCenterOfMass() const;

    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct detail::WorldAccess;
    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;
    CollisionDetectionMode detection_ = CollisionDetectionMode::Discrete;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    bool customCenterOfMass_ = false;
    Vector3 centerOfMass_;
    Vector3 velocity_;  // kept while the body is not in the world
    Vector3 angularVelocity_;
    detail::BodyBackend* backend_ = nullptr;
};

}  // namespace engine
