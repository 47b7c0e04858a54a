/*
 * Eases the camera's position and heading toward a target in each late update. OnLateUpdate and
 * SnapToTarget both update yaw_ and finish in Place, which rebuilds the whole rotation from it.
 * placed_ records that yaw_ has a starting value, so a snap before the first update is not
 * overwritten by the camera's own heading.
 */
#include "packages/heli/HelicopterFollowCamera.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"

namespace heli {
using engine::Mathf;
using engine::Vector3;

HelicopterFollowCamera::TargetNotification* HelicopterFollowCamera::targetNotification = nullptr;

namespace {
// Heading of a transform's forward on the ground plane; `fallback` when it points straight up or down.
float HeadingOf(const engine::Transform& t, float fallback) {
    const Vector3 f = t.forward();
    if (f.x * f.x + f.z * f.z < 1e-8f) return fallback;
    return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
}
}  // namespace

void HelicopterFollowCamera::OnEnable() {
    // The pointer is read only here, so a hook wired later is not heard until the next enable.
    if (targetNotification)
        subscription_ = targetNotification->Subscribe([this](engine::Transform* t) { SetTarget(t); });
}

void HelicopterFollowCamera::OnDisable() {
    subscription_.Reset();
}

void HelicopterFollowCamera::SnapToTarget() {
    if (!target) return;
    transform()->SetPosition(target->position());
    yaw_ = HeadingOf(*target, yaw_);
    placed_ = true;
    Place();
}

void HelicopterFollowCamera::OnLateUpdate() {
    if (!target) return;
    if (!placed_) {
        // Start from where the camera stands and the way it faces.
        yaw_ = HeadingOf(*transform(), 0.0f);
        placed_ = true;
    }
    const float dt = engine::Time::deltaTime();
    // The exponential keeps the easing independent of frame rate: at strength 5, a step of 0.02 s
    // closes about 0.095 of the gap, and two such steps leave the same gap as one of 0.04 s.
    const float moveShare = 1.0f - std::exp(-followPositionStrength * dt);
    const float turnShare = 1.0f - std::exp(-followRotationStrength * dt);
    transform()->SetPosition(Vector3::LerpUnclamped(transform()->position(), target->position(), moveShare));
    // DeltaAngle takes the short way round: from 170 to -170 is +20, so a share of 0.5 gives 180,
    // which the next line wraps to -180.
    yaw_ = yaw_ + Mathf::DeltaAngle(yaw_, HeadingOf(*target, yaw_)) * turnShare;
    yaw_ = Mathf::Repeat(yaw_ + 180.0f, 360.0f) - 180.0f;
    Place();
}

void HelicopterFollowCamera::Place() {
    transform()->SetRotation(engine::Quaternion::Euler(tiltAngle, yaw_, 0));
}

}  // namespace heli
