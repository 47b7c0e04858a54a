// The rider's procedural pose: which markers a speed, lean and reverse ask for, how the rig
// targets move toward them, and the rider of a ridden bike leaning into a turn.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/input/InputSystem.h"
#include "engine/render/ParticleSystem.h"
#include "game/bike/BikerAnimationController.h"
#include "tests/game/bike/RidingFixture.h"

using namespace riding_test;
using Band = Kestro::BikerAnimationController::Band;
using engine::Quaternion;

namespace {

TEST(BikerPoseBands, SpeedLeanAndReverseChooseTheMarkers) {
    Kestro::BikerAnimationController pose;  // thresholds 1 and 10, reverse legs on
    struct Case {
        float speed;
        bool burnout, grounded, reverseLegs;
        Band hip, spine, feet;
        bool reverseHands;
    };
    const Case cases[] = {
        {0, false, true, true, Band::Idle, Band::Idle, Band::Idle, false},
        {-0.5f, false, true, true, Band::Idle, Band::Idle, Band::Idle, false},  // -0.5 is still idle
        {-0.6f, false, true, true, Band::Reverse, Band::Reverse, Band::Reverse, true},
        {-3, true, true, true, Band::Idle, Band::Idle, Band::Idle, false},   // a burnout is no reversing
        {-3, false, true, false, Band::Idle, Band::Idle, Band::Idle, true},  // feet stay, hands still turn
        {0.99f, false, true, true, Band::Idle, Band::Idle, Band::Idle, false},
        {1, false, true, true, Band::Normal, Band::Normal, Band::Normal, false},
        {9.9f, false, true, true, Band::Normal, Band::Normal, Band::Normal, false},
        {10, false, true, true, Band::High, Band::High, Band::Normal, false},
        {12, false, false, true, Band::InAir, Band::High, Band::Normal, false},  // airborne: spine by speed
        {0, false, false, true, Band::InAir, Band::Idle, Band::Normal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        pose.useReverseLegAnimation = c.reverseLegs;
        pose.SetMotion(c.speed, c.burnout);
        EXPECT_EQ(pose.HipBand(c.grounded), c.hip);
        EXPECT_EQ(pose.SpineBand(), c.spine);
        EXPECT_EQ(pose.FeetBand(c.grounded), c.feet);
        EXPECT_EQ(pose.ReverseHands(), c.reverseHands);
    }
}

TEST_F(RidingTest, ATransitionMovesPartWayTowardTheMarkerWithItsOffsetsInTheMarkersFrame) {
    auto* pose = Make("Pose")->AddComponent<Kestro::BikerAnimationController>();
    SceneObject* marker = Make("Marker");
    marker->transform()->SetPositionAndRotation({2, 0, 0}, Quaternion::Euler(0, 90, 0));
    SceneObject* target = Make("Target");
    // dt x transitionSpeed = 0.1 x 5: half-way.
    pose->Transition(target->transform(), marker->transform(), {0, 0, 1}, {0, 0, 30}, 0.1f);
    // The offset (0, 0, 1) in a frame turned 90 degrees is +x in the world.
    const engine::Vector3 p = target->transform()->position();
    EXPECT_NEAR(p.x, 1.5f, 1e-4f);
    EXPECT_NEAR(p.z, 0, 1e-4f);
    const Quaternion goal = Quaternion::Euler(0, 90, 0) * Quaternion::Euler(0, 0, 30);
    const Quaternion half = Quaternion::Slerp(Quaternion::identity, goal, 0.5f);
    EXPECT_GT(std::fabs(Quaternion::Dot(target->transform()->rotation(), half)), 0.99999f);
    // A long frame does not overshoot.
    pose->Transition(target->transform(), marker->transform(), {0, 0, 1}, {0, 0, 30}, 10);
    EXPECT_NEAR(target->transform()->position().x, 3, 1e-4f);
}

TEST_F(RidingTest, TheRiderLeansIntoATurnAndOpensBothKnees) {
    Bike b = MakeBike(0, {0, 0, 0});
    engine::Transform* clone = MakeClone({-1, 0, 0});
    Step();
    Mount(b, clone);
    auto* pose = b.biker->gameObject()->GetComponent<Kestro::BikerAnimationController>();
    ASSERT_NE(pose, nullptr);
    const engine::Vector3 leftKnee0 = pose->leftLegHint_rig->localPosition();
    const engine::Vector3 rightKnee0 = pose->rightLegHint_rig->localPosition();
    const engine::Vector3 hip0 = pose->hipTarget_rig->localPosition();
    auto& input = engine().GetOrAddSystem<engine::InputSystem>();
    input.Apply(engine::InputEvent::KeyEvent(engine::KeyCode::W, true));
    StepSeconds(2);
    input.Apply(engine::InputEvent::KeyEvent(engine::KeyCode::D, true));
    StepSeconds(1);
    ASSERT_GT(std::fabs(b.controller->currentLeanAngle()), 5) << "the bike leans";
    EXPECT_GT(pose->currentSpeed(), 1);
    EXPECT_GT(pose->leanLerp(), 0.9f);
    // Both knees open, each outward.
    EXPECT_LT(pose->leftLegHint_rig->localPosition().x, leftKnee0.x - 0.01f);
    EXPECT_GT(pose->rightLegHint_rig->localPosition().x, rightKnee0.x + 0.01f);
    // The hips move to the inside of the turn and drop a little.
    EXPECT_NE(pose->hipTarget_rig->localPosition().x, hip0.x);
    EXPECT_LT(pose->hipTarget_rig->localPosition().y, hip0.y + 0.01f);
    // The rig is what the rider's skeleton follows: the hands are on the grips.
    engine::SceneObject* rider = b.biker->activeDriver();
    ASSERT_NE(rider, nullptr);
    auto* anim = rider->GetComponent<engine::Animator>();
    const engine::Vector3 hand = anim->GetBoneTransform(engine::HumanBodyBones::LeftHand)->position();
    EXPECT_LT((hand - b.drive->driverIK.leftHandIK->position()).Magnitude(), 0.05f);
    const engine::Vector3 foot = anim->GetBoneTransform(engine::HumanBodyBones::RightFoot)->position();
    EXPECT_LT((foot - pose->rightLegTarget_rig->position()).Magnitude(), 0.05f);
}

}  // namespace

namespace {

TEST_F(RidingTest, AHandBrakeSlideSmokesTheRearTyreAndRidingStraightDoesNot) {
    Bike b = MakeBike(0, {0, 0, 0});
    engine::Transform* clone = MakeClone({-1, 0, 0});
    Step();
    Mount(b, clone);
    ASSERT_NE(b.controller->tireSmoke(), nullptr);
    auto& input = engine().GetOrAddSystem<engine::InputSystem>();
    input.Apply(engine::InputEvent::KeyEvent(engine::KeyCode::W, true));
    bool smoked = false;
    for (int i = 0; i < 150; ++i) {
        Step();
        smoked = smoked || b.controller->tireSmoke()->isEmitting();
    }
    EXPECT_FALSE(smoked) << "riding straight on grip";
    // Locked rear wheel, the tail swinging out: smoke.
    input.Apply(engine::InputEvent::KeyEvent(engine::KeyCode::W, false));
    input.Apply(engine::InputEvent::KeyEvent(engine::KeyCode::Space, true));
    input.Apply(engine::InputEvent::KeyEvent(engine::KeyCode::A, true));
    for (int i = 0; i < 120 && !smoked; ++i) {
        Step();
        smoked = b.controller->tireSmoke()->isEmitting();
    }
    EXPECT_TRUE(smoked);
}

}  // namespace
