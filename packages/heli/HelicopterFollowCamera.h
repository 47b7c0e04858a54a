#pragma once
// The camera that flies with the helicopter: it follows a target transform's position and its
// horizontal heading smoothly, each with its own strength (the share of the gap closed per
// second, exponentially: a strength of 5 closes all but e^-5 of a gap in one second). Bank and
// pitch of the target are ignored so the horizon stays level; a fixed downward tilt keeps the
// helicopter in view from an anchor above and behind it.
//
// The game tells the camera whom to follow when a pilot is seated: while enabled the camera
// listens to the notification `targetNotification` points at (the game wires it once, at start;
// the package knows nothing of the game's vehicles) and takes the transform it carries.
#include "engine/core/Component.h"
#include "engine/core/Hook.h"

namespace heli {

class HelicopterFollowCamera final : public engine::Component {
public:
    using TargetNotification = engine::Hook<engine::Transform*>;
    static TargetNotification* targetNotification;

    // Editor data.
    engine::Ref<engine::Transform> target;
    float followPositionStrength = 5.0f;
    float followRotationStrength = 5.0f;
    float tiltAngle = 8.0f;  // degrees the view looks down

    void SetTarget(engine::Transform* newTarget) { target = newTarget; }
    // Puts the camera on the target at once (after a cut).
    void SnapToTarget();
    float heading() const { return yaw_; }  // degrees about the world's up axis
    bool listening() const { return subscription_.Active(); }

    void OnEnable() override;
    void OnDisable() override;
    void OnLateUpdate() override;

private:
    void Place();
    engine::Hook<engine::Transform*>::Subscription subscription_;
    float yaw_ = 0;
    bool placed_ = false;
};

}  // namespace heli
