// The humanoid mover: the gait follows the speed, the body turns toward where it goes at its turn
// rate, a state the controller took on its own is left alone, and a disabled mover does nothing.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "packages/locomotion/HumanoidLocomotion.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using locomotion::HumanoidLocomotion;
using testing_support::WorldTest;

namespace {
float Yaw(const Transform* t) {
    return t->eulerAngles().y;
}

// Idle, Walk, Run, and "Cower", which the controller enters by itself while "Afraid" is set.
std::shared_ptr<AnimatorController> GaitController() {
    auto c = std::make_shared<AnimatorController>();
    c->AddParameter("Afraid", AnimatorControllerParameterType::Bool);
    auto& layer = c->AddLayer();
    for (const char* s : {"Idle", "Walk", "Run"}) {
        auto& st = layer.AddState(s, 1.0f, true);
        st.AddTransition("Cower", 0.0f).conditions.push_back({AnimatorConditionMode::If, "Afraid", 0});
    }
    layer.AddState("Cower", 1.0f, true)
        .AddTransition("Idle", 0.0f)
        .conditions.push_back({AnimatorConditionMode::IfNot, "Afraid", 0});
    return c;
}

class LocomotionTest : public WorldTest {
protected:
    HumanoidLocomotion* mover = nullptr;
    Animator* animator = nullptr;
    void SetUp() override {
        SceneObject* person = Make("Person");
        mover = person->AddComponent<HumanoidLocomotion>();
        mover->walkSpeed = 1.4f;
        mover->runSpeed = 4.0f;
        mover->gaitFade = 0.0f;
        SceneObject* body = Make("Body", person->transform());
        animator = body->AddComponent<Animator>();
        animator->SetRuntimeAnimatorController(GaitController());
        Step(2);
    }
    // Moves with the velocity for `frames` frames (the mover is called every frame, as the AI does).
    void MoveFor(Vector3 v, int frames) {
        for (int i = 0; i < frames; ++i) {
            mover->Move(v, false, false);
            Step();
        }
    }
    bool Plays(const char* state) { return animator->GetCurrentAnimatorStateInfo(0).IsName(state); }
};

struct GaitCase {
    float speed;
    const char* gait;
};
class GaitBySpeed : public LocomotionTest, public ::testing::WithParamInterface<GaitCase> {};

TEST_P(GaitBySpeed, TheAnimatorPlaysTheGaitTheSpeedAsksFor) {
    const GaitCase c = GetParam();
    MoveFor({c.speed, 0, 0}, 10);
    EXPECT_EQ(mover->gait(), c.gait) << c.speed;
    EXPECT_TRUE(Plays(c.gait)) << c.speed;
}

INSTANTIATE_TEST_SUITE_P(Speeds, GaitBySpeed,
                         ::testing::Values(GaitCase{0.0f, "Idle"}, GaitCase{0.05f, "Idle"}, GaitCase{0.3f, "Walk"},
                                           GaitCase{1.4f, "Walk"}, GaitCase{2.6f, "Walk"}, GaitCase{2.8f, "Run"},
                                           GaitCase{6.0f, "Run"}));

TEST_F(LocomotionTest, GoingFromRunToStandingGoesBackToIdle) {
    MoveFor({0, 0, 5}, 5);
    ASSERT_TRUE(Plays("Run"));
    MoveFor(Vector3::zero, 5);
    EXPECT_TRUE(Plays("Idle"));
}

TEST_F(LocomotionTest, PlaybackFollowsTheSpeedWithinLimits) {
    MoveFor({0, 0, 0.7f}, 3);
    EXPECT_NEAR(animator->speed, 0.5f, 1e-4f) << "half the walk clip's speed plays at half cadence";
    MoveFor({0, 0, 0.2f}, 3);
    EXPECT_NEAR(animator->speed, 0.5f, 1e-4f) << "never slower than half";
    MoveFor({0, 0, 4.0f}, 3);
    EXPECT_NEAR(animator->speed, 1.0f, 1e-4f);
    mover->Move({0, 0, 4.0f}, true, false);
    Step();
    EXPECT_NEAR(animator->speed, 0.5f, 1e-4f) << "a crouch shortens the stride";
    EXPECT_TRUE(mover->crouching());
}

TEST_F(LocomotionTest, TurnsTowardTheVelocityAtItsTurnRateAndNotWhileStanding) {
    mover->turnSpeed = 90.0f;
    // Facing +z; asked to go +x (90 degrees to the right): a quarter of a second turns 22.5 degrees.
    MoveFor({1, 0, 0}, 15);  // 15 frames of 1/60 s
    const float yaw = Yaw(mover->transform());
    EXPECT_NEAR(yaw, 22.5f, 0.5f);
    MoveFor({1, 0, 0}, 60);
    EXPECT_NEAR(mover->transform()->forward().x, 1.0f, 1e-3f);
    // Standing still keeps the heading; a vertical velocity alone is no heading either.
    MoveFor(Vector3::zero, 30);
    MoveFor({0, -3, 0}, 30);
    EXPECT_NEAR(mover->transform()->forward().x, 1.0f, 1e-3f);
}

TEST_F(LocomotionTest, LeavesAStateTheControllerTookByItselfUntilItHandsBack) {
    MoveFor({0, 0, 1.4f}, 5);
    ASSERT_TRUE(Plays("Walk"));
    animator->SetBool("Afraid", true);
    MoveFor({0, 0, 5.0f}, 10);  // asked to run, but the controller is cowering
    EXPECT_TRUE(Plays("Cower"));
    animator->SetBool("Afraid", false);
    MoveFor({0, 0, 5.0f}, 10);
    EXPECT_TRUE(Plays("Run")) << "back in a gait, the speed picks again";
}

TEST_F(LocomotionTest, ADisabledMoverNeitherTurnsNorAnimates) {
    MoveFor({0, 0, 1.4f}, 5);
    ASSERT_TRUE(Plays("Walk"));
    mover->SetEnabled(false);
    MoveFor({5, 0, 0}, 30);
    EXPECT_TRUE(Plays("Walk"));
    EXPECT_NEAR(mover->transform()->forward().z, 1.0f, 1e-4f);
    EXPECT_EQ(mover->lastSpeed(), 0.0f);
}
}  // namespace
