/*
 * Pins down how queued main-thread actions are ordered, batched and run after a frame, together
 * with the priority queue type. The fixture creates the hub and steps once so that it has started;
 * a test then enqueues actions, steps the world and looks at what ran, at the batch size or at the
 * log. The batch size is state that lasts between frames, so the expected numbers depend on the
 * dispatches and low-memory notices that came before.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/device/Device.h"
#include "game/core/CentralNotificationSystem.h"
#include "game/core/PriorityQueue.h"
#include "tests/support/HeadlessWorld.h"

using Tovrin::CentralNotificationSystem;
using Tovrin::PriorityQueue;

namespace {

class HubTest : public testing_support::WorldTest {
protected:
    CentralNotificationSystem* hub = nullptr;
    void SetUp() override {
        hub = CentralNotificationSystem::LazyInstance();
        Step();  // the hub starts before its first after-frame dispatch
    }
    // Adds n actions of one priority, each recording its own index, so a test can check both count
    // and order. The pointer is copied into the actions, so the vector must live until they have
    // run; with null they run without recording.
    void Queue(int n, std::vector<int>* ran = nullptr, int priority = 0) {
        for (int i = 0; i < n; ++i)
            hub->EnqueueMainThreadAction(
                [ran, i] {
                    if (ran) ran->push_back(i);
                },
                priority);
    }
};

TEST(PriorityQueueTest, LowestPriorityFirstAndFifoWithinOne) {
    PriorityQueue<int, std::string> q;
    q.Enqueue(100, "forced-a");
    q.Enqueue(0, "plain-a");
    q.Enqueue(5, "mid");
    q.Enqueue(0, "plain-b");
    q.Enqueue(-3, "urgent");
    EXPECT_EQ(q.Count(), 5);
    std::vector<std::string> out;
    while (!q.IsEmpty()) out.push_back(q.Dequeue());
    // Keys sort as -3, 0, 0, 5, 100. The two entries at 0 keep the order they were added in,
    // although another key was enqueued between them.
    EXPECT_EQ(out, (std::vector<std::string>{"urgent", "plain-a", "plain-b", "mid", "forced-a"}));
    EXPECT_EQ(q.Count(), 0);
}

TEST(PriorityQueueTest, DequeueOfEmptyQueueLogsAndGivesDefault) {
    engine::LogCapture log;
    PriorityQueue<int, int> q;
    // An empty queue yields the default value of the element type, 0 for int, so a caller cannot
    // tell it from a stored 0 except by the logged error or by asking IsEmpty first.
    EXPECT_EQ(q.Dequeue(), 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Queue is empty."));
    q.Enqueue(1, 7);
    q.Clear();
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(q.Count(), 0);
}

TEST_F(HubTest, LazyInstanceCreatesOneSurvivingHub) {
    EXPECT_EQ(CentralNotificationSystem::Instance(), hub);
    // Asking again must return the hub made in SetUp rather than build a second one.
    EXPECT_EQ(CentralNotificationSystem::LazyInstance(), hub);
    ASSERT_NE(hub->gameObject(), nullptr);
    EXPECT_EQ(hub->gameObject()->name(), "NotificationSystem");
    EXPECT_TRUE(hub->gameObject()->scene()->IsPersistent());
}

TEST_F(HubTest, RunsLowerPrioritiesFirstAfterTheFrame) {
    std::vector<std::string> ran;
    // The largest number is enqueued first, so the result shows that priority outweighs arrival
    // order.
    hub->EnqueueMainThreadAction([&] { ran.push_back("forced"); }, 100);
    hub->EnqueueMainThreadAction([&] { ran.push_back("first"); }, 0);
    hub->EnqueueMainThreadAction([&] { ran.push_back("second"); }, 0);
    EXPECT_TRUE(ran.empty()) << "nothing runs before the frame's dispatch";
    Step();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "forced"}));
}

struct BacklogCase {
    int queued;
    std::vector<int> perFrame;  // actions run in each following frame
};

// Up to the limit a frame runs at most 500 actions, so 1200 take three frames: 500, 500, 200.
// Above it the batch grows to the whole backlog, so 10001 run in a single frame.
TEST_F(HubTest, BatchSizeFollowsTheBacklog) {
    // One hub for the whole table: the batch size carries from case to case, as between frames.
    const BacklogCase cases[] = {
        {40, {40}},       {600, {500, 100}}, {1200, {500, 500, 200}},
        {10001, {10001}}, {12000, {12000}},  // the batch is still above 10000 from the case before: it grows again
    };
    for (const auto& c : cases) {
        std::vector<int> ran;
        Queue(c.queued, &ran);
        std::vector<int> perFrame;
        size_t before = 0;
        // The cap of 30 frames ends the loop even if the queue never drains; the count check below
        // then reports it.
        for (int frame = 0; frame < 30 && !hub->IsQueueEmpty(); ++frame) {
            Step();
            perFrame.push_back(static_cast<int>(ran.size() - before));
            before = ran.size();
        }
        EXPECT_EQ(perFrame, c.perFrame) << c.queued << " queued";
        ASSERT_EQ(static_cast<int>(ran.size()), c.queued);
        // Indexes were recorded in the order of running, so equality at each position also proves
        // that order holds across frame boundaries.
        for (int i = 0; i < c.queued; ++i) ASSERT_EQ(ran[i], i) << "first in, first out";
    }
}

TEST_F(HubTest, ExactlyMaxJobHandlesIsStillBatched) {
    Queue(CentralNotificationSystem::MaxJobHandles);
    Step();
    // A backlog equal to the limit does not trigger growth: one step removes the usual 500 and
    // leaves the rest queued.
    EXPECT_EQ(hub->QueuedCount(), CentralNotificationSystem::MaxJobHandles - 500);
    EXPECT_EQ(hub->currentBatchSize(), 500);
}

TEST_F(HubTest, DrainedBacklogShrinksBackByFiftyPerDispatch) {
    Queue(12000);
    Step();
    EXPECT_EQ(hub->currentBatchSize(), 12000);
    const int expected[] = {11950, 11900, 11850};
    for (int e : expected) {
        // One action per frame is enough to make a dispatch happen, and each dispatch takes 50
        // off: 12000, 11950, 11900, 11850.
        Queue(1);
        Step();
        EXPECT_EQ(hub->currentBatchSize(), e);
    }
    // An empty queue does not touch the batch size.
    Step(3);
    EXPECT_EQ(hub->currentBatchSize(), 11850);
}

TEST_F(HubTest, LowMemoryHalvesTheBatchDownToFifty) {
    // Integer halving from 500 gives 250, 125 and 62; the next half, 31, is lifted to the floor of
    // 50, where the size stays.
    const int expected[] = {250, 125, 62, 50, 50};
    for (int e : expected) {
        log().Clear();
        hub->OnLowMemory();
        EXPECT_EQ(hub->currentBatchSize(), e);
        EXPECT_EQ(
            log().Entries(),
            (std::vector<engine::LogEntry>{
                {engine::LogLevel::Warning, "Low memory detected. Cleaning up unused resources."},
                {engine::LogLevel::Warning, "Batch size reduced to " + std::to_string(e) + " due to low memory."}}));
    }
    // The next dispatch brings the batch straight back to 500.
    Queue(1);
    Step();
    EXPECT_EQ(hub->currentBatchSize(), 500);
}

TEST_F(HubTest, ReactsToThePlatformLowMemoryNotice) {
    // Raised through the device instead of calling the hub directly, so this covers the
    // subscription; one halving turns 500 into 250.
    engine::Device::RaiseLowMemory();
    EXPECT_EQ(hub->currentBatchSize(), 250);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "Batch size reduced to 250 due to low memory."));
    engine::DestroyImmediate(hub->gameObject());
    log().Clear();
    engine::Device::RaiseLowMemory();  // a destroyed hub no longer listens
    EXPECT_FALSE(log().Contains(engine::LogLevel::Warning, "Low memory detected. Cleaning up unused resources."));
}

TEST_F(HubTest, ThrowingActionEndsThisFramesDispatchOnly) {
    std::vector<int> ran;
    hub->EnqueueMainThreadAction([&] { ran.push_back(1); });
    hub->EnqueueMainThreadAction([] { throw std::runtime_error("wheel fell off"); });
    hub->EnqueueMainThreadAction([&] { ran.push_back(3); });
    Step();
    // The throwing action has left the queue by the time it fails. Otherwise the next step would
    // throw again and the third action would never get its turn.
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "NotificationSystem: wheel fell off"));
    Step();
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST_F(HubTest, MissingActionIsRefused) {
    hub->EnqueueMainThreadAction(nullptr);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "EnqueueMainThreadAction: action is missing"));
    EXPECT_EQ(hub->QueuedCount(), 0);
}

TEST_F(HubTest, ActionsPostedDuringDispatchRunInTheSameBatch) {
    std::vector<std::string> ran;
    hub->EnqueueMainThreadAction([&] {
        ran.push_back("outer");
        // Posted while the batch is running, yet it runs within the same step, so an action that
        // keeps posting itself can prolong a dispatch.
        CentralNotificationSystem::Post([&] { ran.push_back("inner"); });
    });
    Step();
    EXPECT_EQ(ran, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(HubTest, DestroyedHubUnregistersAndEmptiesItsQueue) {
    int ran = 0;
    hub->EnqueueMainThreadAction([&] { ++ran; });
    // The action is still waiting when the hub goes, and it is dropped rather than run during
    // teardown, which is why the counter stays at 0.
    engine::DestroyImmediate(hub->gameObject());
    Step();
    EXPECT_EQ(CentralNotificationSystem::Instance(), nullptr);
    EXPECT_EQ(ran, 0);
    // Without a hub, Post reports false and logs a warning instead of creating one; creation is
    // left to LazyInstance.
    EXPECT_FALSE(CentralNotificationSystem::Post([&] { ++ran; }));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning,
                               "No CentralNotificationSystem exists: a change notification was dropped"));
    // A new hub can take its place.
    auto* second = CentralNotificationSystem::LazyInstance();
    EXPECT_NE(second, nullptr);
    EXPECT_TRUE(CentralNotificationSystem::Post([&] { ++ran; }));
    Step(2);
    EXPECT_EQ(ran, 1);
}

TEST_F(HubTest, ChangesOfAFrameAreDeliveredInThatFramesAfterFramePhase) {
    struct Probe : engine::Component {
        std::vector<std::string>* trace = nullptr;
        void OnUpdate() override {
            trace->push_back("update");
            // The pointer is copied into the action because the action runs later in the frame,
            // after this call has returned.
            CentralNotificationSystem::Post([t = trace] { t->push_back("notified"); });
        }
    };
    struct Late : engine::Component {
        std::vector<std::string>* trace = nullptr;
        void OnLateUpdate() override {
            trace->push_back("late");
            CentralNotificationSystem::Post([t = trace] { t->push_back("late change"); });
        }
    };
    struct Routine : engine::Component {};
    std::vector<std::string> trace;
    auto* p = Make("Probe")->AddComponent<Probe>();
    p->trace = &trace;
    auto* host = Make("Host")->AddComponent<Routine>();
    // The trace is passed as a parameter, not captured: a coroutine keeps its parameters in its
    // own frame, whereas captures would live in the temporary lambda, which is gone before the
    // first resume.
    host->StartRoutine([](std::vector<std::string>* t) -> engine::Routine {
        for (;;) {
            co_await engine::NextFrame();
            t->push_back("routine");
        }
    }(&trace));
    // Made after the hub, yet its after-frame change is still delivered in the same frame.
    Make("Late")->AddComponent<Late>()->trace = &trace;
    Step(2);
    EXPECT_EQ(trace, (std::vector<std::string>{"update", "routine", "late", "notified", "late change", "update",
                                               "routine", "late", "notified", "late change"}));
}

}  // namespace
