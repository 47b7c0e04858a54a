#pragma once
// Ray-cast wheels for a rigid body on the same object: each wheel casts a ray down from its mount
// point, pushes the body up with a spring and damper, and drives, brakes and steers through tyre
// friction at the contact. The car package builds its cars on this.
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"

namespace engine {

namespace detail {
struct VehicleBackend;
struct WorldAccess;
}  // namespace detail

struct VehicleWheel {
    // Set-up (editor data).
    Vector3 mountPoint;               // top of the suspension, in the body's local frame
    float radius = 0.35f;             // m
    float suspensionDistance = 0.3f;  // longest extension below the mount point, m
    float spring = 35000.0f;          // N/m
    float damper = 4500.0f;           // N s/m
    float friction = 1.5f;            // tyre grip (ratio of load the tyre can push sideways)
    float rollInfluence = 0.1f;       // 1 = side forces act at the contact, 0 = at the centre of mass
    // Driving input, read at every physics step.
    float motorTorque = 0;  // N m, positive drives forward
    float brakeTorque = 0;  // N m, >= 0; while braking the motor torque is not applied
    float steerAngle = 0;   // degrees about the body's up axis, positive turns right
    // State after the last physics step.
    bool isGrounded = false;
    float rpm = 0;
};

struct WheelHit {
    Vector3 point;
    Vector3 normal;
    float force = 0;  // suspension force, N
    float slip = 0;   // 0 = rolling with grip, 1 = sliding
};

class RaycastVehicle final : public Component {
public:
    ~RaycastVehicle() override;
    int AddWheel(const VehicleWheel& wheel);  // returns the wheel's index
    int wheelCount() const { return static_cast<int>(wheels_.size()); }
    VehicleWheel& wheel(int index) { return wheels_[static_cast<size_t>(index)]; }
    const VehicleWheel& wheel(int index) const { return wheels_[static_cast<size_t>(index)]; }
    // Wheel centre and orientation (steer, then spin) in world space, for the wheel's mesh.
    void GetWorldPose(int index, Vector3& position, Quaternion& rotation) const;
    bool GetGroundHit(int index, WheelHit& hit) const;
    // Speed along the body's forward axis, m/s (negative when reversing).
    float forwardSpeed() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct detail::WorldAccess;
    std::vector<VehicleWheel> wheels_;
    detail::VehicleBackend* backend_ = nullptr;
};

}  // namespace engine
