#include "game/bike/BikerAnimationController.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "game/bike/KestroBikeController.h"

namespace Kestro {

using engine::Mathf;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

void BikerAnimationController::SetUpPose() {
    setUp_ = true;
    if (leftLegHint_rig) leftLegHint_InitalPos_ = leftLegHint_rig->localPosition();
    if (rightLegHint_rig) rightLegHint_InitalPos_ = rightLegHint_rig->localPosition();
    if (leftlegReverseTarget) leftlegReverseTargetInitialPos_ = leftlegReverseTarget->localPosition();
    if (rightlegReverseTarget) rightlegReverseTargetInitialPos_ = rightlegReverseTarget->localPosition();
    if (hipTarget_rig && hipIdleTarget)
        hipTarget_rig->SetLocalPositionAndRotation(hipIdleTarget->localPosition(), hipIdleTarget->localRotation());
    if (spineIdleTarget) {
        if (spineRootTarget_rig) spineRootTarget_rig->SetLocalRotation(spineIdleTarget->localRotation());
        if (spineTipTarget_rig) spineTipTarget_rig->SetLocalRotation(spineIdleTarget->localRotation());
    }
    if (leftLegTarget_rig && leftlegIdleTarget) leftLegTarget_rig->SetLocalPosition(leftlegIdleTarget->localPosition());
    if (rightLegTarget_rig && rightlegIdleTarget)
        rightLegTarget_rig->SetLocalPosition(rightlegIdleTarget->localPosition());
}

void BikerAnimationController::OnStart() {
    if (!setUp_) SetUpPose();
}

void BikerAnimationController::OnUpdate() {
    PoseStep(engine::Time::deltaTime(), engine::Time::time());
}

void BikerAnimationController::Transition(Transform* target, Transform* marker, Vector3 positionOffset,
                                          Vector3 rotationOffset, float dt) const {
    if (!target || !marker) return;
    const float k = Mathf::Clamp01(dt * transitionSpeed);
    target->SetPosition(Vector3::Lerp(target->position(), marker->TransformPoint(positionOffset), k));
    target->SetRotation(Quaternion::Slerp(target->rotation(), marker->rotation() * Quaternion::Euler(rotationOffset), k));
}

bool BikerAnimationController::Reversing() const {
    const bool burnout = bikeController && bikeController->isDoingBurnout();
    return currentSpeed_ < -0.5f && !burnout;
}

void BikerAnimationController::PoseStep(float dt, float time) {
    KestroBikeController* bike = bikeController.get();
    if (!bike) return;
    if (!setUp_) SetUpPose();
    // 1. Signed speed and lean.
    const Vector3 local = bike->localBikeVelocity();
    currentSpeed_ = local.Magnitude() * (local.z < 0 ? -1.0f : 1.0f);
    currentLeanAngle_ = bike->currentLeanAngle();
    // 2. Lean offsets.
    leanLerp_ = Mathf::Lerp(leanLerp_, bike->CurrentSteerInput() != 0 ? 1.0f : 0.0f, Mathf::Clamp01(dt * leanSpeed));
    const float maxLean = bike->bikeSettings.maxLeanAngle;
    const float r = maxLean != 0 ? currentLeanAngle_ / maxLean : 0;
    const float hipX = -r * maxHipPosOffset;
    leanPosOffsetForHip_ = {hipX, -std::fabs(0.5f * hipX), 0};
    leanRotOffsetForHip_ = {0, 0, r * maxHipRotOffset * leanLerp_};
    leanRotOffsetForSpine_ = {0, 0, r * maxSpineRotOffset};

    const bool grounded = bike->bikeIsGrounded;
    const bool walkBack = Reversing() && useReverseLegAnimation;
    // 3. Hip.
    Transform* hipMarker = hipIdleTarget.get();
    if (!grounded)
        hipMarker = hipInAirTarget.get();
    else if (currentSpeed_ >= highSpeedThreshold)
        hipMarker = hipHighSpeedTarget.get();
    else if (currentSpeed_ >= normalSpeedThreshold)
        hipMarker = hipNormalSpeedTarget.get();
    else if (walkBack)
        hipMarker = hipReverseTarget.get();
    Transition(hipTarget_rig.get(), hipMarker, leanPosOffsetForHip_, leanRotOffsetForHip_, dt);
    // 4. Spine, by speed whether grounded or not.
    Transform* spineMarker = spineIdleTarget.get();
    if (currentSpeed_ >= highSpeedThreshold)
        spineMarker = spineHighSpeedTarget.get();
    else if (currentSpeed_ >= normalSpeedThreshold)
        spineMarker = spineNormalSpeedTarget.get();
    else if (walkBack)
        spineMarker = spineReverseTarget.get();
    Transition(spineRootTarget_rig.get(), spineMarker, Vector3::zero, leanRotOffsetForSpine_, dt);
    const Vector3 tip{spineTipOffset + leanRotOffsetForSpine_.x, leanRotOffsetForSpine_.y, leanRotOffsetForSpine_.z};
    Transition(spineTipTarget_rig.get(), spineMarker, Vector3::zero, tip, dt);
    // 5. Feet (right first).
    Transform *rightFoot = rightlegIdleTarget.get(), *leftFoot = leftlegIdleTarget.get();
    if (currentSpeed_ >= normalSpeedThreshold || !grounded) {
        rightFoot = rightlegInMotionTarget.get();
        leftFoot = leftlegInMotionTarget.get();
    } else if (walkBack) {
        rightFoot = rightlegReverseTarget.get();
        leftFoot = leftlegReverseTarget.get();
    }
    Transition(rightLegTarget_rig.get(), rightFoot, Vector3::zero, Vector3::zero, dt);
    Transition(leftLegTarget_rig.get(), leftFoot, Vector3::zero, Vector3::zero, dt);
    // 6. Hands, at once.
    const bool reverseHands = Reversing();
    Transform* lh = reverseHands ? leftHandReverseTarget.get() : leftHandTarget.get();
    Transform* rh = reverseHands ? rightHandReverseTarget.get() : rightHandTarget.get();
    if (leftHandTarget_rig && lh) leftHandTarget_rig->SetPositionAndRotation(lh->position(), lh->rotation());
    if (rightHandTarget_rig && rh) rightHandTarget_rig->SetPositionAndRotation(rh->position(), rh->rotation());
    // 7. Knees open with lean either way.
    const float ar = std::fabs(r);
    const float spread = maxKneeOffset * ar * std::min(ar, 1.0f);
    const float kk = Mathf::Clamp01(dt * leanSpeed);
    if (Transform* h = leftLegHint_rig.get())
        h->SetLocalPosition(Vector3::Lerp(h->localPosition(), leftLegHint_InitalPos_ - Vector3{spread, 0, 0}, kk));
    if (Transform* h = rightLegHint_rig.get())
        h->SetLocalPosition(Vector3::Lerp(h->localPosition(), rightLegHint_InitalPos_ + Vector3{spread, 0, 0}, kk));
    // 8. The reverse stride runs all the time, so a rider who starts rolling back is mid-step.
    const float phase = time * reverseStepSpeed;
    auto stride = [this](float ph) {
        return Vector3{0, reverseStepHeight * Mathf::Clamp01(std::sin(ph)), reverseStepDistance * std::cos(ph)};
    };
    if (leftlegReverseTarget) leftlegReverseTarget->SetLocalPosition(leftlegReverseTargetInitialPos_ + stride(phase));
    if (rightlegReverseTarget)
        rightlegReverseTarget->SetLocalPosition(rightlegReverseTargetInitialPos_ + stride(phase + Mathf::PI));
}

}  // namespace Kestro
