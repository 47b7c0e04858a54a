/*
 * Checks when an animation state's timed event reaches the receiver on the same object, and how
 * often. The fixture builds one rider with two states, each carrying a behaviour that names an
 * event, and a receiver that appends to a shared list when that name arrives. The tests advance
 * the world by frames or seconds, switch states with Play, and then compare the list.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "game/core/AnimationEventReceiver.h"
#include "game/core/AnimationEventStateBehaviour.h"
#include "tests/support/HeadlessWorld.h"

using Tovrin::Events::AnimationEventReceiver;
using Tovrin::Events::AnimationEventStateBehaviour;

namespace {

AnimationEventStateBehaviour At(std::string name, float time) {
    AnimationEventStateBehaviour b;
    b.eventName = std::move(name);
    b.triggerTime = time;
    return b;
}

// A rider: "Idle" (1 s, looping) fires "Step" at 0; "Grab" (1 s, once) fires "Reach" halfway.
class StateEventsTest : public testing_support::WorldTest {
protected:
    void SetUp() override {
        auto controller = std::make_shared<engine::AnimatorController>();
        auto& layer = controller->AddLayer();
        layer.AddState("Idle", 1.0f, true).AddBehaviour(At("Step", 0.0f));
        layer.AddState("Grab", 1.0f, false).AddBehaviour(At("Reach", 0.5f));
        rider = Make("Rider");
        receiver = rider->AddComponent<AnimationEventReceiver>();
        receiver->animationEvents.resize(2);
        receiver->animationEvents[0].eventName = "Step";
        receiver->animationEvents[0].OnAnimationEvent.AddListener([this] { fired.push_back("Step"); });
        receiver->animationEvents[1].eventName = "Reach";
        receiver->animationEvents[1].OnAnimationEvent.AddListener([this] {
            fired.push_back("Reach");
            // The frame number lets a test measure how late the event came, not just that it came.
            reachFrame = engine::Time::frameCount();
        });
        animator = rider->AddComponent<engine::Animator>();
        animator->SetRuntimeAnimatorController(controller);
    }
    engine::SceneObject* rider = nullptr;
    AnimationEventReceiver* receiver = nullptr;
    engine::Animator* animator = nullptr;
    std::vector<std::string> fired;
    int64_t reachFrame = -1;
};

TEST_F(StateEventsTest, TriggerTimeZeroFiresOnTheFirstUpdateAndOncePerVisitOfALoop) {
    Step(1);
    EXPECT_EQ(fired, std::vector<std::string>{"Step"});
    StepSeconds(3.0f);  // three more loops of Idle
    EXPECT_EQ(fired, std::vector<std::string>{"Step"});
}

TEST_F(StateEventsTest, HalfwayTriggerFiresOnceHalfwayThroughTheFirstCycle) {
    Step(1);
    fired.clear();
    animator->Play("Grab");
    const int64_t start = engine::Time::frameCount();
    // At 0.4 s the 1 s state has not reached its 0.5 trigger, so the list must still be empty.
    StepSeconds(0.4f);
    EXPECT_TRUE(fired.empty());
    StepSeconds(1.6f);  // well past the end: a finished state stays current
    EXPECT_EQ(fired, std::vector<std::string>{"Reach"});
    // Half of a 1 s state is 0.5 s, or 30 frames at 60 per second; the upper bound leaves two
    // frames of slack.
    EXPECT_GE(reachFrame - start, 30);
    EXPECT_LE(reachFrame - start, 32);
}

TEST_F(StateEventsTest, EveryNewVisitFiresAgain) {
    Step(1);
    for (int visit = 0; visit < 3; ++visit) {
        animator->Play("Grab");
        StepSeconds(0.7f);
        animator->Play("Idle");
        StepSeconds(0.1f);
    }
    // The leading Step belongs to the visit of Idle before the loop. Each round adds Reach, since
    // 0.7 s passes the 0.5 s trigger, and Step on the return to Idle: 1 + 3 x 2 = 7 entries.
    EXPECT_EQ(fired, (std::vector<std::string>{"Step", "Reach", "Step", "Reach", "Step", "Reach", "Step"}));
}

TEST_F(StateEventsTest, WithoutAReceiverNothingHappens) {
    // Removes the component alone: the rider and its animator stay, so Idle still plays with an
    // event that has no taker.
    engine::DestroyImmediate(receiver);
    Step(3);
    EXPECT_TRUE(fired.empty());
    for (const auto& e : log().Entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
}

}  // namespace
