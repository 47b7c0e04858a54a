/*
 * Places the camera behind a target after the frame's updates and blends distance, heights and
 * field of view between named states. SwitchState() records where a blend starts and ends; Place()
 * advances it, eases the heading and writes pose and lens. Without a target Place() does nothing,
 * so a pending blend waits.
 */
#include "packages/character/ThirdPersonCamera.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "packages/vcam/VirtualCamera.h"

namespace character {
using engine::Mathf;
using engine::Vector3;

void ThirdPersonCamera::OnCreate() {
    now_ = from_ = to_ = states[current_];
    if (target_) yaw_ = target_->eulerAngles().y;
}

void ThirdPersonCamera::SetTarget(engine::Transform* target) {
    target_ = target;
    if (target) {
        yaw_ = target->eulerAngles().y;
        // A zero time step keeps the yaw just set, so the camera lands behind the new target at
        // once.
        Place(0);
    }
}

bool ThirdPersonCamera::SwitchState(const std::string& name, bool smooth) {
    auto it = states.find(name);
    if (it == states.end()) {
        engine::Log::Warning("Camera state " + name + " does not exist");
        return false;
    }
    // Starts from the values in use now, so a switch in the middle of another blend doesn't jump.
    from_ = now_;
    to_ = it->second;
    current_ = name;
    blend_ = smooth && switchTime > 0 ? 0.0f : 1.0f;
    if (blend_ >= 1) now_ = to_;
    return true;
}

void ThirdPersonCamera::OnLateUpdate() { Place(engine::Time::deltaTime()); }

void ThirdPersonCamera::Place(float dt) {
    if (!target_) return;
    if (blend_ < 1) {
        blend_ = Mathf::Clamp01(blend_ + (switchTime > 0 ? dt / switchTime : 1.0f));
        float s = Mathf::SmoothStep(0, 1, blend_);
        now_.distance = Mathf::Lerp(from_.distance, to_.distance, s);
        now_.height = Mathf::Lerp(from_.height, to_.height, s);
        now_.lookHeight = Mathf::Lerp(from_.lookHeight, to_.lookHeight, s);
        now_.fieldOfView = Mathf::Lerp(from_.fieldOfView, to_.fieldOfView, s);
    }
    float targetYaw = target_->eulerAngles().y;
    // Exponential catch-up is independent of frame rate: at sharpness 8, 0.1 s closes about 55% of
    // the gap to a steady heading.
    yaw_ = Mathf::LerpAngle(yaw_, targetYaw, 1.0f - std::exp(-followSharpness * dt));
    engine::Quaternion heading = engine::Quaternion::Euler(0, yaw_, 0);
    Vector3 base = target_->position();
    Vector3 eye = base + Vector3::up * now_.height - heading * Vector3::forward * now_.distance;
    // In "FPS" the eye and the plain look point coincide, leaving LookAt() no direction, so below
    // 0.5 the look point moves 5 units ahead.
    Vector3 look = base + Vector3::up * now_.lookHeight + heading * Vector3::forward * (now_.distance < 0.5f ? 5.0f : 0.0f);
    transform()->SetPosition(eye);
    transform()->LookAt(look);
    if (auto* cam = GetComponent<engine::Camera>()) cam->fieldOfView = now_.fieldOfView;
    // As a rig of the main camera's brain the lens is the virtual camera's.
    if (auto* rig = GetComponent<vcam::VirtualCamera>()) rig->lens.fieldOfView = now_.fieldOfView;
}

}  // namespace character
