/*
 * Turns the bike's speed, frame by frame, into noise gains and a field of view for the one active
 * virtual camera. EnsureArrays opens each path that needs the saved noise and target references,
 * so a camera switch or a target change may come before OnStart. Shake raises the gains of the
 * live camera only, while StopShaking clears them on all cameras, which is why switching and
 * retargeting both end with it.
 */
#include "game/bike/CameraController.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Mathf.h"
#include "game/bike/KestroBikeController.h"
#include "packages/vcam/PerlinNoise.h"
#include "packages/vcam/VirtualCamera.h"

namespace Kestro {

using engine::Mathf;

// With a threshold of 50 and a top speed of 150, a speed of 75 gives 25 / 100 = 0.25.
float CameraController::ShakeFactor(float v, float threshold, float maxSpeed) {
    if (maxSpeed == threshold) return 0;
    return Mathf::Clamp01((v - threshold) / (maxSpeed - threshold));
}

void CameraController::OnCreate() {
    transform()->SetParent(nullptr, true);
    smoothFOV_ = 60;
    std::string bike = bikeController ? bikeController->gameObject()->name() : std::string();
    if (bike.rfind("Kestro", 0) == 0) bike = bike.substr(6);
    gameObject()->SetName("CameraController_" + bike);
}

// Fills three lists parallel to cameras, once. Later calls return at the flag, so cameras must
// keep its size and order from then on.
void CameraController::EnsureArrays() {
    if (started_) return;
    started_ = true;
    const size_t n = cameras.size();
    cameraNoise_.assign(n, {});
    initialCameraFollowTargets_.assign(n, {});
    initialCameraLookAtTargets_.assign(n, {});
    for (size_t i = 0; i < n; ++i) {
        vcam::VirtualCamera* cam = cameras[i].get();
        if (!cam) continue;
        cam->gameObject()->SetActive(static_cast<int>(i) == currentCameraIndex);
        cameraNoise_[i] = cam->GetNoise();
        initialCameraFollowTargets_[i] = cam->Follow();
        initialCameraLookAtTargets_[i] = cam->LookAt();
    }
}

void CameraController::OnStart() {
    EnsureArrays();
}

void CameraController::OnUpdate() {
    FrameStep(engine::Time::deltaTime());
}

void CameraController::SwitchCamera() {
    EnsureArrays();
    if (cameras.empty()) return;
    const int n = static_cast<int>(cameras.size());
    if (currentCameraIndex >= 0 && currentCameraIndex < n)
        if (auto* cam = cameras[static_cast<size_t>(currentCameraIndex)].get()) cam->gameObject()->SetActive(false);
    // Wraps from either side: with 3 cameras, index 2 goes on to 0, and a stored -5 lands on 2.
    currentCameraIndex = ((currentCameraIndex + 1) % n + n) % n;
    if (auto* cam = cameras[static_cast<size_t>(currentCameraIndex)].get()) cam->gameObject()->SetActive(true);
    StopShaking();
}

void CameraController::FrameStep(float dt) {
    EnsureArrays();
    if (engine::Input::GetKeyDown(switchCameraKey)) SwitchCamera();
    KestroBikeController* bike = bikeController.get();
    const float v = bike ? bike->localBikeVelocity().Magnitude() : 0;
    const bool running = bike && bike->enabled() && bike->gameObject()->activeInHierarchy();
    // A disabled or inactive bike does not shake the view, whatever speed it last reported.
    if (v > speedThresholdForShake && running)
        Shake(v);
    else if (isShaking_)
        StopShaking();
    UpdateFOV(v, dt);
}

void CameraController::Shake(float v) {
    isShaking_ = true;
    if (currentCameraIndex < 0 || currentCameraIndex >= static_cast<int>(cameraNoise_.size())) return;
    vcam::PerlinNoise* noise = cameraNoise_[static_cast<size_t>(currentCameraIndex)].get();
    if (!noise) return;
    const float maxSpeed = bikeController ? bikeController->bikeSettings.maxSpeed : 0;
    const float t = ShakeFactor(v, speedThresholdForShake, maxSpeed);
    noise->amplitudeGain = shakeAmplitude * t;
    noise->frequencyGain = shakeFrequency * t;
}

void CameraController::StopShaking() {
    isShaking_ = false;
    for (auto& n : cameraNoise_)
        if (vcam::PerlinNoise* noise = n.get()) {
            noise->amplitudeGain = 0;
            noise->frequencyGain = 0;
        }
}

void CameraController::UpdateFOV(float v, float dt) {
    const float maxSpeed = bikeController ? bikeController->bikeSettings.maxSpeed : 0;
    const float t = maxSpeed == 0 ? 0 : Mathf::Clamp01(v / maxSpeed);
    const float goal = minFOV + (maxFOV - minFOV) * t;
    // One smoothed value serves all cameras, so a switch carries the current width over. With 60
    // to 80 degrees, half the top speed aims at 70; from 60, dt 0.02 and smoother 5, this frame
    // reaches 61.
    smoothFOV_ = Mathf::Lerp(smoothFOV_, goal, Mathf::Clamp01(dt * FOV_smoother));
    if (currentCameraIndex >= 0 && currentCameraIndex < static_cast<int>(cameras.size()))
        if (auto* cam = cameras[static_cast<size_t>(currentCameraIndex)].get()) cam->lens.fieldOfView = smoothFOV_;
}

void CameraController::SetCameratarget(engine::Transform* followTarget, engine::Transform* lookAtTarget) {
    // Must come before the loop: it saves the original targets that resetCameratarget puts back.
    EnsureArrays();
    for (auto& c : cameras)
        if (auto* cam = c.get()) {
            cam->SetFollow(followTarget);
            cam->SetLookAt(lookAtTarget);
        }
    StopShaking();
}

void CameraController::resetCameratarget() {
    EnsureArrays();
    for (size_t i = 0; i < cameras.size(); ++i)
        if (auto* cam = cameras[i].get()) {
            cam->SetFollow(initialCameraFollowTargets_[i].get());
            cam->SetLookAt(initialCameraLookAtTargets_[i].get());
        }
    StopShaking();
}

}  // namespace Kestro
