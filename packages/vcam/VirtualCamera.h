#pragma once
// A virtual camera: a pose and a lens the brain on the main camera can render through. It does not
// draw by itself. While active it is a candidate for the picture; the one activated most recently
// is live. With a follow target it places itself at the target plus `followOffset` (in the
// target's heading frame); with a look-at target it turns toward it; without either, its own
// transform is the pose (a rig component on the same object may move it).
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"

namespace vcam {

class PerlinNoise;

struct LensSettings {
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
};

class VirtualCamera final : public engine::Component {
public:
    LensSettings lens;
    engine::Vector3 followOffset{0, 2.5f, -6};
    engine::Vector3 lookAtOffset{0, 1, 0};
    // Seconds the pose needs to close most (about 95 %) of a jump of its target; 0 = rigid.
    float positionDamping = 0;
    float rotationDamping = 0;
    // Seconds the brain blends from the previous live camera into this one; 0 = a cut.
    float blendTime = 0;

    engine::Transform* Follow() const { return follow_.get(); }
    void SetFollow(engine::Transform* t);
    engine::Transform* LookAt() const { return lookAt_.get(); }
    void SetLookAt(engine::Transform* t);

    // The noise component on this object, if any.
    PerlinNoise* GetNoise() const;

    // The pose the camera shows this frame, noise included; valid after UpdateState.
    engine::Vector3 statePosition() const { return position_; }
    engine::Quaternion stateRotation() const { return rotation_; }
    // Moves the pose toward the targets by `dt` seconds (0 = straight onto them).
    void UpdateState(float dt);
    // Places the pose on the targets at once, dropping the damping lag (after a teleport).
    void SnapToTargets();

    bool IsLive() const;
    // Order of the last activation; larger is more recent.
    uint64_t activationOrder() const { return activation_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    void Desired(engine::Vector3& position, engine::Quaternion& rotation) const;
    engine::Ref<engine::Transform> follow_;
    engine::Ref<engine::Transform> lookAt_;
    engine::Vector3 position_;
    engine::Quaternion rotation_;
    engine::Vector3 basePosition_;
    engine::Quaternion baseRotation_;
    bool hasState_ = false;
    uint64_t activation_ = 0;
};

}  // namespace vcam
