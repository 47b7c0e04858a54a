/*
 * Checks that handlers added to the static `UpdateManager::OnUpdate` event run only on frames
 * whose count is a multiple of the component's interval. Each test makes a component in the
 * headless world, adds listeners, steps frames and compares what the listeners recorded. Since the
 * event is shared by the whole process, the fixture empties it after each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "game/core/IUpdateable.h"
#include "game/core/UpdateManager.h"
#include "tests/support/HeadlessWorld.h"

using Tovrin::UpdateManager;

namespace {

class UpdateManagerTest : public testing_support::WorldTest {
protected:
    // The listeners capture locals of the test body by reference, so none may stay on the static
    // event once that body has ended.
    void TearDown() override { UpdateManager::OnUpdate.RemoveAllListeners(); }
    std::vector<int64_t> FramesCalled(int interval, int frames) {
        auto* obj = Make("Updates");
        // The object stays inactive while the field is written, so the interval is already in
        // place when the component is activated.
        obj->SetActive(false);
        auto* m = obj->AddComponent<UpdateManager>();
        m->interval = interval;
        obj->SetActive(true);
        std::vector<int64_t> called;
        auto token = UpdateManager::OnUpdate.AddListener([&] { called.push_back(engine::Time::frameCount()); });
        Step(frames);
        UpdateManager::OnUpdate.RemoveListener(token);
        engine::Destroy(obj);
        Step();
        return called;
    }
};

TEST_F(UpdateManagerTest, HandlersRunOnFramesThatAreMultiplesOfTheInterval) {
    const struct {
        int interval;
        int frames;
        std::vector<int64_t> expected;
    } cases[] = {
        {1, 4, {1, 2, 3, 4}},
        {3, 10, {3, 6, 9}},
        {5, 4, {}},
    };
    for (const auto& c : cases) {
        const int64_t start = engine::Time::frameCount();
        // Expected frames are worked out from the current count, because frames run by earlier
        // cases have moved it on. Starting at frame 5, interval 3 over 10 frames gives 6, 9, 12
        // and 15.
        std::vector<int64_t> expected;
        for (int64_t f = start + 1; f <= start + c.frames; ++f)
            if (f % c.interval == 0) expected.push_back(f);
        EXPECT_EQ(FramesCalled(c.interval, c.frames), expected) << "interval " << c.interval;
    }
}

TEST_F(UpdateManagerTest, UpdateablesRunInSubscriptionOrderAndMayLeaveDuringTheCall) {
    struct Mover : Tovrin::IUpdateable {
        std::vector<char>* trace;
        char id;
        engine::HookToken token = 0;
        bool leaveAfterFirst = false;
        void UpdateMe() override {
            trace->push_back(id);
            // This removes the listener while the event is still calling its handlers. The entry
            // after it must not be skipped: frame one gives a, b, c and frame two gives a, c.
            if (leaveAfterFirst) UpdateManager::OnUpdate.RemoveListener(token);
        }
    };
    auto* m = Make("Updates")->AddComponent<UpdateManager>();
    m->SetInterval(1);
    std::vector<char> trace;
    Mover a{}, b{}, c{};
    a.trace = b.trace = c.trace = &trace;
    a.id = 'a';
    b.id = 'b';
    c.id = 'c';
    b.leaveAfterFirst = true;
    for (Mover* mv : {&a, &b, &c}) mv->token = UpdateManager::OnUpdate.AddListener([mv] { mv->UpdateMe(); });
    Step(2);
    EXPECT_EQ(trace, (std::vector<char>{'a', 'b', 'c', 'a', 'c'}));
}

TEST_F(UpdateManagerTest, IntervalBelowOneIsReportedAndTreatedAsOne) {
    auto* obj = Make("Updates");
    obj->SetActive(false);
    auto* m = obj->AddComponent<UpdateManager>();
    // Writing the field goes round the setter, so the manager itself has to catch the 0. The log
    // count of 1 after three frames shows that it is not reported again every frame.
    m->interval = 0;
    obj->SetActive(true);
    int calls = 0;
    UpdateManager::OnUpdate.AddListener([&] { ++calls; });
    Step(3);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(log().Count("Updates: UpdateManager interval must be at least 1, got 0; using 1"), 1);
    m->SetInterval(-2);
    EXPECT_EQ(m->Interval(), 1);
    EXPECT_TRUE(
        log().Contains(engine::LogLevel::Error, "Updates: UpdateManager interval must be at least 1, got -2; using 1"));
}

TEST_F(UpdateManagerTest, DefaultIntervalIsThree) {
    auto* m = Make("Updates")->AddComponent<UpdateManager>();
    EXPECT_EQ(m->Interval(), 3);
    Step(4);  // no subscribers: nothing to do, nothing logged
    EXPECT_TRUE(log().Entries().empty());
}

}  // namespace
