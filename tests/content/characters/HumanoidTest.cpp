/*
 * Checks the humanoid characters from roster data through built skeleton to animation clips.
 * Bodies are built by look id, then their bones are measured at rest or with a clip frozen at a
 * chosen time. The animator controller is also inspected as data: its states, loop flags, clip
 * lengths and timed events. The last test joins the parts, with a key press driving a walker whose
 * child body has to change state and move its feet. Lengths are in metres, and expected heights
 * are multiplied by the look's height factor where a test covers looks of different size.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "content/characters/Humanoid.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshRenderer.h"
#include "packages/character/ThirdPersonCharacter.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using content::HumanoidRoster;
using B = engine::HumanBodyBones;
namespace states = content::humanoid_states;

namespace {
// Build creates a body in the fixture's world, and PoseAt puts its animator at an exact moment of
// a clip so that bone positions can be compared.
class HumanoidTest : public testing_support::WorldTest {
protected:
    SceneObject* Build(int look) {
        SceneObject* o = content::BuildHumanoid(look);
        return o;
    }
    // The pose of `state` at clip time t, read in the character's own frame.
    struct Pose {
        // Only the animator is held, not a copy of the bones. A later PoseAt on the same animator
        // changes what an earlier Pose returns, so read the values you need before posing again.
        Animator* anim;
        Vector3 At(B bone) const {
            // Converting to the character's frame keeps the numbers independent of where the body
            // stands or faces: +z is its front and +y is up.
            return anim->transform()->InverseTransformPoint(anim->GetBoneTransform(bone)->position());
        }
    };
    Pose PoseAt(Animator* anim, const char* state, float t) {
        anim->PlayInFixedTime(state, 0, t);
        // Play only selects the state and time. The zero-length update writes that pose to the
        // bones without moving the clip on.
        anim->Update(0);
        return {anim};
    }
};

// Looks one level down only, so meshes that belong to a child bone further along the limb are not
// counted for this one.
int MeshesUnder(Transform* bone) {
    int n = 0;
    for (Transform* c : bone->children())
        if (c->gameObject()->GetComponent<MeshRenderer>()) ++n;
    return n;
}
}  // namespace

TEST_F(HumanoidTest, EveryRosterLookBuildsWithEveryBoneMappedAndMeshed) {
    const auto& roster = HumanoidRoster();
    // Fatal, because later tests build looks 1 and 2 by number and a short roster would make the
    // rest meaningless.
    ASSERT_GE(roster.size(), 4u);
    std::set<std::string> names;
    for (size_t i = 0; i < roster.size(); ++i) {
        const content::HumanoidLook& look = roster[i];
        SCOPED_TRACE(look.name);
        // Ids double as indices into the roster. The next check compares addresses, so the lookup
        // has to return the roster's own entry, not an equal copy.
        EXPECT_EQ(look.id, static_cast<int>(i));
        EXPECT_EQ(content::FindHumanoidLook(look.id), &look);
        names.insert(look.name);

        SceneObject* root = Build(look.id);
        EXPECT_EQ(root->name(), "Character_" + std::to_string(look.id));
        auto* anim = root->GetComponent<Animator>();
        ASSERT_NE(anim, nullptr);
        EXPECT_TRUE(anim->isHuman());
        for (B bone : content::kHumanoidBones) {
            Transform* t = anim->GetBoneTransform(bone);
            ASSERT_NE(t, nullptr) << HumanBoneName(bone);
            EXPECT_EQ(t->gameObject()->name(), HumanBoneName(bone));
            // Shoulders may be bare joints with a minimum of 0 meshes; the other bones need at
            // least 1.
            EXPECT_GE(MeshesUnder(t), bone == B::LeftShoulder || bone == B::RightShoulder ? 0 : 1)
                << HumanBoneName(bone);
            EXPECT_EQ(t->localScale(), Vector3::one) << "bones stay unscaled so rotations never shear";
        }
        // The chain a two-bone solve and the clips rely on.
        const std::pair<B, B> parentOf[] = {
            {B::Spine, B::Hips},
            {B::Chest, B::Spine},
            {B::Neck, B::Chest},
            {B::Head, B::Neck},
            {B::LeftShoulder, B::Chest},
            {B::LeftUpperArm, B::LeftShoulder},
            {B::LeftLowerArm, B::LeftUpperArm},
            {B::LeftHand, B::LeftLowerArm},
            {B::RightHand, B::RightLowerArm},
            {B::LeftUpperLeg, B::Hips},
            {B::LeftLowerLeg, B::LeftUpperLeg},
            {B::LeftFoot, B::LeftLowerLeg},
            {B::RightUpperLeg, B::Hips},
            {B::RightLowerLeg, B::RightUpperLeg},
            {B::RightFoot, B::RightLowerLeg},
        };
        // Compares direct parents, so an extra node slipped in between two bones fails even if the
        // limb looks the same.
        for (auto [child, parent] : parentOf)
            EXPECT_EQ(anim->GetBoneTransform(child)->parent(), anim->GetBoneTransform(parent)) << HumanBoneName(child);

        // Standing as built: head over chest over hips over knees over feet; left on the left.
        auto y = [&](B b) { return anim->GetBoneTransform(b)->position().y; };
        EXPECT_GT(y(B::Head), y(B::Chest));
        EXPECT_GT(y(B::Chest), y(B::Hips));
        EXPECT_GT(y(B::Hips), y(B::LeftLowerLeg));
        EXPECT_GT(y(B::LeftLowerLeg), y(B::LeftFoot));
        // The ankle height scales with the look: a height factor of 0.9 would put it at 0.072.
        EXPECT_NEAR(y(B::LeftFoot), 0.08f * look.height, 0.01f);
        // Adds an allowance for the skull above the head bone. With a height factor of 1 the bone
        // itself has to be higher than 1.4.
        EXPECT_GT(y(B::Head) + 0.2f * look.height, 1.6f);
        EXPECT_LT(anim->GetBoneTransform(B::LeftHand)->position().x, 0.0f);
        EXPECT_GT(anim->GetBoneTransform(B::RightFoot)->position().x, 0.0f);
    }
    // A set drops duplicates, so equal sizes mean that no two looks share a name.
    EXPECT_EQ(names.size(), roster.size());
    // The first index past the end and a negative one both give null, so callers have to check the
    // result.
    EXPECT_EQ(content::FindHumanoidLook(static_cast<int>(roster.size())), nullptr);
    EXPECT_EQ(content::FindHumanoidLook(-1), nullptr);
}

TEST_F(HumanoidTest, LooksDifferInClothesSkinHairAndBuild) {
    const auto& roster = HumanoidRoster();
    std::set<std::string> tops, skins, styles, builds;
    // Channels are cut to whole steps of 0 to 255, so 0.5 becomes 127. Two colours that differ by
    // less than a step can count as the same, which stops a difference nobody could see from
    // passing as variety.
    auto key = [](Color c) {
        return std::to_string(int(c.r * 255)) + "," + std::to_string(int(c.g * 255)) + "," +
               std::to_string(int(c.b * 255));
    };
    for (const auto& l : roster) {
        tops.insert(key(l.top));
        skins.insert(key(l.skin));
        styles.insert(std::to_string(static_cast<int>(l.hairStyle)));
        // Height and build form one key, so two looks may share a height as long as their builds
        // differ.
        builds.insert(std::to_string(l.height) + "x" + std::to_string(l.build));
    }
    EXPECT_EQ(tops.size(), roster.size());
    EXPECT_EQ(skins.size(), roster.size());
    // Hair styles may repeat, unlike tops, skins and builds, which have to be unique across the
    // roster.
    EXPECT_GE(styles.size(), 3u);
    EXPECT_EQ(builds.size(), roster.size());
}

TEST_F(HumanoidTest, UnknownLookFallsBackToTheFirstWithAWarning) {
    // The id is outside the roster, yet the caller still gets a usable body: look 0, named after
    // the look really built rather than the one asked for.
    SceneObject* o = Build(99);
    EXPECT_EQ(o->name(), "Character_0");
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Unknown character look 99; look 0 used"));
}

TEST_F(HumanoidTest, TemplatesAreRegisteredByLookId) {
    content::RegisterHumanoidTemplates();
    for (const auto& l : HumanoidRoster()) {
        Template t = FindTemplate("Character_" + std::to_string(l.id));
        ASSERT_TRUE(t) << l.name;
        // The instance has to keep the template's exact name and take the given position. The bone
        // lookup below shows that the Animator's mapping works on the instance too.
        SceneObject* o = Instantiate(t, Vector3{2, 0, 3}, Quaternion::identity);
        EXPECT_EQ(o->name(), "Character_" + std::to_string(l.id));
        EXPECT_EQ(o->transform()->position(), Vector3(2, 0, 3));
        EXPECT_NE(o->GetComponent<Animator>()->GetBoneTransform(B::Head), nullptr);
    }
}

TEST_F(HumanoidTest, TheControllerHasEveryStateWithItsClipLoadedFromContent) {
    auto controller = content::HumanoidController();
    // Fatal, because the next line indexes layer 0.
    ASSERT_EQ(controller->layers.size(), 1u);
    const auto& layer = controller->layers[0];
    EXPECT_TRUE(layer.ikPass);
    EXPECT_EQ(layer.states[static_cast<size_t>(layer.DefaultStateIndex())].name, states::kIdle);
    struct Case {
        const char* state;
        bool loop;
    };
    // Cycles and held poses loop, while one-off moves do not and so stay on their last frame. The
    // seating test relies on that when it asks for times past a clip's end.
    const Case cases[] = {
        {states::kIdle, true},
        {states::kWalk, true},
        {states::kRun, true},
        {states::kEnteringCar, false},
        {states::kEnterCarSecondHalf, false},
        {states::kExitingCar, false},
        {states::kPullStart, false},
        {states::kPull, true},
        {states::kPullStop, false},
        {states::kPulledFromSeat, false},
        {states::kDriving, true},
        {states::kGetOnBike, false},
        {states::kGetOffBike, false},
        {states::kRiding, true},
    };
    // Ties the table to the state list: a state added to the content without a row here fails on
    // the count.
    ASSERT_EQ(content::HumanoidStateNames().size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        const int idx = layer.FindState(StringToHash(c.state));
        // Guards the cast below, since a negative index turned into size_t would become a huge
        // one.
        ASSERT_GE(idx, 0);
        const AnimatorState& s = layer.states[static_cast<size_t>(idx)];
        ASSERT_NE(s.motion, nullptr);
        EXPECT_EQ(s.loop, c.loop);
        // The state carries its own copy of the clip length, and the two have to agree because
        // code such as the gait test below times itself by the state's value.
        EXPECT_FLOAT_EQ(s.length, s.motion->length);
        EXPECT_GE(s.motion->bones.size(), 10u);  // a whole-body motion, not a stray curve
        for (const BoneCurve& curve : s.motion->bones) {
            const auto& bones = content::kHumanoidBones;
            // Curves name their bones by text, so this catches a name that matches no bone in the
            // skeleton.
            EXPECT_TRUE(std::any_of(bones.begin(), bones.end(), [&](B b) { return curve.bone == HumanBoneName(b); }))
                << curve.bone;
        }
    }
    // Walking and running step twice a cycle, half a cycle apart.
    for (const char* gait : {states::kWalk, states::kRun}) {
        const auto& s = layer.states[static_cast<size_t>(layer.FindState(StringToHash(gait)))];
        ASSERT_EQ(s.events.size(), 2u) << gait;
        EXPECT_EQ(s.events[0].functionName, "OnFootStepSound");
        EXPECT_EQ(s.events[1].functionName, "OnFootStepSound");
        // The absolute value allows either order. In a clip 1.0 long, steps at 0.25 and 0.75 are
        // 0.5 apart and pass.
        EXPECT_NEAR(std::fabs(s.events[1].time - s.events[0].time), s.length * 0.5f, 1e-3f) << gait;
    }
    // The NPC's clip tells its receivers when to let go and when to drop.
    const auto& pulled = layer.states[static_cast<size_t>(layer.FindState(StringToHash(states::kPulledFromSeat)))];
    ASSERT_EQ(pulled.events.size(), 2u);
    EXPECT_EQ(pulled.events[0].functionName, "OnLeftHandFoot");
    EXPECT_EQ(pulled.events[1].functionName, "OnLerpToDrop");
    // Letting go has to come before the drop, so the order of the events counts as well as their
    // names.
    EXPECT_LT(pulled.events[0].time, pulled.events[1].time);
}

TEST_F(HumanoidTest, WalkAndRunSwingLegsInTurnWithArmsOpposite) {
    auto* anim = Build(0)->GetComponent<Animator>();
    struct Gait {
        const char* state;
        float minStride;  // front-to-back spread of the feet at the widest, metres
    };
    float strides[2] = {0, 0};
    const Gait gaits[] = {{states::kWalk, 0.5f}, {states::kRun, 0.8f}};
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE(gaits[g].state);
        const float length = content::HumanoidController()
                                 ->layers[0]
                                 .states[static_cast<size_t>(
                                     content::HumanoidController()->layers[0].FindState(StringToHash(gaits[g].state)))]
                                 .length;
        float widest = 0;
        int opposite = 0, samples = 0;
        for (int i = 0; i < 16; ++i) {
            // Dividing by 16 stops at 15/16 of the clip. The end of a loop is the same moment as
            // its start, so sampling it would count one pose twice.
            const Pose p = PoseAt(anim, gaits[g].state, length * i / 16.0f);
            const float feet = p.At(B::LeftFoot).z - p.At(B::RightFoot).z;
            const float hands = p.At(B::LeftHand).z - p.At(B::RightHand).z;
            widest = std::max(widest, std::fabs(feet));
            // Around the crossing point feet and hands are almost level and the sign of the gap
            // means little, so only clear spreads are judged.
            if (std::fabs(feet) > 0.15f && std::fabs(hands) > 0.05f) {
                ++samples;
                // A negative product means the two gaps have opposite signs: feet at 0.4 and hands
                // at -0.2 give -0.08.
                if (feet * hands < 0) ++opposite;  // the left hand swings back as the left foot steps out
            }
            // Feet stay under the body: below the hips, never through the ground.
            EXPECT_GT(p.At(B::LeftFoot).y, 0.05f);  // the ankle sits 0.08 m above the sole
            EXPECT_LT(p.At(B::LeftFoot).y, p.At(B::Hips).y - 0.2f);
        }
        EXPECT_GT(widest, gaits[g].minStride);
        // Without this, a clip with no clear spread would pass the next check as 0 == 0.
        EXPECT_GT(samples, 4);
        EXPECT_EQ(opposite, samples);
        strides[g] = widest;
    }
    EXPECT_GT(strides[1], strides[0]);  // a run strides further than a walk
}

TEST_F(HumanoidTest, IdleStandsAndDrivingSitsWithThighsForward) {
    // The heights below are plain metres with no scaling, so they suit look 0 only while its
    // height factor stays close to 1.
    auto* anim = Build(0)->GetComponent<Animator>();
    for (float t : {0.0f, 0.7f, 1.9f}) {
        const Pose idle = PoseAt(anim, states::kIdle, t);
        EXPECT_NEAR(idle.At(B::LeftFoot).y, 0.08f, 0.03f);
        EXPECT_NEAR(idle.At(B::Hips).y, 0.99f, 0.03f);
    }
    const Pose seated = PoseAt(anim, states::kDriving, 1.0f);
    // Copied out once as the reference point for the rest of the seated checks.
    const Vector3 hips = seated.At(B::Hips);
    EXPECT_NEAR(hips.y, 0.08f, 0.02f);  // the root is the seat point, the hips just above it
    for (B knee : {B::LeftLowerLeg, B::RightLowerLeg}) {
        EXPECT_NEAR(seated.At(knee).y, hips.y, 0.15f);  // thighs near level
        EXPECT_GT(seated.At(knee).z, hips.z + 0.35f);   // and pointing forward
    }
    EXPECT_GT(seated.At(B::LeftFoot).z, hips.z + 0.5f);                 // feet reach forward to the pedals
    EXPECT_GT(seated.At(B::LeftHand).z, seated.At(B::Chest).z + 0.2f);  // hands forward to the wheel
    EXPECT_GT(seated.At(B::Head).y, hips.y + 0.55f);                    // sitting up
}

TEST_F(HumanoidTest, GettingInEndsSeatedGettingOutEndsStandingAndPullingReachesForward) {
    auto* anim = Build(1)->GetComponent<Animator>();
    // A shorter look sits lower: the clips scale with the body.
    const float seat = 0.08f * content::FindHumanoidLook(1)->height;
    // Getting in has to end at the same hip height at which getting out starts, or the body would
    // jump between the clips. Both are held to the same seat value within 5 mm.
    const Pose inDone = PoseAt(anim, states::kEnterCarSecondHalf, 5.0f);  // held at its end
    EXPECT_NEAR(inDone.At(B::Hips).y, seat, 0.005f);
    const Pose outStart = PoseAt(anim, states::kExitingCar, 0.0f);
    EXPECT_NEAR(outStart.At(B::Hips).y, seat, 0.005f);
    const Pose outDone = PoseAt(anim, states::kExitingCar, 10.0f);
    EXPECT_NEAR(outDone.At(B::Hips).y, 0.99f * content::FindHumanoidLook(1)->height, 0.05f);
    const Pose ducking = PoseAt(anim, states::kEnteringCar, 10.0f);
    // Standing hips are near 0.99 times the height factor, so staying under 0.85 shows that the
    // body has bent down to get in.
    EXPECT_LT(ducking.At(B::Hips).y, 0.85f);
    const Pose pulling = PoseAt(anim, states::kPull, 0.0f);
    EXPECT_GT(pulling.At(B::LeftHand).z, pulling.At(B::Chest).z + 0.2f);
    EXPECT_GT(pulling.At(B::RightHand).z, pulling.At(B::Chest).z + 0.2f);
    const Pose dragged = PoseAt(anim, states::kPulledFromSeat, 1.0f);
    // The hand may be at most 0.1 below the head bone, far above where a hanging arm would leave
    // it.
    EXPECT_GT(dragged.At(B::LeftHand).y, dragged.At(B::Head).y - 0.1f);  // arms flung up
}

TEST_F(HumanoidTest, AWalkerWithAHumanoidBodyWalksItsLegs) {
    SceneObject* ground = Make("Ground");
    ground->AddComponent<BoxCollider>()->SetSize({200, 1, 200});
    ground->transform()->SetPosition({0, -0.5f, 0});
    SceneObject* player = Make("Player");
    auto* walker = player->AddComponent<character::ThirdPersonCharacter>();
    SceneObject* body = content::BuildHumanoid(2);
    body->transform()->SetParent(player->transform(), false);
    auto* anim = body->GetComponent<Animator>();
    // Lets the walker settle on the ground with no key down, so that the change to walking has a
    // known start.
    Step(30);
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName(states::kIdle));
    InputEvent e;
    e.type = InputEvent::Type::Key;
    e.key = KeyCode::W;
    e.down = true;
    // The key is never released, so the walk goes on through the stride measurement below.
    engine().GetOrAddSystem<InputSystem>().Apply(e);
    StepSeconds(0.5f);
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName(states::kWalk));
    // The walker's own idea of its state has to match what the animator is playing.
    EXPECT_EQ(walker->locomotionState(), states::kWalk);
    // The feet really move relative to the body over a stride.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 60; ++i) {
        Step();
        // Measured in the body's frame, so the player's travel over the ground adds nothing. Only
        // the leg swing can widen the range from lo to hi.
        const float z = body->transform()->InverseTransformPoint(anim->GetBoneTransform(B::LeftFoot)->position()).z;
        lo = std::min(lo, z);
        hi = std::max(hi, z);
    }
    EXPECT_GT(hi - lo, 0.4f);
}
