#pragma once
// The bike's camera rig: a set of virtual cameras of which one is live (C cycles them), a field of
// view that widens with speed, a shake through the live camera's noise gains above a speed, and a
// hand-over of every camera's targets to the rider's ragdoll after a crash and back.
//
// On creation the rig leaves its parent (it lives at the scene root, so it does not lean or
// pitch with the bike) and is renamed "CameraController_" + the bike's name without a leading
// "Kestro".
#include <vector>

#include "engine/core/Component.h"
#include "engine/input/Input.h"

namespace vcam {
class PerlinNoise;
class VirtualCamera;
}  // namespace vcam

namespace Kestro {

class KestroBikeController;

class CameraController final : public engine::Component {
public:
    std::vector<engine::Ref<vcam::VirtualCamera>> cameras;
    engine::Ref<KestroBikeController> bikeController;
    float speedThresholdForShake = 50;
    float shakeAmplitude = 1.2f;
    float shakeFrequency = 2;
    engine::KeyCode switchCameraKey = engine::KeyCode::C;
    float minFOV = 60, maxFOV = 80;
    float FOV_smoother = 5;
    int currentCameraIndex = 0;

    bool isShaking() const { return isShaking_; }
    float smoothFOV() const { return smoothFOV_; }

    void SetCameratarget(engine::Transform* followTarget, engine::Transform* lookAtTarget);
    void resetCameratarget();
    void SwitchCamera();
    // The share of full shake at speed `v`: 0 up to the threshold, 1 at `maxSpeed` (0 when the
    // two are equal).
    static float ShakeFactor(float v, float threshold, float maxSpeed);
    // One frame's work with the frame time `dt` (the engine's update calls it).
    void FrameStep(float dt);

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    void EnsureArrays();
    void Shake(float v);
    void StopShaking();
    void UpdateFOV(float v, float dt);

    std::vector<engine::Ref<vcam::PerlinNoise>> cameraNoise_;
    std::vector<engine::Ref<engine::Transform>> initialCameraFollowTargets_, initialCameraLookAtTargets_;
    bool isShaking_ = false;
    float smoothFOV_ = 60;
    bool started_ = false;
};

}  // namespace Kestro
