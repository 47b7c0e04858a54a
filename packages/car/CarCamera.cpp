#include "packages/car/CarCamera.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Rigidbody.h"
#include "packages/car/CarController.h"

namespace car {
using engine::Mathf;
using engine::Vector3;

void CarCamera::SetTarget(CarController* target) {
    target_ = target;
    Snap();
}

void CarCamera::Snap() {
    if (!target_) return;
    yaw_ = target_->transform()->eulerAngles().y;
    Place(0);
}

void CarCamera::OnLateUpdate() {
    Place(engine::Time::deltaTime());
}

void CarCamera::Place(float dt) {
    if (!target_) return;
    engine::Transform* car = target_->transform();
    // Follow the heading, not the full rotation, so bumps and body roll do not shake the picture.
    float carYaw = car->eulerAngles().y;
    if (dt > 0) yaw_ = Mathf::LerpAngle(yaw_, carYaw, 1.0f - std::exp(-followSharpness * dt));
    engine::Quaternion heading = engine::Quaternion::Euler(0, yaw_, 0);
    Vector3 back = heading * Vector3::forward;
    float d = distance + speedPullBack * std::fabs(target_->speedKmh());
    Vector3 base = car->position();
    // An interpolated car is drawn between its last two physics steps, trailing the simulated one
    // by what the step accumulator has not yet spent; aim where it is drawn, or it judders.
    if (auto* rb = target_->rigidbody();
        rb && !rb->isKinematic() && rb->interpolation() != engine::RigidbodyInterpolation::None) {
        const engine::TimeState& time = engine::Engine::Current().time();
        float lag = Mathf::Clamp(time.fixedDeltaTime - static_cast<float>(time.accumulator), 0.0f, time.fixedDeltaTime);
        base = base - rb->velocity() * lag;
    }
    transform()->SetPosition(base + Vector3::up * height - back * d);
    transform()->LookAt(base + Vector3::up * lookHeight + back * lookAhead);
}

}  // namespace car
