/*
 * Turns the bike's speed, lean and ground contact into targets for the rider's rig, one frame at a
 * time. The bike's state is first stored in members, the band functions read it to pick a pose,
 * and the chosen marker is what a rig target eases toward. Storing must come before choosing, or
 * the bands would judge the previous frame's speed. Knee and stride offsets are added to rest
 * positions taken at set-up, so set-up must precede the first step.
 */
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

// The rest positions must be read before PoseStep moves the same transforms: a later call would
// record a displaced knee or foot and shift the offsets built on it.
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
    // The step is a share of the remaining gap: at the default speed 5, a 0.02 s frame covers a
    // tenth of it. The clamp makes a 0.5 s frame land on the marker instead of overshooting.
    const float k = Mathf::Clamp01(dt * transitionSpeed);
    target->SetPosition(Vector3::Lerp(target->position(), marker->TransformPoint(positionOffset), k));
    // The offset multiplies on the right, so it turns about the marker's own axes.
    target->SetRotation(
        Quaternion::Slerp(target->rotation(), marker->rotation() * Quaternion::Euler(rotationOffset), k));
}

bool BikerAnimationController::Reversing() const {
    return currentSpeed_ < -0.5f && !burnout_;
}

BikerAnimationController::Band BikerAnimationController::SpeedBand() const {
    // The higher threshold goes first, since a speed of 12 passes both defaults. With those
    // defaults -12 gives Reverse and -0.3 gives Idle.
    if (currentSpeed_ >= highSpeedThreshold) return Band::High;
    if (currentSpeed_ >= normalSpeedThreshold) return Band::Normal;
    if (Reversing() && useReverseLegAnimation) return Band::Reverse;
    return Band::Idle;
}

BikerAnimationController::Band BikerAnimationController::HipBand(bool grounded) const {
    return grounded ? SpeedBand() : Band::InAir;
}

BikerAnimationController::Band BikerAnimationController::SpineBand() const {
    return SpeedBand();
}

BikerAnimationController::Band BikerAnimationController::FeetBand(bool grounded) const {
    // Airborne is tested before reversing, so a bike that leaves the ground while rolling back
    // gets the in-motion feet.
    if (currentSpeed_ >= normalSpeedThreshold || !grounded) return Band::Normal;
    if (Reversing() && useReverseLegAnimation) return Band::Reverse;
    return Band::Idle;
}

bool BikerAnimationController::ReverseHands() const {
    // The leg-animation switch is not read here: with it off, the hands still go to their reverse
    // markers.
    return Reversing();
}

Transform* BikerAnimationController::HipMarker(Band b) const {
    switch (b) {
        case Band::High:
            return hipHighSpeedTarget.get();
        case Band::Normal:
            return hipNormalSpeedTarget.get();
        case Band::Reverse:
            return hipReverseTarget.get();
        case Band::InAir:
            return hipInAirTarget.get();
        case Band::Idle:
            break;
    }
    return hipIdleTarget.get();
}

Transform* BikerAnimationController::SpineMarker(Band b) const {
    switch (b) {
        case Band::High:
            return spineHighSpeedTarget.get();
        case Band::Normal:
            return spineNormalSpeedTarget.get();
        case Band::Reverse:
            return spineReverseTarget.get();
        case Band::InAir:
        case Band::Idle:
            break;
    }
    return spineIdleTarget.get();
}

void BikerAnimationController::PoseStep(float dt, float time) {
    KestroBikeController* bike = bikeController.get();
    if (!bike) return;
    if (!setUp_) SetUpPose();
    // 1. Signed speed and lean.
    const Vector3 local = bike->localBikeVelocity();
    // A magnitude has no direction, so local z supplies the sign: (3, 0, -4) becomes -5. Sideways
    // and vertical motion count too.
    SetMotion(local.Magnitude() * (local.z < 0 ? -1.0f : 1.0f), bike->isDoingBurnout());
    currentLeanAngle_ = bike->currentLeanAngle();
    // 2. Lean offsets.
    leanLerp_ = Mathf::Lerp(leanLerp_, bike->CurrentSteerInput() != 0 ? 1.0f : 0.0f, Mathf::Clamp01(dt * leanSpeed));
    const float maxLean = bike->bikeSettings.maxLeanAngle;
    const float r = maxLean != 0 ? currentLeanAngle_ / maxLean : 0;
    const float hipX = -r * maxHipPosOffset;
    // With a lean of 20 out of 40 degrees, r is 0.5 and the default offset moves the hips -0.1
    // sideways and 0.05 down. The absolute value lowers them for either side.
    leanPosOffsetForHip_ = {hipX, -std::fabs(0.5f * hipX), 0};
    leanRotOffsetForHip_ = {0, 0, r * maxHipRotOffset * leanLerp_};
    leanRotOffsetForSpine_ = {0, 0, r * maxSpineRotOffset};

    const bool grounded = bike->bikeIsGrounded;
    // 3. Hip.
    Transition(hipTarget_rig.get(), HipMarker(HipBand(grounded)), leanPosOffsetForHip_, leanRotOffsetForHip_, dt);
    // 4. Spine, by speed whether grounded or not.
    Transform* spineMarker = SpineMarker(SpineBand());
    Transition(spineRootTarget_rig.get(), spineMarker, Vector3::zero, leanRotOffsetForSpine_, dt);
    const Vector3 tip{spineTipOffset + leanRotOffsetForSpine_.x, leanRotOffsetForSpine_.y, leanRotOffsetForSpine_.z};
    Transition(spineTipTarget_rig.get(), spineMarker, Vector3::zero, tip, dt);
    // 5. Feet (right first).
    Transform *rightFoot = rightlegIdleTarget.get(), *leftFoot = leftlegIdleTarget.get();
    const Band feet = FeetBand(grounded);
    if (feet == Band::Normal) {
        rightFoot = rightlegInMotionTarget.get();
        leftFoot = leftlegInMotionTarget.get();
    } else if (feet == Band::Reverse) {
        rightFoot = rightlegReverseTarget.get();
        leftFoot = leftlegReverseTarget.get();
    }
    Transition(rightLegTarget_rig.get(), rightFoot, Vector3::zero, Vector3::zero, dt);
    Transition(leftLegTarget_rig.get(), leftFoot, Vector3::zero, Vector3::zero, dt);
    // 6. Hands, at once.
    const bool reverseHands = ReverseHands();
    Transform* lh = reverseHands ? leftHandReverseTarget.get() : leftHandTarget.get();
    Transform* rh = reverseHands ? rightHandReverseTarget.get() : rightHandTarget.get();
    // The hands copy the marker without easing, which would let them trail behind a moving bike.
    if (leftHandTarget_rig && lh) leftHandTarget_rig->SetPositionAndRotation(lh->position(), lh->rotation());
    if (rightHandTarget_rig && rh) rightHandTarget_rig->SetPositionAndRotation(rh->position(), rh->rotation());
    // 7. Knees open with lean either way.
    const float ar = std::fabs(r);
    // Up to full lean the spread grows with the square: an ar of 0.5 gives 0.05 from the default
    // 0.2. Beyond it growth is linear, so 1.5 gives 0.3.
    const float spread = maxKneeOffset * ar * std::min(ar, 1.0f);
    const float kk = Mathf::Clamp01(dt * leanSpeed);
    if (Transform* h = leftLegHint_rig.get())
        h->SetLocalPosition(Vector3::Lerp(h->localPosition(), leftLegHint_InitalPos_ - Vector3{spread, 0, 0}, kk));
    if (Transform* h = rightLegHint_rig.get())
        h->SetLocalPosition(Vector3::Lerp(h->localPosition(), rightLegHint_InitalPos_ + Vector3{spread, 0, 0}, kk));
    // 8. The reverse stride runs all the time, so a rider who starts rolling back is mid-step.
    const float phase = time * reverseStepSpeed;
    // The clamp lifts the foot for only half the cycle, while z runs from plus to minus the step
    // distance; it comes back at rest height.
    auto stride = [this](float ph) {
        return Vector3{0, reverseStepHeight * Mathf::Clamp01(std::sin(ph)), reverseStepDistance * std::cos(ph)};
    };
    // These markers move after the feet were eased, so the feet chase the new positions next
    // frame. The half-cycle shift lifts one foot while the other is down.
    if (leftlegReverseTarget) leftlegReverseTarget->SetLocalPosition(leftlegReverseTargetInitialPos_ + stride(phase));
    if (rightlegReverseTarget)
        rightlegReverseTarget->SetLocalPosition(rightlegReverseTargetInitialPos_ + stride(phase + Mathf::PI));
}

}  // namespace Kestro
