#pragma once
// Poses the rider on a bike procedurally: every frame it moves the rig targets (hip, spine, feet,
// knees, hands) toward pose markers on the bike chosen by speed, lean and reverse, and the rider's
// rigging constraints pull the skeleton onto those targets. Faster means a lower, tucked body;
// leaning shifts the hips and rolls hips and spine into the turn and opens both knees; in the air
// the hips lift and the feet go to the pegs; rolling backwards the rider walks the bike with his
// feet.
#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"

namespace Kestro {

class KestroBikeController;

class BikerAnimationController final : public engine::Component {
public:
    // Which pose a speed asks for (the markers of one band are chosen together).
    enum class Band { Idle, Normal, High, Reverse, InAir };
    // Hip and spine: fast, riding, walking the bike backwards or idle; the hip alone goes to its
    // in-air pose when airborne.
    Band HipBand(bool grounded) const;
    Band SpineBand() const;
    // Feet: on the pegs when moving or airborne, walking backwards, or idle (a foot down).
    Band FeetBand(bool grounded) const;
    // Hands: on the reverse markers while rolling backwards without a burnout.
    bool ReverseHands() const;
    // The signed speed and burnout flag the bands read (PoseStep sets them from the bike).
    void SetMotion(float signedSpeed, bool burnout) {
        currentSpeed_ = signedSpeed;
        burnout_ = burnout;
    }

    engine::Ref<KestroBikeController> bikeController;
    float maxHipPosOffset = 0.2f;
    float maxHipRotOffset = 20;
    float maxSpineRotOffset = 10;
    float maxKneeOffset = 0.2f;
    float spineTipOffset = 10;
    float normalSpeedThreshold = 1;
    float highSpeedThreshold = 10;
    float leanSpeed = 20;
    float transitionSpeed = 5;
    bool useReverseLegAnimation = true;
    float reverseStepHeight = 0.25f;
    float reverseStepDistance = 0.5f;
    float reverseStepSpeed = 5;

    // Rig targets (moved here; the constraints read them).
    engine::Ref<engine::Transform> hipTarget_rig, spineRootTarget_rig, spineTipTarget_rig, rightLegTarget_rig,
        rightLegHint_rig, leftLegTarget_rig, leftLegHint_rig, rightHandTarget_rig, leftHandTarget_rig,
        headLookAtTarget_rig;
    // Pose markers on the bike.
    engine::Ref<engine::Transform> hipIdleTarget, hipNormalSpeedTarget, hipHighSpeedTarget, hipInAirTarget,
        hipReverseTarget, spineIdleTarget, spineNormalSpeedTarget, spineHighSpeedTarget, spineReverseTarget,
        leftlegIdleTarget, leftlegInMotionTarget, leftlegReverseTarget, rightlegIdleTarget, rightlegInMotionTarget,
        rightlegReverseTarget, leftHandTarget, rightHandTarget, leftHandReverseTarget, rightHandReverseTarget;

    float currentSpeed() const { return currentSpeed_; }
    float currentLeanAngle() const { return currentLeanAngle_; }
    float leanLerp() const { return leanLerp_; }

    // Places the rig on the idle markers and remembers the rest positions (before the first frame).
    void SetUpPose();
    // One frame of the pose with frame time `dt` at game time `time`.
    void PoseStep(float dt, float time);
    // Moves `target` toward `marker` (position offset in the marker's space, rotation offset in
    // degrees composed z, x, y) by the transition rate.
    void Transition(engine::Transform* target, engine::Transform* marker, engine::Vector3 positionOffset,
                    engine::Vector3 rotationOffset, float dt) const;

    void OnStart() override;
    void OnUpdate() override;

private:
    bool Reversing() const;
    Band SpeedBand() const;
    engine::Transform* HipMarker(Band b) const;
    engine::Transform* SpineMarker(Band b) const;
    bool burnout_ = false;
    float currentSpeed_ = 0;
    float currentLeanAngle_ = 0;
    engine::Vector3 leanPosOffsetForHip_, leanRotOffsetForHip_, leanRotOffsetForSpine_;
    engine::Vector3 leftLegHint_InitalPos_, rightLegHint_InitalPos_;
    engine::Vector3 leftlegReverseTargetInitialPos_, rightlegReverseTargetInitialPos_;
    float leanLerp_ = 0;
    bool setUp_ = false;
};

}  // namespace Kestro
