/*
 * Exercises a component that exposes an object's life cycle, two timed waits and its trigger
 * contacts as hooks. The fixture builds a board whose hooks append their names to one trace, so a
 * test reads order and count from that list. The board is configured while inactive and then
 * activated, which runs the awake and enable hooks at once and leaves start to the first step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/core/CustomEvents.h"
#include "tests/support/HeadlessWorld.h"

using Tovrin::Events::CustomEvents;

namespace {

class CustomEventsTest : public testing_support::WorldTest {
protected:
    // The board's destroy hook writes into trace, which goes before the world does.
    void TearDown() override {
        // The reference reads as empty once the board is gone, as in the life-cycle test, which
        // destroys it itself.
        if (boardRef) engine::DestroyImmediate(boardRef.get());
    }
    // Fields are set before the object's creation, as a scene builder does.
    CustomEvents* MakeBoard(bool disableOrNot, float timeToDisable, float delay) {
        board = Make("Board");
        // Holds back the awake and enable hooks, so the listeners added below are in place before
        // the first one runs.
        board->SetActive(false);
        auto* c = board->AddComponent<CustomEvents>();
        c->DisableOrNot = disableOrNot;
        c->TimeToDisable = timeToDisable;
        c->DelayEventTime = delay;
        for (auto [hook, name] : {std::pair{&c->AwakeEvent, "awake"},
                                  {&c->OnStartEvent, "start"},
                                  {&c->OnEnableEvent, "enable"},
                                  {&c->OnDisableEvent, "disable"},
                                  {&c->OnDestroyEvent, "destroy"},
                                  {&c->TriggerEnteredEvent, "enter"},
                                  {&c->EventAfterTime, "after"},
                                  {&c->TriggerExitedEvent, "exit"}})
            hook->AddListener([this, n = std::string(name)] { trace.push_back(n); });
        boardRef = engine::Ref<engine::SceneObject>(board);
        board->SetActive(true);
        return c;
    }
    std::vector<std::string> trace;
    engine::SceneObject* board = nullptr;
    engine::Ref<engine::SceneObject> boardRef;
};

TEST_F(CustomEventsTest, LifeCycleHooksRunInOrder) {
    MakeBoard(false, 5, 5);
    EXPECT_EQ(trace, (std::vector<std::string>{"awake", "enable"}));
    Step();
    EXPECT_EQ(trace.back(), "start");
    board->SetActive(false);
    board->SetActive(true);
    engine::Destroy(board);
    Step();
    // Switching off and on repeats disable and enable but not awake or start, and destruction runs
    // disable before destroy.
    EXPECT_EQ(trace, (std::vector<std::string>{"awake", "enable", "start", "disable", "enable", "disable", "destroy"}));
}

TEST_F(CustomEventsTest, DelayedEventWithoutDisabling) {
    MakeBoard(false, 0.5f, 1.0f);
    StepSeconds(0.9f);
    // The two checks bracket the 1.0 s delay: nothing at 0.9 s, one call by 1.1 s. The 0.5 s
    // disable time has passed by then without effect.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "after"), 0);
    StepSeconds(0.2f);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "after"), 1);
    StepSeconds(3.0f);
    EXPECT_TRUE(board->activeSelf()) << "DisableOrNot off: never deactivated";
}

TEST_F(CustomEventsTest, DisablesItsObjectAfterTheTime) {
    MakeBoard(true, 0.5f, 1.0f);
    // The checks at 0.45 s and 0.55 s bracket the 0.5 s disable time, well before the 1.0 s
    // delayed event is due.
    StepSeconds(0.45f);
    EXPECT_TRUE(board->activeSelf());
    StepSeconds(0.1f);
    EXPECT_FALSE(board->activeSelf());
    // Deactivating ended the delayed-event routine too.
    board->SetActive(true);
    // Longer than the 1.0 s delay, so a routine that resumed or restarted on activation would show
    // up in the trace.
    StepSeconds(2.0f);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "after"), 0);
}

TEST_F(CustomEventsTest, WaitsUseGameTime) {
    MakeBoard(true, 0.2f, 0.2f);
    // With the scale at 0 game time stands still, so stepping five times the length of either 0.2
    // s wait finishes neither.
    engine::Time::SetTimeScale(0);
    StepSeconds(1.0f);
    EXPECT_TRUE(board->activeSelf());
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "after"), 0);
}

TEST_F(CustomEventsTest, OnlyTheConfiguredTagRunsTheTriggerHooks) {
    // A delay of 100 s keeps the delayed event out of the trace, which is compared whole.
    auto* c = MakeBoard(false, 5, 100);
    board->AddComponent<engine::BoxCollider>()->SetIsTrigger(true);
    Step();
    const struct {
        const char* tag;
        bool runs;
    } cases[] = {{"Player", true}, {"Untagged", false}, {"player", false}};
    float x = -20;
    for (const auto& k : cases) {
        trace.clear();
        auto* walker = Make(std::string("Walker ") + k.tag);
        walker->SetTag(k.tag);
        walker->transform()->SetPosition({x, 0, -4});
        walker->AddComponent<engine::SphereCollider>();
        auto* rb = walker->AddComponent<engine::Rigidbody>();
        rb->SetIsKinematic(true);
        // Each case gets its own lane 20 units along x, and the board moves into it, away from the
        // walkers of earlier cases.
        board->transform()->SetPosition({x, 0, 0});
        // Sixty steps of 0.2 carry the walker from z = -4 to z = 8, through the board at 0 and out
        // again, so one pass can give both enter and exit.
        for (int i = 0; i < 60; ++i) {
            walker->transform()->SetPosition(walker->transform()->position() + engine::Vector3(0, 0, 0.2f));
            Step();
        }
        const std::vector<std::string> expected =
            k.runs ? std::vector<std::string>{"enter", "exit"} : std::vector<std::string>{};
        EXPECT_EQ(trace, expected) << k.tag;
        x += 20;
    }
    (void)c;
}

}  // namespace
