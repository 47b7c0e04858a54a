/*
 * Copies the live virtual camera's pose and lens to an output camera. An enabled brain is
 * registered with the system, and each update compares the system's live camera with the one last
 * shown. A change starts a blend from a frozen copy of the current picture towards the new
 * camera's moving pose.
 */
#include "packages/vcam/CameraBrain.h"

#include "engine/core/SceneObject.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "packages/vcam/VcamSystem.h"
#include "packages/vcam/VirtualCamera.h"

namespace vcam {
using engine::Mathf;

VirtualCamera* LiveVirtualCamera() {
    auto* s = VcamSystem::Find();
    return s ? s->Live() : nullptr;
}

VirtualCamera* CameraBrain::ActiveVirtualCamera() const {
    return live_.get();
}

float CameraBrain::blendProgress() const {
    if (!IsBlending()) return 1;
    return Mathf::Clamp01(blendElapsed_ / blendDuration_);
}

void CameraBrain::OnEnable() {
    VcamSystem::Get().AddBrain(this);
}

void CameraBrain::OnDisable() {
    if (auto* s = VcamSystem::Find()) s->RemoveBrain(this);
}

void CameraBrain::UpdateBrain(float dt) {
    engine::Camera* cam = outputCamera ? outputCamera.get() : GetComponent<engine::Camera>();
    engine::Transform* out = cam ? cam->transform() : transform();
    VirtualCamera* live = LiveVirtualCamera();
    if (live != live_.get()) {
        // A blendTime of zero or less selects the default, not a cut.
        float blend = live && live->blendTime > 0 ? live->blendTime : defaultBlendTime;
        // Until a first pose has been written there is no picture to blend from, so the first live
        // camera cuts in.
        if (live && hasPose_ && blend > 0) {
            // Blend from wherever the picture is now (also mid-way through another blend).
            fromPosition_ = out->position();
            fromRotation_ = out->rotation();
            fromFov_ = cam ? cam->fieldOfView : 60.0f;
            blendDuration_ = blend;
            blendElapsed_ = 0;
        } else {
            blendDuration_ = 0;
        }
        live_ = live;
    }
    if (!live) return;  // nothing live: the picture stays where it is
    live->UpdateState(dt);
    engine::Vector3 pos = live->statePosition();
    engine::Quaternion rot = live->stateRotation();
    float fov = live->lens.fieldOfView;
    if (IsBlending()) {
        blendElapsed_ += dt;
        // At 0.5 s of a 2 s blend the ratio 0.25 eases to about 0.16, so motion starts and ends
        // gently.
        float t = Mathf::SmoothStep(0, 1, Mathf::Clamp01(blendElapsed_ / blendDuration_));
        pos = engine::Vector3::Lerp(fromPosition_, pos, t);
        rot = engine::Quaternion::Slerp(fromRotation_, rot, t);
        fov = Mathf::Lerp(fromFov_, fov, t);
    }
    out->SetPositionAndRotation(pos, rot);
    if (cam) {
        cam->fieldOfView = fov;
        // The clip planes are not blended; they switch as soon as the new camera is live.
        cam->nearClipPlane = live->lens.nearClipPlane;
        cam->farClipPlane = live->lens.farClipPlane;
    }
    hasPose_ = true;
}

}  // namespace vcam
