/*
 * Poses a small four-bone rig in a headless world and checks how an Animator bends it towards hand
 * and look-at goals. The fixture builds the bones, a controller with one IK layer and an avatar
 * that ties human bones to object names. In the arm tests a driver component sets the goal from
 * inside the IK callback, which runs after the frame's pose and before the after-pose hook. Goals
 * and weights are set first, then the world is stepped, and the bone transforms are read last.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;

namespace {
// The tolerance holds for each axis on its own, not for the distance between the points.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Layer 0 asks for the IK pass; layer 1 leaves the flag at its default, which lets a test see that
// it gets no callback.
std::shared_ptr<AnimatorController> TwoLayers() {
    auto c = std::make_shared<AnimatorController>();
    auto& base = c->AddLayer();
    base.ikPass = true;
    base.AddState("Idle", 1.0f, true);
    base.AddState("Wave", 1.0f, true);
    auto& upper = c->AddLayer("Upper");
    upper.AddState("Empty", 1.0f, true);
    return c;
}

// A straight right arm along +x from (0, 2, 0), a head at (0, 3, 0) facing +z.
class IkTest : public ::testing::Test {
protected:
    testing_support::HeadlessWorld world{0.125f};
    Animator* anim = nullptr;
    Transform* upper = nullptr;
    Transform* lower = nullptr;
    Transform* hand = nullptr;
    Transform* head = nullptr;

    // The arm's joints land at (0, 2, 0), (1, 2, 0) and (2, 2, 0) in the world, so each bone is 1
    // long and the reach is 2.
    void SetUp() override {
        SceneObject* root = world.Make("Hero");
        SceneObject* arm = world.Make("R_Arm", root->transform());
        arm->transform()->SetLocalPosition({0, 2, 0});
        SceneObject* fore = world.Make("R_Fore", arm->transform());
        fore->transform()->SetLocalPosition({1, 0, 0});
        SceneObject* palm = world.Make("R_Palm", fore->transform());
        palm->transform()->SetLocalPosition({1, 0, 0});
        SceneObject* h = world.Make("Skull", root->transform());
        h->transform()->SetLocalPosition({0, 3, 0});
        upper = arm->transform();
        lower = fore->transform();
        hand = palm->transform();
        head = h->transform();
        anim = root->AddComponent<Animator>();
        anim->SetRuntimeAnimatorController(TwoLayers());
        // The object names differ from the human bone names, so a bone can be found only through
        // this map.
        anim->SetAvatar(Avatar::Humanoid("Hero", {{HumanBodyBones::RightUpperArm, "R_Arm"},
                                                  {HumanBodyBones::RightLowerArm, "R_Fore"},
                                                  {HumanBodyBones::RightHand, "R_Palm"},
                                                  {HumanBodyBones::Head, "Skull"}}));
    }
};

// Stands on the animator's object and sets the hand goal anew in each IK callback. The trace
// pointer must be set before the first step, as the callback uses it unchecked.
class IkDriver : public Component {
public:
    std::vector<std::string>* trace = nullptr;
    Vector3 goal;
    float weight = 1;
    float seenNormalizedTime = -1;
    bool seenWave = false;
    void OnUpdate() override {
        if (playWave) GetComponent<Animator>()->Play("Wave");
        playWave = false;
    }
    void OnAnimatorIK(int layer) override {
        auto* a = GetComponent<Animator>();
        trace->push_back("ik " + std::to_string(layer));
        // Read inside the callback, to show what state and time the animator reports while the IK
        // pass runs.
        seenNormalizedTime = a->GetCurrentAnimatorStateInfo(0).normalizedTime;
        seenWave = a->GetCurrentAnimatorStateInfo(0).IsName("Wave");
        a->SetIKPositionWeight(AvatarIKGoal::RightHand, weight);
        a->SetIKPosition(AvatarIKGoal::RightHand, goal);
    }
    // A request for a single Play: the next update acts on it and clears it.
    bool playWave = false;
};
}  // namespace

TEST_F(IkTest, IkPassRunsOncePerFrameForEachIkLayerAfterThePoseThenTheAfterPoseHook) {
    std::vector<std::string> trace;
    auto* d = anim->gameObject()->AddComponent<IkDriver>();
    d->trace = &trace;
    // The goal is where the hand already is, so the solve has nothing to move.
    d->goal = hand->position();
    auto sub = anim->afterPose.Subscribe([&](Animator&) { trace.push_back("after pose"); });
    d->playWave = true;
    world.Step();
    EXPECT_TRUE(d->seenWave);  // the play request made in this frame's update was already applied
    EXPECT_FLOAT_EQ(d->seenNormalizedTime, 0.125f);
    world.Step();
    EXPECT_EQ(trace, (std::vector<std::string>{"ik 0", "after pose", "ik 0", "after pose"}));  // layer 1 has no IK pass

    // A disabled animator runs neither the IK pass nor the hook, over three frames.
    trace.clear();
    anim->SetEnabled(false);
    world.Step(3);
    EXPECT_TRUE(trace.empty());
}

TEST_F(IkTest, HandGoalIsReachedByTwoBoneSolveAndThePoseReturnsWhenTheWeightDrops) {
    std::vector<std::string> trace;
    auto* d = anim->gameObject()->AddComponent<IkDriver>();
    d->trace = &trace;
    // The goal is the square root of 2, about 1.41, from the shoulder, within the reach of 2; the
    // elbow has to bend to a right angle.
    d->goal = {1, 2, 1};
    world.Step();
    ExpectNear(hand->position(), {1, 2, 1});
    EXPECT_NEAR((lower->position() - upper->position()).Magnitude(), 1.0f, 1e-4f);  // bones keep their lengths
    EXPECT_NEAR((hand->position() - lower->position()).Magnitude(), 1.0f, 1e-4f);
    world.Step(3);  // solving again from the restored pose gives the same answer
    ExpectNear(hand->position(), {1, 2, 1});

    d->goal = {5, 2, 0};  // out of reach: the arm points at it, fully stretched
    world.Step();
    ExpectNear(hand->position(), {2, 2, 0}, 2e-2f);

    // With no weight the arm must be back in its own pose, straight along +x, while the goal
    // itself is still remembered.
    d->weight = 0;
    world.Step();
    ExpectNear(hand->position(), {2, 2, 0});
    ExpectNear(lower->position(), {1, 2, 0});
    EXPECT_EQ(anim->GetIKPosition(AvatarIKGoal::RightHand), Vector3(5, 2, 0));
}

TEST_F(IkTest, LookAtTurnsTheHeadByItsWeight) {
    anim->SetLookAtWeight(1.0f);
    // The target is level with the head, so the full turn is a quarter circle from +z to +x.
    anim->SetLookAtPosition({10, 3, 0});
    world.Step();
    ExpectNear(head->forward(), {1, 0, 0});
    // Half the weight gives 45 degrees, measured from the rest pose: a turn added to the last
    // frame's result would not come back from +x.
    anim->SetLookAtWeight(0.5f);
    world.Step();
    ExpectNear(head->forward(), Vector3::Normalize({1, 0, 1}));
}

TEST_F(IkTest, BonesAreFoundByNameAndTheAvatarCanChangeAtRunTime) {
    EXPECT_EQ(anim->GetBoneTransform(HumanBodyBones::RightHand), hand);
    EXPECT_EQ(anim->GetBoneTransform(HumanBodyBones::Head), head);
    EXPECT_EQ(anim->GetBoneTransform(HumanBodyBones::LeftHand), nullptr);
    EXPECT_EQ(anim->GetBoneTransform(HumanBodyBones::LastBone), nullptr);
    // Going through each bone value shows that the four given are mapped and no others.
    int mapped = 0;
    for (int b = 0; b < static_cast<int>(HumanBodyBones::LastBone); ++b)
        if (anim->GetBoneTransform(static_cast<HumanBodyBones>(b))) ++mapped;
    EXPECT_EQ(mapped, 4);

    // A different look under the same object: an inactive model is found too.
    SceneObject* model = world.Make("LookB", anim->transform());
    SceneObject* skull = world.Make("B_Head", model->transform());
    model->SetActive(false);
    // The new avatar replaces the whole map: R_Palm is still in the scene, yet the right hand is
    // no longer found.
    anim->SetAvatar(Avatar::Humanoid("LookB", {{HumanBodyBones::Head, "B_Head"}}));
    EXPECT_EQ(anim->GetBoneTransform(HumanBodyBones::Head), skull->transform());
    EXPECT_EQ(anim->GetBoneTransform(HumanBodyBones::RightHand), nullptr);
    EXPECT_TRUE(anim->isHuman());
}

TEST(IkGoalsTest, GoalsAreRecordedWithoutAnAvatar) {
    testing_support::HeadlessWorld world{0.125f};
    auto* a = world.Make("NoRig")->AddComponent<Animator>();
    a->SetIKPositionWeight(AvatarIKGoal::LeftFoot, 2.0f);
    a->SetIKRotationWeight(AvatarIKGoal::LeftFoot, 1.0f);
    a->SetIKPosition(AvatarIKGoal::LeftFoot, {1, 0, 2});
    a->SetIKRotation(AvatarIKGoal::LeftFoot, Quaternion::Euler(0, 90, 0));
    // A frame passes between setting and reading, so the goals must outlast an update that has no
    // bones to move.
    world.Step();
    EXPECT_FLOAT_EQ(a->GetIKPositionWeight(AvatarIKGoal::LeftFoot), 1.0f);  // clamped
    EXPECT_EQ(a->GetIKPosition(AvatarIKGoal::LeftFoot), Vector3(1, 0, 2));
    EXPECT_EQ(a->GetIKRotation(AvatarIKGoal::LeftFoot), Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::LeftFoot), nullptr);
    EXPECT_FALSE(a->isHuman());
}
