// Rigging constraints laid over an animated pose: each one pulls bones onto moving targets after
// the animator has posed them, by its weight, and the next update starts from the animation again.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/anim/RigConstraints.h"
#include "engine/core/Engine.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;

namespace {
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
// Angle in degrees between two unit quaternions. The absolute value makes q and -q equal, and the
// cap at 1 keeps rounding from pushing acos out of its range into NaN. For a 90 degree turn
// against identity the dot product is 0.7071, acos gives 45 degrees, and doubling gives 90.
float AngleBetween(Quaternion a, Quaternion b) {
    const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2 * std::acos(std::min(1.0f, d)) * 57.29578f;
}

// The state carries no clip, so the animated pose that constraints start from is the pose the
// fixture built.
std::shared_ptr<AnimatorController> OneState() {
    auto c = std::make_shared<AnimatorController>();
    c->AddLayer().AddState("Idle", 1.0f, true);
    return c;
}

// A leg hanging straight down from a hip at y = 2 (thigh and shin 1 m each), a three-bone spine
// above it, all under a root with an animator.
class RigTest : public ::testing::Test {
protected:
    testing_support::HeadlessWorld world{0.1f};
    SceneObject* root = nullptr;
    Animator* anim = nullptr;
    RigBuilder* rig = nullptr;
    Transform *hips = nullptr, *thigh = nullptr, *shin = nullptr, *foot = nullptr;
    Transform *spine = nullptr, *chest = nullptr, *neck = nullptr;

    Transform* Bone(const char* name, Transform* parent, Vector3 local) {
        SceneObject* o = world.Make(name, parent);
        o->transform()->SetLocalPosition(local);
        return o->transform();
    }
    // Targets have no parent, so they stay where they are put when a constraint moves the hips or
    // the leg.
    Transform* Target(const char* name, Vector3 at, Quaternion rot = Quaternion::identity) {
        SceneObject* o = world.Make(name);
        o->transform()->SetPositionAndRotation(at, rot);
        return o->transform();
    }

    // In world space the thigh starts at (0.2, 2, 0), the shin at (0.2, 1, 0), the foot at (0.2,
    // 0, 0) and the neck at (0, 2.9, 0). The expected numbers in the tests build on these.
    void SetUp() override {
        root = world.Make("Rider");
        hips = Bone("Hips", root->transform(), {0, 2, 0});
        thigh = Bone("Thigh", hips, {0.2f, 0, 0});
        shin = Bone("Shin", thigh, {0, -1, 0});
        foot = Bone("Foot", shin, {0, -1, 0});
        spine = Bone("Spine", hips, {0, 0.3f, 0});
        chest = Bone("Chest", spine, {0, 0.3f, 0});
        neck = Bone("Neck", chest, {0, 0.3f, 0});
        anim = root->AddComponent<Animator>();
        anim->SetRuntimeAnimatorController(OneState());
        rig = root->AddComponent<RigBuilder>();
    }
};

TEST_F(RigTest, TwoBoneIkPutsTheFootOnItsTargetKeepsTheBonesAndBendsTowardTheHint) {
    auto* ik = rig->Add<TwoBoneIKConstraint>();
    ik->root = thigh;
    ik->mid = shin;
    ik->tip = foot;
    // The target is (0, -1.2, 0.6) from the thigh, about 1.34 m and inside the 2 m reach, so the
    // knee has to bend.
    ik->target = Target("FootTarget", {0.2f, 0.8f, 0.6f}, Quaternion::Euler(30, 0, 0));
    ik->hint = Target("KneeHint", {0.2f, 1.5f, 3});
    world.Step();
    ExpectNear(foot->position(), {0.2f, 0.8f, 0.6f});
    EXPECT_NEAR((shin->position() - thigh->position()).Magnitude(), 1, 1e-3f);
    EXPECT_NEAR((foot->position() - shin->position()).Magnitude(), 1, 1e-3f);
    // The middle of the thigh-to-foot line is at z = 0.3 and the knee stands about 0.74 m off that
    // line. Bent forward it comes to z = 0.96, and bent backward, as in the second half, to about
    // -0.36.
    EXPECT_GT(shin->position().z, 0.6f) << "the knee points at the hint, in front";
    EXPECT_LT(AngleBetween(foot->rotation(), Quaternion::Euler(30, 0, 0)), 0.1f);

    // The hint behind: the same reach bends the knee backwards.
    ik->hint->SetPosition({0.2f, 1.5f, -3});
    world.Step();
    ExpectNear(foot->position(), {0.2f, 0.8f, 0.6f});
    EXPECT_LT(shin->position().z, 0.3f);
}

TEST_F(RigTest, AnIkTargetOutOfReachStretchesTheLegStraightTowardIt) {
    auto* ik = rig->Add<TwoBoneIKConstraint>();
    ik->root = thigh;
    ik->mid = shin;
    ik->tip = foot;
    // With rotation weight 0 the foot keeps the rotation it gets from the leg, so only its
    // position is pulled.
    ik->targetRotationWeight = 0;
    // The target is 5 m straight ahead of the thigh and the leg is 2 m long. No hint is set, so
    // the solver must also manage without one.
    ik->target = Target("FootTarget", {0.2f, 2, 5});
    world.Step();
    const Vector3 dir = Vector3::Normalize(foot->position() - thigh->position());
    ExpectNear(dir, {0, 0, 1}, 1e-2f);
    EXPECT_NEAR((foot->position() - thigh->position()).Magnitude(), 2, 1e-2f);
}

TEST_F(RigTest, WeightsBlendWithTheAnimatedPoseAndNeverAccumulate) {
    auto* ik = rig->Add<TwoBoneIKConstraint>();
    ik->root = thigh;
    ik->mid = shin;
    ik->tip = foot;
    ik->targetRotationWeight = 0;
    ik->target = Target("FootTarget", {0.2f, 0.5f, 1.0f});
    struct Case {
        float weight;
        float builderWeight;
        bool moved;
    };
    // The constraint's weight and the builder's weight multiply, so a zero in either leaves the
    // foot hanging at (0.2, 0, 0).
    for (Case c : {Case{0, 1, false}, Case{1, 0, false}, Case{0.5f, 1, true}, Case{1, 1, true}}) {
        ik->weight = c.weight;
        rig->weight = c.builderWeight;
        // Several updates: each starts again from the hanging leg the animation poses.
        world.Step(6);
        const float off = (foot->position() - Vector3{0.2f, 0, 0}).Magnitude();
        if (!c.moved) {
            EXPECT_LT(off, 1e-3f) << "weight " << c.weight << " x " << c.builderWeight;
        } else {
            const float toGoal = (foot->position() - ik->target->position()).Magnitude();
            // The hanging foot is about 1.12 m from the target. If half weight built on the
            // previous result, the gap would halve at each update and be under 0.02 m after six,
            // so a gap above 0.1 shows that every update starts afresh.
            if (c.weight == 1)
                EXPECT_LT(toGoal, 1e-3f);
            else
                EXPECT_GT(toGoal, 0.1f) << "half weight stops short of the target";
        }
    }
}

TEST_F(RigTest, MultiParentKeepsTheOffsetItHadAndFollowsTheWeightedSources) {
    Transform* a = Target("SourceA", {0, 2, 0});
    Transform* b = Target("SourceB", {0, 2, 0});
    auto* mp = rig->Add<MultiParentConstraint>();
    mp->constrainedObject = hips;
    // Source b starts with weight 0 but is given one later without another setup step.
    mp->sources = {{a, 1}, {b, 0}};
    world.Step();  // offsets taken from this pose: the hips sit on both sources
    ExpectNear(hips->position(), {0, 2, 0});

    // The hips follow both the move and the turn. A yaw of 90 swings the thigh's local offset of
    // 0.2 along x round to -0.2 along z, which is where the child is expected.
    a->SetPositionAndRotation({1, 2, 0}, Quaternion::Euler(0, 90, 0));
    world.Step();
    ExpectNear(hips->position(), {1, 2, 0});
    EXPECT_LT(AngleBetween(hips->rotation(), Quaternion::Euler(0, 90, 0)), 0.1f);
    // The children ride along.
    ExpectNear(thigh->position(), {1, 2, -0.2f});

    // Weights count relative to their sum, so 1 and 1 mean one half each. Between a at x = 1 with
    // yaw 90 and b at x = 0 with yaw 0, that gives x = 0.5 and yaw 45.
    mp->sources[1].weight = 1;  // half A, half B
    world.Step();
    ExpectNear(hips->position(), {0.5f, 2, 0});
    EXPECT_LT(AngleBetween(hips->rotation(), Quaternion::Euler(0, 45, 0)), 0.1f);

    // With a weight sum of zero there is nothing to divide by, so the constraint has to step aside
    // instead of averaging.
    mp->sources[0].weight = 0;
    mp->sources[1].weight = 0;
    world.Step();
    ExpectNear(hips->position(), {0, 2, 0});  // no source with weight: the animated pose stays
}

TEST_F(RigTest, MultiParentWithoutOffsetSitsOnTheSource) {
    hips->SetLocalPosition({0, 2, 0});
    Transform* a = Target("Seat", {3, 1, 4}, Quaternion::Euler(0, 0, 20));
    auto* mp = rig->Add<MultiParentConstraint>();
    mp->constrainedObject = hips;
    // Without the offset the hips take the source's own position and rotation, however far apart
    // the two were at the start.
    mp->maintainOffset = false;
    mp->sources = {{a, 1}};
    world.Step();
    ExpectNear(hips->position(), {3, 1, 4});
    EXPECT_LT(AngleBetween(hips->rotation(), a->rotation()), 0.1f);
}

TEST_F(RigTest, TwistChainSpreadsTheRotationFromRootToTipAndKeepsBoneLengths) {
    auto* twist = rig->Add<TwistChainConstraint>();
    twist->root = spine;
    twist->tip = neck;
    // Both targets sit at the origin, far below the spine. Only their rotations matter, since the
    // bones turn in place and are not pulled down.
    twist->rootTarget = Target("SpineRoot", {}, Quaternion::identity);
    twist->tipTarget = Target("SpineTip", {}, Quaternion::Euler(0, 0, 40));
    world.Step();
    EXPECT_LT(AngleBetween(spine->rotation(), Quaternion::identity), 0.1f);
    // The chest is 0.3 m along a 0.6 m chain, so it gets half of the 40 degree roll.
    EXPECT_LT(AngleBetween(chest->rotation(), Quaternion::Euler(0, 0, 20)), 0.1f);
    EXPECT_LT(AngleBetween(neck->rotation(), Quaternion::Euler(0, 0, 40)), 0.1f);
    EXPECT_NEAR((neck->position() - chest->position()).Magnitude(), 0.3f, 1e-4f);
    // The chest's roll of 20 carries the neck sideways by 0.3 * sin(20), to about x = -0.10.
    EXPECT_LT(neck->position().x, -0.05f) << "the chain leans over to the rolled side";
}

TEST_F(RigTest, TwistChainWhoseTipIsNotUnderItsRootDoesNothing) {
    auto* twist = rig->Add<TwistChainConstraint>();
    twist->root = spine;
    // Going up from the foot through the leg and the hips never meets the spine, so there is no
    // chain to spread a rotation over. Both bones must keep their pose although the targets ask
    // for rolls of 30 and 40.
    twist->tip = foot;  // a leg bone, not on the spine
    twist->rootTarget = Target("SpineRoot", {}, Quaternion::Euler(0, 0, 30));
    twist->tipTarget = Target("SpineTip", {}, Quaternion::Euler(0, 0, 40));
    world.Step();
    EXPECT_LT(AngleBetween(spine->rotation(), Quaternion::identity), 1e-3f);
    EXPECT_LT(AngleBetween(foot->rotation(), Quaternion::identity), 1e-3f);
}

TEST_F(RigTest, ConstraintsRunInOrderAfterThePoseAndStopWhenTheBuilderIsDisabled) {
    // The hips move first; the leg IK then solves from where the hips ended up.
    Transform* seat = Target("Seat", {0, 1.5f, 0});
    // Constraints run in the order they are added. Were the leg solved first, the later drop of
    // the hips by 0.5 m would carry the foot down with it, to y = -0.3 instead of 0.2.
    auto* mp = rig->Add<MultiParentConstraint>();
    mp->constrainedObject = hips;
    mp->maintainOffset = false;
    mp->sources = {{seat, 1}};
    auto* ik = rig->Add<TwoBoneIKConstraint>();
    ik->root = thigh;
    ik->mid = shin;
    ik->tip = foot;
    ik->targetRotationWeight = 0;
    ik->target = Target("Peg", {0.2f, 0.2f, 0.5f});
    world.Step();
    ExpectNear(hips->position(), {0, 1.5f, 0});
    ExpectNear(foot->position(), {0.2f, 0.2f, 0.5f});

    // With the builder off, neither constraint may act. The test puts the hips back itself, but it
    // does not touch the leg, so the foot at (0.2, 0, 0) shows that the last IK bend did not
    // linger.
    rig->SetEnabled(false);
    hips->SetLocalPosition({0, 2, 0});
    world.Step();
    ExpectNear(hips->position(), {0, 2, 0});
    ExpectNear(foot->position(), {0.2f, 0, 0});
}

TEST_F(RigTest, LookAtTurnsTheBoneForwardTowardTheTarget) {
    auto* look = rig->Add<LookAtConstraint>();
    look->constrainedObject = neck;
    // The target is at the neck's own height, so the direction to it is exactly +x with no pitch.
    look->target = Target("Ahead", {10, neck->position().y, 0});
    world.Step();
    ExpectNear(neck->forward(), {1, 0, 0}, 1e-3f);
}

}  // namespace
