#pragma once
// The brain on the main camera: every frame, after all late callbacks, it puts its camera at the
// live virtual camera's pose and lens. The live camera is the active virtual camera activated most
// recently; when it goes, the previous still-active one takes over. Switching cuts unless the new
// camera (or the brain's default) has a blend time. With no live camera the main camera stays
// where it is, so the picture and the listener on it never stop.
#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"

namespace engine {
class Camera;
}

namespace vcam {

class VirtualCamera;

class CameraBrain final : public engine::Component {
public:
    // Blend used when the new live camera sets none; 0 = cut.
    float defaultBlendTime = 0;
    // The camera driven; empty = the Camera on this object.
    engine::Ref<engine::Camera> outputCamera;

    VirtualCamera* ActiveVirtualCamera() const;
    bool IsBlending() const { return blendDuration_ > 0 && blendElapsed_ < blendDuration_; }
    // 0..1 share of the new camera in the current blend (1 when not blending).
    float blendProgress() const;

    // Runs the brain now with `dt` (the engine calls it once per frame after the late callbacks).
    void UpdateBrain(float dt);

    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Ref<VirtualCamera> live_;
    engine::Vector3 fromPosition_;
    engine::Quaternion fromRotation_;
    float fromFov_ = 60;
    float blendDuration_ = 0;
    float blendElapsed_ = 0;
    bool hasPose_ = false;
};

// The active virtual camera activated most recently, or null.
VirtualCamera* LiveVirtualCamera();

}  // namespace vcam
