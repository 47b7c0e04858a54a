// The IK rig and the small records: requests addressed by rig id with per-target weights, the NPC's
// own release requests, the toggle button's looks and the clone's chosen look.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/ui/Graphic.h"
#include "game/vehicles/ActiveGetToDriveable.h"
#include "game/vehicles/AnimationEvents.h"
#include "game/vehicles/AnimatorIK.h"
#include "game/vehicles/DriveableCore.h"
#include "tests/game/vehicles/VehiclesFixture.h"

namespace vehicles_test {
namespace {

using engine::AvatarIKGoal;

// These tests work on bare rigs without a vehicle or a coordinator. A request sent through SendIK
// fills the rig's target fields, and a later OnAnimatorIK pass turns them into animator weights.
// The tests call that pass by hand, so they can look at the state between the two steps.
class DriverIKTest : public testing_support::WorldTest {
protected:
    // The animator reference is assigned here explicitly. The name is just a label: requests find
    // a rig by the instance id of its transform.
    AnimatorIK* Rig(const std::string& name) {
        SceneObject* o = Make(name);
        auto* anim = o->AddComponent<engine::Animator>();
        auto* ik = o->AddComponent<AnimatorIK>();
        ik->animator = anim;
        return ik;
    }
    engine::Transform* Point(const std::string& name, Vector3 at) {
        SceneObject* o = Make(name);
        o->transform()->SetPosition(at);
        return o->transform();
    }
    // Reads the animator and not the rig's target fields, so a new request shows up here only
    // after the next OnAnimatorIK pass.
    static float Weight(AnimatorIK* ik, AvatarIKGoal g) { return ik->animator->GetIKPositionWeight(g); }
};

TEST_F(DriverIKTest, EveryGivenTargetIsAppliedAtFullWeightAndEveryEmptyOneReleased) {
    AnimatorIK* ik = Rig("Clone");
    engine::Transform* handle = Point("Handle", {1, 1, 0});
    engine::Transform* leftPedal = Point("PedalL", {0, 0.2f, 1});
    engine::Transform* rightPedal = Point("PedalR", {0.3f, 0.2f, 1});
    struct Case {
        const char* what;
        engine::Transform *look, *lh, *rh, *lf, *rf;
    };
    // The cases run in order on the same rig, so each change also tests a release. The left hand
    // goes from 1 in the first case to 0 in the second, and the last case must bring the look
    // weight down from 1. Reordering the rows changes which releases are covered.
    const Case cases[] = {
        {"door handle", nullptr, handle, nullptr, nullptr, nullptr},
        {"feet on the pedals", nullptr, nullptr, nullptr, leftPedal, rightPedal},
        {"handle and pedals", nullptr, handle, nullptr, leftPedal, rightPedal},
        {"look only", handle, nullptr, nullptr, nullptr, nullptr},
        {"all released", nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SendIK(ik->transform()->GetInstanceID(), k.look, k.lh, k.rh, k.lf, k.rf);
        ik->OnAnimatorIK(0);
        const std::pair<AvatarIKGoal, engine::Transform*> goals[] = {{AvatarIKGoal::LeftHand, k.lh},
                                                                     {AvatarIKGoal::RightHand, k.rh},
                                                                     {AvatarIKGoal::LeftFoot, k.lf},
                                                                     {AvatarIKGoal::RightFoot, k.rf}};
        for (auto [goal, target] : goals) {
            EXPECT_FLOAT_EQ(Weight(ik, goal), target ? 1.0f : 0.0f) << static_cast<int>(goal);
            EXPECT_FLOAT_EQ(ik->animator->GetIKRotationWeight(goal), target ? 1.0f : 0.0f);
            // A position is compared only where a target was given. For a released goal the weight
            // of 0 is what counts, and the position left in the animator is not checked.
            if (target) {
                EXPECT_EQ(ik->animator->GetIKPosition(goal), target->position());
            }
        }
        EXPECT_FLOAT_EQ(ik->animator->GetLookAtWeight(), k.look ? 1.0f : 0.0f);
        if (k.look) {
            EXPECT_EQ(ik->animator->GetLookAtPosition(), k.look->position());
        }
    }
}

TEST_F(DriverIKTest, ARequestForAnotherRigChangesNothingOnThisOne) {
    AnimatorIK* mine = Rig("Clone");
    AnimatorIK* other = Rig("Npc");
    engine::Transform* wheel = Point("Wheel", {0, 1, 1});
    SendIK(mine->transform()->GetInstanceID(), nullptr, wheel, wheel, nullptr, nullptr);
    // The empty request is sent second on purpose. Had it reached the first rig as well, it would
    // have cleared the wheel from both hands, and the checks below would find weights of 0.
    SendIK(other->transform()->GetInstanceID(), nullptr, nullptr, nullptr, nullptr, nullptr);
    mine->OnAnimatorIK(0);
    EXPECT_EQ(mine->leftHandIK.get(), wheel);
    EXPECT_FLOAT_EQ(Weight(mine, AvatarIKGoal::LeftHand), 1.0f);
    EXPECT_FLOAT_EQ(Weight(mine, AvatarIKGoal::RightHand), 1.0f);
}

TEST_F(DriverIKTest, BeforeAnyRequestTheEditorModeHoldsAndADisabledRigDoesNothing) {
    AnimatorIK* ik = Rig("Clone");
    engine::Transform* foot = Point("Foot", {0, 0, 1});
    ik->leftFootIK = foot;
    // The mode set on the component decides which goals are applied until a request arrives. With
    // hands only, the foot stays at 0 although its target is already set.
    ik->animatorIKType = AnimatorIK::AnimatorIKType::JustHands;
    ik->OnAnimatorIK(0);
    EXPECT_FLOAT_EQ(Weight(ik, AvatarIKGoal::LeftFoot), 0.0f) << "hands only: the foot target waits";
    ik->animator->SetEnabled(false);
    // The request arrives while the animator is off. The pass that follows writes no weight, but
    // the request is kept.
    SendIK(ik->transform()->GetInstanceID(), nullptr, nullptr, nullptr, foot, nullptr);
    ik->OnAnimatorIK(0);
    EXPECT_FLOAT_EQ(Weight(ik, AvatarIKGoal::LeftFoot), 0.0f);
    ik->animator->SetEnabled(true);
    // No second request is sent. This pass applies the one stored while the animator was off, and
    // the foot goes to 1 although the component started out with hands only.
    ik->OnAnimatorIK(0);
    EXPECT_FLOAT_EQ(Weight(ik, AvatarIKGoal::LeftFoot), 1.0f);
}

TEST_F(DriverIKTest, ThePulledNpcLetsGoWithItsLeftSideThenOfEverything) {
    AnimatorIK* ik = Rig("Npc");
    auto* events = ik->gameObject()->AddComponent<AnimationEvents>();
    engine::Transform* rh = Point("WheelRight", {0.2f, 1, 1});
    engine::Transform* rf = Point("PedalRight", {0.2f, 0.2f, 1});
    engine::Transform* lh = Point("WheelLeft", {-0.2f, 1, 1});
    // The targets are given twice: here for the events component, which builds its own release
    // requests from them, and below through SendIK for the rig, which starts out holding them.
    events->drivingIK.leftHandIK = lh;
    events->drivingIK.rightHandIK = rh;
    events->drivingIK.rightFootIK = rf;
    SendIK(ik->transform()->GetInstanceID(), nullptr, lh, rh, nullptr, rf);
    // Lets go of the left side while the right hand and foot keep their targets, so the NPC still
    // holds on with its right until the second event.
    events->OnLeftHandFoot();
    EXPECT_FALSE(ik->leftHandIK);
    EXPECT_EQ(ik->rightHandIK.get(), rh);
    EXPECT_EQ(ik->rightFootIK.get(), rf);
    events->OnLerpToDrop();
    EXPECT_FALSE(ik->rightHandIK);
    EXPECT_FALSE(ik->rightFootIK);
}

TEST_F(DriverIKTest, NamedAnimationEventsReachTheirListeners) {
    // Messages are looked up by name, so the handlers must be registered before one is sent. The
    // expected result of 1 matches the single AnimationEvents component on the object.
    AnimationEvents::RegisterMethods();
    SceneObject* o = Make("Rider");
    o->AddComponent<AnimationEvents>();
    std::vector<std::string> heard;
    auto sub = AnimationEvents::OnAnimationEventTriggered.Subscribe([&](std::string e) { heard.push_back(e); });
    EXPECT_EQ(engine::SendMessage(*o, "OnAnimationEvent", std::string("OnLeftHandIK")), 1);
    EXPECT_EQ(heard, std::vector<std::string>{"OnLeftHandIK"});
}

TEST_F(DriverIKTest, AToggleButtonShowsItsSpritesOrFallsBackToTints) {
    content::ui::Canvas("Canvas");
    auto* button = content::ui::Button("Toggle", engine::FindObjectByName("Canvas")->transform(),
                                       content::ui::Place::Center({0, 0}, {10, 10}), "T");
    auto* image = button->GetComponent<engine::ui::Image>();
    ASSERT_NE(image, nullptr);
    Driveable::Core::ToggleButton t;
    t.button = button;
    int ons = 0, offs = 0;
    // The state flips on each call. The first leaves it on and the image white, the second leaves
    // it off and the image green, and each callback has then run once.
    t.Toggle([&] { ++ons; }, [&] { ++offs; });
    EXPECT_TRUE(t.toggled);
    EXPECT_EQ(image->color, engine::Color(1, 1, 1, 1));
    t.Toggle([&] { ++ons; }, [&] { ++offs; });
    EXPECT_EQ(image->color, engine::Color(0, 1, 0, 1));
    EXPECT_EQ(ons, 1);
    EXPECT_EQ(offs, 1);
    // The sprites are registered and named only after both tints have been checked, so one button
    // covers first the fallback and then the pictures.
    engine::ui::Sprites::Register("drift_on", {4, 4});
    engine::ui::Sprites::Register("drift_off", {4, 4});
    t.onSprite = "drift_on";
    t.offSprite = "drift_off";
    // Both callbacks may be empty; the look still changes. This third call switches the state on
    // again and shows the off sprite, and the fourth switches it off and shows the on sprite.
    t.Toggle(nullptr, nullptr);
    EXPECT_EQ(image->sprite(), "drift_off");
    t.Toggle(nullptr, nullptr);
    EXPECT_EQ(image->sprite(), "drift_on");
}

TEST_F(DriverIKTest, ANewCloneWearsTheChosenLookAndTakesItsScale) {
    struct Case {
        int index;
        // The look expected to be visible. It differs from the index only for 7, which lies beyond
        // the two looks and falls back to look 0.
        int shown;
    };
    for (Case k : {Case{1, 1}, Case{0, 0}, Case{7, 0}}) {
        SCOPED_TRACE(k.index);
        ActiveGetToDriveable::activeIndex = k.index;
        SceneObject* clone = Make("Clone");
        // The clone stays inactive until its list of looks is filled, because the choice is made
        // on activation. The static index has to be set before that too.
        clone->SetActive(false);
        auto* looks = clone->AddComponent<ActiveGetToDriveable>();
        for (int i = 0; i < 2; ++i) {
            SceneObject* model = Make("Look" + std::to_string(i), clone->transform());
            model->transform()->SetLocalScale({1.1f + i * 0.1f, 1.1f + i * 0.1f, 1.1f + i * 0.1f});
            looks->getTo.push_back({model, nullptr});
        }
        clone->SetActive(true);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(looks->getTo[i].model->activeSelf(), i == k.shown);
        // The scale moves from the model to the clone. For index 1 the clone becomes 1.1 + 0.1 =
        // 1.2 and the model goes back to 1, so the size on screen stays the same and is not
        // applied twice.
        EXPECT_NEAR(clone->transform()->localScale().x, 1.1f + k.shown * 0.1f, 1e-5f);
        EXPECT_EQ(looks->getTo[k.shown].model->transform()->localScale(), Vector3(1, 1, 1));
    }
    // The index is static, so it is put back to 0 for the tests that follow.
    ActiveGetToDriveable::activeIndex = 0;
}

}  // namespace
}  // namespace vehicles_test
