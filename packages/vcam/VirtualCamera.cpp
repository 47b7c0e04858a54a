/*
 * Works out a virtual camera's pose in two layers: a base pose that eases toward the follow and
 * look-at targets, and a shown pose that adds noise to it. Enabling registers the camera with
 * VcamSystem, whose activation order decides which one is live. UpdateState takes the wanted pose
 * from Desired, damps the base and then derives the shown pose, so the shake is not fed back into
 * the next frame's easing.
 */
#include "packages/vcam/VirtualCamera.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/math/Mathf.h"
#include "packages/vcam/CameraBrain.h"
#include "packages/vcam/PerlinNoise.h"
#include "packages/vcam/VcamSystem.h"

namespace vcam {
using engine::Quaternion;
using engine::Vector3;

void VirtualCamera::SetFollow(engine::Transform* t) {
    follow_ = t;
}
void VirtualCamera::SetLookAt(engine::Transform* t) {
    lookAt_ = t;
}

PerlinNoise* VirtualCamera::GetNoise() const {
    return GetComponent<PerlinNoise>();
}

bool VirtualCamera::IsLive() const {
    return LiveVirtualCamera() == this;
}

void VirtualCamera::OnEnable() {
    activation_ = VcamSystem::Get().Activate(this);
    // Start from where the object stands, so a camera handed a pose before activation eases
    // from there toward its targets.
    hasState_ = false;
}

void VirtualCamera::OnDisable() {
    // Find rather than Get: without an engine or a system there is nothing to leave, and Get would
    // add a system just for this.
    if (auto* s = VcamSystem::Find()) s->Deactivate(this);
}

void VirtualCamera::Desired(Vector3& position, Quaternion& rotation) const {
    position = transform()->position();
    rotation = transform()->rotation();
    if (follow_) {
        // Only the target's yaw turns the offset, so a target that pitches or rolls does not swing
        // the camera around it.
        Quaternion heading = Quaternion::Euler(0, follow_->eulerAngles().y, 0);
        position = follow_->position() + heading * followOffset;
        rotation = heading;
    }
    if (lookAt_) {
        Vector3 dir = lookAt_->position() + lookAtOffset - position;
        // A target on top of the camera gives no direction, so the rotation chosen above stays.
        // The limit is on the squared length: 1e-6 means a distance of 0.001.
        if (dir.SqrMagnitude() > 1e-6f) rotation = Quaternion::LookRotation(dir);
    }
}

void VirtualCamera::SnapToTargets() {
    Desired(basePosition_, baseRotation_);
    hasState_ = true;
    // hasState_ must be set before this, or UpdateState would restart from the transform. With dt
    // 0 a damped base stays where it was just placed and the noise does not advance.
    UpdateState(0);
}

void VirtualCamera::UpdateState(float dt) {
    Vector3 wantPos;
    Quaternion wantRot;
    Desired(wantPos, wantRot);
    if (!hasState_) {
        basePosition_ = transform()->position();
        baseRotation_ = transform()->rotation();
        if (positionDamping <= 0) basePosition_ = wantPos;
        if (rotationDamping <= 0) baseRotation_ = wantRot;
        hasState_ = true;
    }
    // Exponential approach: about 95 % of the way in `damping` seconds, whatever the frame rate.
    auto follow = [dt](float damping) { return damping <= 0 ? 1.0f : 1.0f - std::exp(-3.0f * dt / damping); };
    // With damping 0.5, one step of 0.5 s covers 1 - e^-3, about 0.95 of the gap; two steps of
    // 0.25 s each leave 0.223 of it, and 0.223 squared is again about 0.05.
    basePosition_ = Vector3::Lerp(basePosition_, wantPos, follow(positionDamping));
    baseRotation_ = Quaternion::Slerp(baseRotation_, wantRot, follow(rotationDamping));
    // Without a target the transform is the input, and writing the damped pose back would drag
    // against whatever moves it.
    if (follow_ || lookAt_) transform()->SetPositionAndRotation(basePosition_, baseRotation_);

    position_ = basePosition_;
    rotation_ = baseRotation_;
    if (PerlinNoise* noise = GetNoise(); noise && noise->enabled()) {
        noise->Advance(dt);
        Vector3 offset, euler;
        noise->Sample(offset, euler);
        // The offset is turned into the camera's own axes, and the noise angles multiply on the
        // right for the same reason.
        position_ = basePosition_ + baseRotation_ * offset;
        rotation_ = baseRotation_ * Quaternion::Euler(euler);
    }
}

}  // namespace vcam
