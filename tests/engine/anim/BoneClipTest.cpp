/*
 * Checks how bone clips are sampled, how they are read from JSON, and how an Animator lays them on
 * a rig. The curve tests call BoneCurve directly with hand-computed answers, and the JSON tests
 * compare both the parsed clip and the exact log text. The pose and IK tests go through a
 * HeadlessWorld with a fixed step of 0.125 s: a fixture builds the rig, the test supplies states
 * or goals, steps the world, then reads the transforms back. Expected values depend on the total
 * number of steps taken so far, so adding or moving a Step shifts every later check in that test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/anim/BoneClip.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;

namespace {
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
// Rotations are compared by angle, so q and -q count as the same.
void ExpectRot(Quaternion a, Quaternion b, float degrees = 0.05f) {
    // Angle gives one number for any axis, so the raw components are printed to show which way a
    // failing rotation went.
    EXPECT_LT(Quaternion::Angle(a, b), degrees) << "actual " << a.x << "," << a.y << "," << a.z << "," << a.w;
}
// Lines whose detail comes from the JSON library are matched by their start.
bool HasLineStarting(const LogCapture& log, LogLevel level, std::string_view start) {
    // rfind with position 0 can only match at the very start, so this is a prefix test that does
    // not search the rest of the line. The level must match too: the right text logged as a
    // warning does not count as an error.
    for (const LogEntry& e : log.Entries())
        if (e.level == level && e.text.rfind(start, 0) == 0) return true;
    return false;
}
// NaN fails every ordered comparison and infinity can pass one-sided ones, so the IK tests ask for
// finiteness by itself.
bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Builds a clip that moves only the hips, with yaw keys at 0 and at its full length. Passing the
// same yaw twice gives a constant pose, which the fade tests use so that only the fade weight can
// change the result.
std::shared_ptr<BoneClip> Turn(std::string name, float length, bool loop, float fromYaw, float toYaw) {
    auto clip = std::make_shared<BoneClip>();
    clip->name = std::move(name);
    clip->length = length;
    clip->loop = loop;
    BoneCurve& c = clip->Add("Hips");
    c.AddRotationKey(0, Quaternion::Euler(0, fromYaw, 0));
    c.AddRotationKey(length, Quaternion::Euler(0, toYaw, 0));
    return clip;
}
}  // namespace

TEST(BoneCurveTest, RotationsSlerpBetweenKeysAndHoldAtTheEnds) {
    BoneCurve c;
    // Sampling needs the keys in time order, so adding t = 1 before t = 0 shows that the curve
    // orders them itself.
    c.AddRotationKey(1.0f, Quaternion::Euler(0, 90, 0));  // added out of order on purpose
    c.AddRotationKey(0.0f, Quaternion::identity);
    c.AddRotationKey(2.0f, Quaternion::Euler(90, 90, 0));
    struct Case {
        float t;
        Quaternion expected;
    };
    // Times outside the keys clamp: -1 gives the first key and 5 gives the last. Inside, t = 1.5
    // is half-way from (0, 90, 0) to (90, 90, 0), so pitch reaches 45 while yaw stays at 90.
    const Case cases[] = {
        {-1.0f, Quaternion::identity},           {0.0f, Quaternion::identity},
        {0.25f, Quaternion::Euler(0, 22.5f, 0)}, {0.5f, Quaternion::Euler(0, 45, 0)},
        {1.0f, Quaternion::Euler(0, 90, 0)},     {1.5f, Quaternion::Euler(45, 90, 0)},
        {2.0f, Quaternion::Euler(90, 90, 0)},    {5.0f, Quaternion::Euler(90, 90, 0)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.t);
        ExpectRot(c.SampleRotation(k.t), k.expected);
    }
}

TEST(BoneCurveTest, OppositeSignKeysTakeTheShortArc) {
    BoneCurve c;
    const Quaternion q = Quaternion::Euler(0, 60, 0);
    c.AddRotationKey(0, Quaternion::identity);
    // The dot product with identity is negative here. Interpolating without flipping one sign
    // would go the long way round and give a yaw of -150 at the middle instead of 30.
    c.AddRotationKey(1, Quaternion(-q.x, -q.y, -q.z, -q.w));  // the same turn, stored negated
    ExpectRot(c.SampleRotation(0.5f), Quaternion::Euler(0, 30, 0));
}

TEST(BoneCurveTest, PositionsAreLinearOrHermite) {
    BoneCurve linear;
    linear.AddPositionKey(PositionKey(0, {0, 0, 0}));
    linear.AddPositionKey(PositionKey(1, {4, 2, 0}));
    // A quarter of the way from the origin to (4, 2, 0) is (1, 0.5, 0). The two checks after it
    // sample outside the keys, where the line must not be extended.
    ExpectNear(linear.SamplePosition(0.25f), {1, 0.5f, 0});
    ExpectNear(linear.SamplePosition(-3), {0, 0, 0});
    ExpectNear(linear.SamplePosition(3), {4, 2, 0});

    // Flat tangents ease in and out: a quarter of the way in time is much less than a quarter.
    BoneCurve eased = linear;
    // Interpolation belongs to the whole curve, so the copied linear keys are reused and only the
    // way they are joined changes.
    eased.interpolation = PositionInterpolation::Hermite;
    // The flag makes the zero tangents count as given; without it they would be worked out from
    // the neighbouring keys.
    for (auto& k : eased.position) k.hasTangents = true;  // zero tangents
    // With flat tangents the Hermite blend is 3t² - 2t³, which at t = 0.25 is 0.1875 - 0.03125 =
    // 0.15625. At t = 0.5 it is exactly one half, so the next check meets the linear answer.
    ExpectNear(eased.SamplePosition(0.25f), Vector3(4, 2, 0) * 0.15625f);
    ExpectNear(eased.SamplePosition(0.5f), {2, 1, 0});

    // Tangents given in units per second shape the segment: a slope of 4/s at both ends of a
    // one-second, four-unit segment is the straight line.
    BoneCurve sloped;
    sloped.interpolation = PositionInterpolation::Hermite;
    // At t = 0.3 the end points alone contribute 0.216 * 4 = 0.864 and the two tangents add (0.147
    // - 0.063) * 4 = 0.336, which makes 1.2, the same as 0.3 * 4 on the straight line.
    sloped.AddPositionKey({0, {0, 0, 0}, {4, 0, 0}, {4, 0, 0}});
    sloped.AddPositionKey({1, {4, 0, 0}, {4, 0, 0}, {4, 0, 0}});
    ExpectNear(sloped.SamplePosition(0.3f), {1.2f, 0, 0});

    // Without tangents, neighbours give them: evenly spaced keys on a line stay on the line.
    BoneCurve derived;
    // The keys sit at x = 0, 2, 4 and 6, so t = 1.5 falls midway between 2 and 4. Both keys around
    // it have a neighbour on each side to take a slope from.
    derived.interpolation = PositionInterpolation::Hermite;
    for (int i = 0; i < 4; ++i)
        derived.AddPositionKey(PositionKey(static_cast<float>(i), {static_cast<float>(2 * i), 0, 0}));
    ExpectNear(derived.SamplePosition(1.5f), {3, 0, 0});
}

TEST(BoneClipJsonTest, ReadsEulerQuaternionAndPositionKeysAndEvents) {
    LogCapture log;
    // Every key is a flat list that starts with its time: "euler" adds three angles in degrees,
    // "rotation" adds x, y, z, w, and "position" adds x, y, z. One bone may carry several
    // channels, as the hips do here.
    auto clip = BoneClip::FromJson(R"({"name": "Wave", "length": 2, "loop": true,
        "events": [{"time": 0.5, "function": "OnFootStepSound", "int": 3}],
        "bones": [
          {"bone": "RightUpperArm", "euler": [[0, 0, 0, 0], [1, 0, 0, 90]]},
          {"bone": "Hips", "rotation": [[0, 0, 0, 0, 2]], "position": [[0, 0, 1, 0], [2, 0, 1.2, 0]],
           "positionInterpolation": "hermite"}]})",
                                   "test");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name, "Wave");
    EXPECT_FLOAT_EQ(clip->length, 2.0f);
    EXPECT_TRUE(clip->loop);
    ASSERT_EQ(clip->events.size(), 1u);
    EXPECT_EQ(clip->events[0].functionName, "OnFootStepSound");
    // std::get throws if the variant holds another type, so this also checks that "int" was stored
    // as an integer and not as a float or a string.
    EXPECT_EQ(std::get<int>(clip->events[0].argument), 3);
    const BoneCurve* arm = clip->Find("RightUpperArm");
    ASSERT_NE(arm, nullptr);
    ExpectRot(arm->SampleRotation(0.5f), Quaternion::Euler(0, 0, 45));
    const BoneCurve* hips = clip->Find("Hips");
    ASSERT_NE(hips, nullptr);
    // The stored quaternion is (0, 0, 0, 2), so a w of 1 shows that its length was divided out on
    // reading.
    EXPECT_FLOAT_EQ(hips->rotation[0].value.w, 1.0f);  // normalised
    EXPECT_EQ(hips->interpolation, PositionInterpolation::Hermite);
    // Half-way between heights 1 and 1.2. The midpoint is 1.1 for any pair of equal end tangents,
    // so the check holds for the Hermite mode read above.
    ExpectNear(hips->SamplePosition(1), {0, 1.1f, 0});
    // A well-formed clip must load without a log line of any level, so a new notice in the reader
    // would fail here.
    EXPECT_TRUE(log.Entries().empty());
}

TEST(BoneClipJsonTest, BadClipsAreRefusedWithALogLine) {
    struct Case {
        const char* json;
        const char* logged;
    };
    // Each entry has one fault. "[1, 2]" is valid JSON but not an object, and is reported with the
    // same text as broken JSON. The empty "bones" lists in the length cases keep the missing-list
    // error out of the way. Case C is matched only up to the bracket because the rest comes from
    // the JSON library.
    const Case cases[] = {
        {"{not json", "bad.json: not a valid bone clip (malformed JSON)"},
        {"[1, 2]", "bad.json: not a valid bone clip (malformed JSON)"},
        {R"({"name": "A", "length": 0, "bones": []})", "bad.json: bone clip 'A' needs a positive length"},
        {R"({"name": "B", "length": -1, "bones": []})", "bad.json: bone clip 'B' needs a positive length"},
        {R"({"name": "C", "length": "long", "bones": []})", "bad.json: not a valid bone clip ("},
        {R"({"name": "D", "length": 1})", "bad.json: bone clip 'D' has no \"bones\" list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // A fresh capture for each case keeps a line logged by an earlier one from satisfying this
        // one.
        LogCapture log;
        EXPECT_EQ(BoneClip::FromJson(c.json, "bad.json"), nullptr);
        EXPECT_TRUE(HasLineStarting(log, LogLevel::Error, c.logged)) << (log.Lines().empty() ? "" : log.Lines()[0]);
    }
    // Loading by path also returns null for a missing file, and names the path in its message.
    LogCapture log;
    EXPECT_EQ(BoneClip::LoadJsonFile("/nonexistent/clip.json"), nullptr);
    EXPECT_TRUE(log.Contains("Bone clip file not found: /nonexistent/clip.json"));
}

TEST(BoneClipJsonTest, BadBonesAndKeysAreSkippedAndTheRestPlays) {
    LogCapture log;
    // Faults are contained at the smallest level that can be dropped: a bad key costs that key, a
    // bone left without keys costs the bone, and an unreadable event costs the event. An unknown
    // interpolation costs nothing but the setting, so Chest stays.
    auto clip = BoneClip::FromJson(R"({"name": "Mixed", "length": 1, "bones": [
          {"euler": [[0, 1, 2, 3]]},
          {"bone": "Head", "euler": [[0, 10, 0, 0], [0.5, "x", 0, 0], [0.6, 1, 2], [1, 20, 0, 0]]},
          {"bone": "Neck", "rotation": [[0, 0, 0, 0, 0]]},
          {"bone": "Spine", "position": [[0, null, 0, 0]], "euler": 5},
          {"bone": "Chest", "euler": [[0, 0, 0, 0]], "positionInterpolation": "cubic"}],
        "events": [{"time": 0.1}]})",
                                   "mixed.json");
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->bones.size(), 2u);  // Head and Chest
    const BoneCurve* head = clip->Find("Head");
    ASSERT_NE(head, nullptr);
    // Of Head's four keys, the one holding "x" and the one with three numbers are dropped. Pitch
    // 10 at t = 0 and pitch 20 at t = 1 remain, which gives 15 at t = 0.5.
    ASSERT_EQ(head->rotation.size(), 2u);
    ExpectRot(head->SampleRotation(0.5f), Quaternion::Euler(15, 0, 0));
    EXPECT_EQ(clip->Find("Chest")->interpolation, PositionInterpolation::Linear);
    EXPECT_TRUE(clip->events.empty());
    EXPECT_TRUE(HasLineStarting(log, LogLevel::Warning, "mixed.json: a bone entry of clip 'Mixed' cannot be read ("));
    EXPECT_TRUE(
        log.Contains("mixed.json: a \"euler\" key of bone 'Head' is bad (a key value is not a number); skipped"));
    EXPECT_TRUE(
        log.Contains("mixed.json: a \"euler\" key of bone 'Head' is bad (expected at least 4 numbers); skipped"));
    // A zero quaternion has no direction to normalise, so the key is refused. It was Neck's only
    // key, which is why the bone is dropped as well and logs a second line.
    EXPECT_TRUE(log.Contains("mixed.json: a \"rotation\" key of bone 'Neck' is bad (a zero quaternion); skipped"));
    EXPECT_TRUE(log.Contains("mixed.json: bone 'Neck' of clip 'Mixed' has no usable keys; skipped"));
    // Spine fails in both channels, its "euler" not being a list and its one position key holding
    // null. Each fault gets its own line, so one bad channel does not stop the other from being
    // read.
    EXPECT_TRUE(log.Contains("mixed.json: \"euler\" of bone 'Spine' is not a list; skipped"));
    EXPECT_TRUE(
        log.Contains("mixed.json: a \"position\" key of bone 'Spine' is bad (a key value is not a number); skipped"));
    EXPECT_TRUE(log.Contains("mixed.json: bone 'Chest' names unknown interpolation 'cubic'; linear used"));
    EXPECT_TRUE(HasLineStarting(log, LogLevel::Warning, "mixed.json: an event of clip 'Mixed' cannot be read ("));
}

// A hips bone driven by clips, through the avatar, on a one-layer controller.
class BonePoseTest : public ::testing::Test {
protected:
    // 0.125 is exact in binary, so step times add up without rounding and two steps are exactly
    // 0.25 s.
    testing_support::HeadlessWorld world{0.125f};
    Animator* anim = nullptr;
    Transform* hips = nullptr;
    Transform* prop = nullptr;
    std::shared_ptr<AnimatorController> controller = std::make_shared<AnimatorController>();

    // The rest pose is deliberately not neutral: the pelvis sits at height 1 and the prop is
    // rolled by 30. A bone sent back to rest can then be told apart from one merely reset to zero.
    // Only the pelvis is in the avatar, so clips reach it as "Hips", while the prop is reached by
    // its transform name.
    void SetUp() override {
        SceneObject* root = world.Make("Rig");
        SceneObject* pelvis = world.Make("Pelvis", root->transform());
        pelvis->transform()->SetLocalPosition({0, 1, 0});
        hips = pelvis->transform();
        prop = world.Make("Prop", pelvis->transform())->transform();
        prop->SetLocalRotation(Quaternion::Euler(0, 0, 30));
        anim = root->AddComponent<Animator>();
        anim->SetAvatar(Avatar::Humanoid("Rig", {{HumanBodyBones::Hips, "Pelvis"}}));
    }
    // Adds a state to layer 0, creating the layer on first use. Order matters: the tests rely on
    // the first state added being the one that plays after Start.
    AnimatorState& State(std::string name, std::shared_ptr<BoneClip> clip) {
        if (controller->layers.empty()) controller->AddLayer();
        return controller->layers[0].AddState(std::move(name)).SetMotion(std::move(clip));
    }
    // Called once the states are in place, so the animator receives a finished controller.
    void Start() { anim->SetRuntimeAnimatorController(controller); }
};

TEST_F(BonePoseTest, TheSampledPoseLandsOnTheBonesHonouringLoopAndSpeed) {
    State("Spin", Turn("Spin", 1.0f, true, 0, 90));
    State("Once", Turn("Once", 1.0f, false, 0, 90));
    State("Fast", Turn("Fast", 1.0f, true, 0, 90)).speed = 2;
    Start();
    // The clip turns 90 degrees in one second, so 0.25 s gives 22.5.
    world.Step(2);  // 0.25 s
    ExpectRot(hips->localRotation(), Quaternion::Euler(0, 22.5f, 0));
    ExpectNear(hips->localPosition(), {0, 1, 0});  // no position keys: the position is left alone
    world.Step(8);                                 // 1.25 s: the loop wrapped
    ExpectRot(hips->localRotation(), Quaternion::Euler(0, 22.5f, 0));

    anim->Play("Once");
    world.Step(12);  // 1.5 s into a one-second clip that does not loop: it holds the last key
    ExpectRot(hips->localRotation(), Quaternion::Euler(0, 90, 0));

    anim->Play("Fast");
    // At state speed 2, one step advances the clip by 0.25 s, which again gives 22.5.
    world.Step(1);  // 0.125 s at state speed 2
    ExpectRot(hips->localRotation(), Quaternion::Euler(0, 22.5f, 0));
    // The two speeds multiply to 2 * 0.5 = 1. Two more steps therefore add 0.25 s to the 0.25 s
    // already played, and 0.5 s is a yaw of 45. The change takes effect without restarting the
    // state.
    anim->speed = 0.5f;  // the animator's own speed multiplies in
    world.Step(2);
    ExpectRot(hips->localRotation(), Quaternion::Euler(0, 45, 0));
}

TEST_F(BonePoseTest, ACrossFadeSlerpsTheTwoClipsByTheFadeWeight) {
    // The yaws are 120 degrees apart, so the fade passes -40 + 0.5 * 120 = 20 half-way and -40 +
    // 0.75 * 120 = 50 at three quarters.
    State("Left", Turn("Left", 1.0f, true, -40, -40));
    State("Right", Turn("Right", 1.0f, true, 80, 80));
    auto lean = std::make_shared<BoneClip>();
    lean->name = "Lean";
    // This clip has no curve for the hips, which sets up the last part of the test, where each
    // bone is known to only one side of the fade.
    lean->Add("Prop").AddRotationKey(0, Quaternion::Euler(0, 0, 90));
    State("Lean", lean);
    Start();
    world.Step();
    ExpectRot(hips->localRotation(), Quaternion::Euler(0, -40, 0));
    anim->CrossFadeInFixedTime("Right", 1.0f);
    world.Step(4);  // half-way
    EXPECT_TRUE(anim->IsInTransition(0));
    ExpectRot(hips->localRotation(), Quaternion::Euler(0, 20, 0));
    world.Step(2);  // three quarters
    ExpectRot(hips->localRotation(), Quaternion::Euler(0, 50, 0));
    world.Step(2);
    // Eight steps make exactly the one second of the fade, and the transition must already be over
    // on that step, not on the next.
    EXPECT_FALSE(anim->IsInTransition(0));
    ExpectRot(hips->localRotation(), Quaternion::Euler(0, 80, 0));

    // A bone only the destination moves starts from its rest pose; the hips, which only the
    // source moves, head back to theirs.
    anim->CrossFadeInFixedTime("Lean", 1.0f);
    // Half-way through the fade, the prop is between its rest roll of 30 and the clip's 90, at 60.
    // The hips are between 80 and their rest yaw of 0, at 40.
    world.Step(4);
    ExpectRot(prop->localRotation(), Quaternion::Euler(0, 0, 60));
    ExpectRot(hips->localRotation(), Quaternion::Euler(0, 40, 0));
}

TEST_F(BonePoseTest, BonesTheNewStateLeavesAloneGoBackToRest) {
    auto both = Turn("Both", 1.0f, true, 60, 60);
    both->Add("Prop").AddPositionKey(PositionKey(0, {0, 3, 0}));
    // bones[0] is the hips curve made by Turn, so the hips now have a rotation and a position
    // channel.
    both->bones[0].AddPositionKey(PositionKey(0, {0, 1.5f, 0}));
    State("Both", both);
    State("HipsOnly", Turn("HipsOnly", 1.0f, true, -30, -30));
    Start();
    world.Step();
    ExpectNear(prop->localPosition(), {0, 3, 0});
    ExpectNear(hips->localPosition(), {0, 1.5f, 0});
    anim->Play("HipsOnly");  // a hard switch, no fade
    world.Step();
    // HipsOnly still drives the hips' rotation but has no position keys. Rest is therefore
    // restored channel by channel: the height returns to 1 although the bone itself is still
    // animated.
    ExpectRot(hips->localRotation(), Quaternion::Euler(0, -30, 0));
    ExpectNear(hips->localPosition(), {0, 1, 0});  // the channel this clip lacks is at rest
    ExpectNear(prop->localPosition(), {0, 0, 0});
    // The prop has no curve at all in the new state, so its rotation must still be the rest roll
    // of 30.
    ExpectRot(prop->localRotation(), Quaternion::Euler(0, 0, 30));
}

TEST_F(BonePoseTest, BonesMissingFromTheRigAreReportedOnceAndTheOthersStillMove) {
    auto clip = Turn("Partial", 1.0f, true, 0, 90);
    clip->Add("Tail").AddRotationKey(0, Quaternion::Euler(10, 0, 0));
    clip->Add("Prop").AddPositionKey(PositionKey(0, {0, 2, 0}));  // by transform name, not a humanoid bone
    State("Partial", clip);
    Start();
    world.Step(4);
    ExpectRot(hips->localRotation(), Quaternion::Euler(0, 45, 0));
    ExpectNear(prop->localPosition(), {0, 2, 0});
    // Four updates ran with the unknown bone in the clip, yet the warning is counted once, so it
    // must not be repeated every frame.
    EXPECT_EQ(world.log().Count("Animator on 'Rig': clip 'Partial' moves bone 'Tail', which is not on this rig"), 1);
}

// A right arm along +x from the shoulder at (0, 2, 0): upper 1 m, lower 1 m.
class TwoBoneIkTest : public ::testing::Test {
protected:
    testing_support::HeadlessWorld world{0.125f};
    Animator* anim = nullptr;
    Transform* upper = nullptr;
    Transform* lower = nullptr;
    Transform* hand = nullptr;

    // Feeds the test's goal to the animator from inside the IK callback. It sits on the same
    // object as the Animator, which is how GetComponent finds it. Everything is set again on each
    // call, so a test only changes the fields and steps. The position weight is fixed at 1, while
    // rotation and hint have no effect until their weights are raised.
    class Goal : public Component {
    public:
        Vector3 goal;
        Quaternion rotation = Quaternion::identity;
        float rotationWeight = 0;
        Vector3 hint;
        float hintWeight = 0;
        void OnAnimatorIK(int) override {
            auto* a = GetComponent<Animator>();
            a->SetIKPositionWeight(AvatarIKGoal::RightHand, 1);
            a->SetIKPosition(AvatarIKGoal::RightHand, goal);
            a->SetIKRotationWeight(AvatarIKGoal::RightHand, rotationWeight);
            a->SetIKRotation(AvatarIKGoal::RightHand, rotation);
            a->SetIKHintPositionWeight(AvatarIKHint::RightElbow, hintWeight);
            a->SetIKHintPosition(AvatarIKHint::RightElbow, hint);
        }
    };
    Goal* driver = nullptr;

    void SetUp() override {
        SceneObject* root = world.Make("Arm");
        upper = world.Make("U", root->transform())->transform();
        upper->SetLocalPosition({0, 2, 0});
        lower = world.Make("L", upper)->transform();
        lower->SetLocalPosition({1, 0, 0});
        hand = world.Make("H", lower)->transform();
        hand->SetLocalPosition({1, 0, 0});
        auto c = std::make_shared<AnimatorController>();
        // The IK pass is a setting of the layer, and the goals in this fixture are supplied
        // through OnAnimatorIK, so it has to be on.
        c->AddLayer().ikPass = true;
        // The state has no clip, so the arm that IK starts from is the straight rest pose, with
        // the hand at (2, 2, 0).
        c->layers[0].AddState("Idle", 1, true);
        anim = root->AddComponent<Animator>();
        anim->SetRuntimeAnimatorController(c);
        anim->SetAvatar(Avatar::Humanoid("Arm", {{HumanBodyBones::RightUpperArm, "U"},
                                                 {HumanBodyBones::RightLowerArm, "L"},
                                                 {HumanBodyBones::RightHand, "H"}}));
        driver = root->AddComponent<Goal>();
    }
};

TEST_F(TwoBoneIkTest, ReachableGoalsAreReachedWithBoneLengthsKeptAndTheElbowOnTheHintSide) {
    struct Case {
        Vector3 goal;
        Vector3 hint;
    };
    // All goals are nearer than the 2 m reach; the first is (1.2, 0.3, 0.4) from the shoulder, 1.3
    // m away. The first two cases share that goal but put the hint above and then below, so the
    // elbow has to change sides.
    const Case cases[] = {
        {{1.2f, 2.3f, 0.4f}, {0.5f, 3, 0}},
        {{1.2f, 2.3f, 0.4f}, {0.5f, 1, 0}},
        {{0.3f, 1.2f, 0.5f}, {0, 2, -2}},
        {{0.1f, 2.0f, 1.5f}, {2, 2, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.goal.x << "," << k.goal.y << "," << k.goal.z);
        driver->goal = k.goal;
        driver->hint = k.hint;
        driver->hintWeight = 1;
        world.Step();
        ExpectNear(hand->position(), k.goal, 2e-3f);
        EXPECT_NEAR((lower->position() - upper->position()).Magnitude(), 1.0f, 1e-4f);
        EXPECT_NEAR((hand->position() - lower->position()).Magnitude(), 1.0f, 1e-4f);
        // The elbow lies in the plane of shoulder, goal and hint, on the hint's side of the line.
        const Vector3 pa = upper->position();
        const Vector3 axis = Vector3::Normalize(k.goal - pa);
        // Removes the part of a vector that runs along the shoulder-to-goal line and leaves its
        // sideways offset from that line. Comparing these offsets ignores how far along the arm
        // the elbow or the hint lies.
        auto across = [&](Vector3 v) { return v - axis * Vector3::Dot(v, axis); };
        const Vector3 elbowOff = Vector3::Normalize(across(lower->position() - pa));
        const Vector3 hintOff = Vector3::Normalize(across(k.hint - pa));
        // For unit vectors, 0.999 means the two offsets point within about 2.6 degrees of each
        // other.
        EXPECT_GT(Vector3::Dot(elbowOff, hintOff), 0.999f);
    }
}

TEST_F(TwoBoneIkTest, UnreachableGoalsStretchTowardThemWithoutNaNs) {
    // The goals are between 5 and 12 m from the shoulder, against a reach of 2 m. For (5, 2, 0)
    // the hand should stop at (2, 2, 0), with the elbow at (1, 2, 0).
    const Vector3 goals[] = {{5, 2, 0}, {0, 2, 9}, {0, -10, 0}, {-3, 5, -3}};
    for (Vector3 g : goals) {
        driver->goal = g;
        world.Step();
        const Vector3 pa = upper->position();
        ASSERT_TRUE(Finite(hand->position()) && Finite(lower->position()));
        const Vector3 dir = Vector3::Normalize(g - pa);
        ExpectNear(hand->position(), pa + dir * 2.0f, 2e-2f);  // fully stretched along the line
        ExpectNear(lower->position(), pa + dir * 1.0f, 2e-2f);
    }
    // A goal on the shoulder itself, or not a number, or a hint that is not a number, leaves the
    // arm finite.
    const float nan = std::nanf("");
    // This goal is about 1.22 m away and can be reached. The NaN hint must therefore be ignored,
    // not spoil the solve: the hand still has to arrive.
    driver->goal = {1, 2.5f, 0.5f};
    driver->hint = {nan, 0, 0};
    driver->hintWeight = 1;
    world.Step();
    EXPECT_TRUE(Finite(hand->position()));
    ExpectNear(hand->position(), {1, 2.5f, 0.5f}, 2e-3f);
    driver->hintWeight = 0;
    // The first goal lies on the shoulder, so there is no direction to normalise and the distance
    // is zero. The hint weight is 0 again, which leaves the goal as the only bad input. No
    // particular pose is expected, only finite positions.
    for (Vector3 g : {Vector3{0, 2, 0}, Vector3{nan, 2, 0}}) {
        driver->goal = g;
        world.Step();
        EXPECT_TRUE(Finite(hand->position()));
        EXPECT_TRUE(Finite(lower->position()));
    }
}

TEST_F(TwoBoneIkTest, TheHandTakesTheGoalRotationByItsWeight) {
    // The goal is off to the side, so the arm has to bend. The hand must still show the goal
    // rotation in world space, whatever turn it inherits from the lower arm.
    driver->goal = {1, 2, 1};
    driver->rotation = Quaternion::Euler(0, 90, 0);
    driver->rotationWeight = 1;
    world.Step();
    ExpectRot(hand->rotation(), Quaternion::Euler(0, 90, 0));
    ExpectNear(hand->position(), {1, 2, 1});
    driver->rotationWeight = 0.5f;
    // This goal is where the hand rests with the arm straight, so before weighting the hand is
    // unrotated and half of a 90 degree roll is 45. It is also the very limit of reach, and the
    // wider tolerance leaves room for a slight bend.
    driver->goal = {2, 2, 0};
    driver->rotation = Quaternion::Euler(0, 0, 90);
    world.Step();
    ExpectRot(hand->rotation(), Quaternion::Euler(0, 0, 45), 0.5f);
}
