/*
 * These tests cover observable values that change at once but announce the change later. SetValue
 * queues a notification with a central hub, and a Step of the headless world delivers it on the
 * main thread, first to subscribers and then to the hook. The usual order is therefore subscribe,
 * set, Step, check, with the hub created beforehand by the fixture. Other cases cover priorities,
 * throwing subscribers, wrong arguments, objects that die before delivery, and sets from several
 * threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/SceneObject.h"
#include "game/core/CentralNotificationSystem.h"
#include "game/core/ObservableProperty.h"
#include "tests/support/HeadlessWorld.h"

using namespace Tovrin;

namespace {

// Serves as an observer identity: subscriptions are keyed by its address, and its type name
// appears in the expected log texts.
struct Watcher {
    std::vector<int> seen;
};

class ObservableTest : public testing_support::WorldTest {
protected:
    // Points at a component on a scene object, so it must not be used once a test has destroyed
    // that object.
    CentralNotificationSystem* hub = nullptr;
    void SetUp() override {
        hub = CentralNotificationSystem::LazyInstance();
        Step();
    }
};

TEST_F(ObservableTest, ChangeIsDeliveredAfterTheFrameToSubscribersThenHook) {
    ObservableInt coins(100);
    Watcher w;
    std::vector<std::string> order;
    coins.Subscribe(&w, [&](int v) {
        w.seen.push_back(v);
        order.push_back("subscriber");
    });
    coins.OnValueChanged.AddListener([&](int v) { order.push_back("hook " + std::to_string(v)); });
    coins.SetValue(120);
    EXPECT_EQ(coins.Value(), 120) << "the value changes at once";
    EXPECT_TRUE(w.seen.empty()) << "the notification waits for the hub";
    Step();
    EXPECT_EQ(w.seen, std::vector<int>{120});
    EXPECT_EQ(order, (std::vector<std::string>{"subscriber", "hook 120"}));
}

TEST_F(ObservableTest, SameValueQueuesNothingEvenWhenForced) {
    struct Case {
        int first;
        int second;
        bool forceSecond;
        std::vector<int> delivered;
    };
    // In {5, 5, true} the first set moves 0 to 5 and queues one notification; the second finds 5
    // already there and queues nothing, forced or not. In {0, 0, true} neither set is a change.
    const Case cases[] = {
        {5, 5, false, {5}}, {5, 5, true, {5}}, {5, 6, true, {5, 6}}, {0, 0, true, {}},  // the starting value is 0
    };
    for (const auto& c : cases) {
        ObservableInt v;
        Watcher w;
        v.Subscribe(&w, [&](int x) { w.seen.push_back(x); });
        v.SetValue(c.first);
        v.SetValue(c.second, c.forceSecond);
        // Read before Step, while the notifications are still waiting, to show that the repeat was
        // not queued at all and not merely dropped at delivery.
        EXPECT_EQ(hub->QueuedCount(), static_cast<int>(c.delivered.size()));
        Step();
        EXPECT_EQ(w.seen, c.delivered) << c.first << " then " << c.second;
    }
}

TEST_F(ObservableTest, ForcedNotificationsComeAfterOrdinaryOnes) {
    ObservableString label("idle");
    ObservableFloat speed;
    std::vector<std::string> order;
    Watcher w;
    label.Subscribe(&w, [&](const std::string& s) { order.push_back(s); });
    speed.Subscribe(&w, [&](float f) { order.push_back(engine::ToText(f)); });
    label.SetValue("forced", true);  // priority 100, queued first
    speed.SetValue(2.5f);            // priority 0, queued second
    Step();
    // The lower priority number goes first, so the forced change arrives last although it was
    // queued first.
    EXPECT_EQ(order, (std::vector<std::string>{"2.5", "forced"}));
}

TEST_F(ObservableTest, ThrowingSubscriberIsDroppedOthersStillCalled) {
    ObservableInt v;
    Watcher a, bad, c;
    int badCalls = 0;
    v.Subscribe(&a, [&](int x) { a.seen.push_back(x); });
    v.Subscribe(&bad, [&](int) {
        ++badCalls;
        throw std::runtime_error("broken gauge");
    });
    // Subscribed after bad, so it shows that the exception does not cut off those behind it.
    v.Subscribe(&c, [&](int x) { c.seen.push_back(x); });
    int hookCalls = 0;
    // A callback without an observer goes to the hook, which SubscriberCount leaves out: the 2
    // below are a and c.
    v.Subscribe([&](int) { ++hookCalls; });
    v.SetValue(1);
    Step();
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Exception notifying subscriber: broken gauge"));
    EXPECT_EQ(v.SubscriberCount(), 2);
    v.SetValue(2);
    Step();
    // The first throw ended the subscription, so the second change no longer reaches it.
    EXPECT_EQ(badCalls, 1);
    EXPECT_EQ(a.seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(c.seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(hookCalls, 2);
}

TEST_F(ObservableTest, SubscriptionMistakesAreLogged) {
    ObservableBool flag;
    Watcher w;
    int first = 0, second = 0;
    flag.Subscribe(&w, [&](bool) { ++first; });
    // One subscription per observer: the second callback is refused with a warning and does not
    // replace the first.
    flag.Subscribe(&w, [&](bool) { ++second; });
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "Observer already subscribed: Watcher"));
    flag.SetValue(true);
    Step();
    EXPECT_EQ(first, 1) << "the first handler stays";
    EXPECT_EQ(second, 0);

    Watcher stranger;
    flag.Unsubscribe(&stranger);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "Observer not found: Watcher"));
    // The cast selects the overload that takes an observer, while the pointer itself is null.
    flag.Subscribe(static_cast<Watcher*>(nullptr), [](bool) {});
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Subscribe: observer is missing"));
    flag.Subscribe(&stranger, nullptr);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Subscribe: callback is missing"));
    flag.Subscribe(ObservableBool::Callback{});
    flag.Unsubscribe(static_cast<Watcher*>(nullptr));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Unsubscribe: observer is missing"));
    // Only w's first subscription counts; none of the faulty calls added or removed a subscriber.
    EXPECT_EQ(flag.SubscriberCount(), 1);
}

struct Gauge : engine::Component {};

TEST_F(ObservableTest, ComponentObserversAreNamedByTheirObject) {
    auto* g = Make("Speedometer")->AddComponent<Gauge>();
    ObservableInt v;
    v.Subscribe(g, [](int) {});
    v.Subscribe(g, [](int) {});
    // A component is named by its object, with the type in brackets, whereas a plain observer such
    // as Watcher is named by type alone.
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "Observer already subscribed: Speedometer (Gauge)"));
}

TEST_F(ObservableTest, UnsubscribeAndDisposeStopDeliveries) {
    ObservableVector3 pos;
    Watcher a, b;
    int aCalls = 0, bCalls = 0, hookCalls = 0;
    pos.Subscribe(&a, [&](const engine::Vector3&) { ++aCalls; });
    pos.Subscribe(&b, [&](const engine::Vector3&) { ++bCalls; });
    pos.Subscribe([&](const engine::Vector3&) { ++hookCalls; });
    // Done before the value is set, so a gets nothing while b and the hook each get one call.
    pos.Unsubscribe(&a);
    pos.SetValue({1, 2, 3});
    Step();
    EXPECT_EQ(aCalls, 0);
    EXPECT_EQ(bCalls, 1);
    // Drops subscribers and hook alike, so the later set leaves both counters at 1.
    pos.Dispose();
    pos.SetValue({4, 5, 6});
    Step();
    EXPECT_EQ(bCalls, 1);
    EXPECT_EQ(hookCalls, 1);
}

TEST_F(ObservableTest, NotificationOutlivingItsPropertyIsHarmless) {
    int calls = 0;
    Watcher w;
    {
        ObservableLong big;
        big.Subscribe(&w, [&](int64_t) { ++calls; });
        // The 1 is widened before the shift, as the result does not fit in 32 bits. The property
        // then dies with its notification still queued, and the Step below must not run the
        // handler.
        big.SetValue(int64_t{1} << 40);
    }
    Step();
    EXPECT_EQ(calls, 0);
}

TEST_F(ObservableTest, WithoutAHubTheChangeStillHappensAndTheNotificationIsDropped) {
    engine::Destroy(hub->gameObject());
    // Lets the destruction finish, so that SetValue finds no hub.
    Step();
    ObservableDouble d;
    d.SetValue(3.5);
    EXPECT_EQ(d.Value(), 3.5);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning,
                               "No CentralNotificationSystem exists: a change notification was dropped"));
}

enum class Gear { Park, Drive, Reverse };

TEST_F(ObservableTest, EqualityAndHashFollowTheValue) {
    ObservableInt a(3), b(3), c(4);
    EXPECT_TRUE(a == a);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    // Equal values must give equal hashes. The hash of c is not compared, since different values
    // may share one.
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    ObservableVector2Int v1({1, 2}), v2({1, 2});
    EXPECT_TRUE(v1 == v2);
    EXPECT_EQ(v1.GetHashCode(), v2.GetHashCode());
    ObservableEnum<Gear> gear(Gear::Drive);
    EXPECT_EQ(gear.Value(), Gear::Drive);
    ObservableQuaternion q;
    EXPECT_TRUE(q.Value() == engine::Quaternion{});
    ObservableVector3Int v3;
    ObservableVector2 v4;
    EXPECT_TRUE(v3.Value() == engine::Vector3Int::zero);
    EXPECT_TRUE(v4.Value() == engine::Vector2::zero);
}

TEST_F(ObservableTest, ValuesSetFromWorkerThreadsAreDeliveredOnceOnTheMainThreadInPriorityOrder) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 1500;
    // Each thread writes its own property and the shared one; odd steps are forced (priority 100).
    std::vector<std::unique_ptr<ObservableInt>> own;
    // Starts at -1 so that the first set, to 0, counts as a change.
    for (int t = 0; t < kThreads; ++t) own.push_back(std::make_unique<ObservableInt>(-1));
    ObservableInt shared(-1);

    struct Delivery {
        int source;  // thread index, or kThreads for the shared property
        int value;
        std::thread::id thread;
    };
    // Filled without a lock, which works only because the handlers all run on one thread; the
    // recorded thread ids check that.
    std::vector<Delivery> deliveries;
    Watcher w;
    for (int t = 0; t < kThreads; ++t)
        own[t]->Subscribe(&w, [&, t](int v) { deliveries.push_back({t, v, std::this_thread::get_id()}); });
    shared.Subscribe(&w, [&](int v) { deliveries.push_back({kThreads, v, std::this_thread::get_id()}); });

    // Holds the workers back until all are created, so that their sets overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i) {
                const bool forced = (i % 2) == 1;
                own[t]->SetValue(i, forced);
                // Thread 2 at step 5 writes 2 * 1500 + 5 = 3005, a value no other thread or step
                // produces.
                shared.SetValue(t * kPerThread + i, forced);  // distinct values: every set is a change
            }
        });
    }
    go = true;
    // All sets are finished before the first Step. If delivery ran alongside them, an ordinary
    // change could be queued after a forced one had gone out, and the order check below would not
    // hold.
    for (auto& th : workers) th.join();

    // 4 threads with 1500 steps and two properties each: 12000 notifications.
    const int total = kThreads * kPerThread * 2;
    EXPECT_EQ(hub->QueuedCount(), total);
    // Delivery may take several frames; the limit of 100 turns a stuck queue into a failure
    // instead of an endless loop.
    for (int frame = 0; frame < 100 && !hub->IsQueueEmpty(); ++frame) Step();
    ASSERT_TRUE(hub->IsQueueEmpty());
    ASSERT_EQ(static_cast<int>(deliveries.size()), total);

    const auto mainThread = std::this_thread::get_id();
    std::map<int, std::vector<int>> bySource;
    bool sawForced = false;
    for (const auto& d : deliveries) {
        ASSERT_EQ(d.thread, mainThread);
        // Recovers the step from a shared value: 3005 % 1500 = 5, which is odd and so was forced.
        const int step = d.source == kThreads ? d.value % kPerThread : d.value;
        const bool forced = (step % 2) == 1;
        if (forced) sawForced = true;
        ASSERT_FALSE(sawForced && !forced) << "an ordinary notification came after a forced one";
        bySource[d.source].push_back(d.value);
    }
    // Each thread's own changes arrive once each, ordinary ones first, each group in the order set.
    for (int t = 0; t < kThreads; ++t) {
        // Gives 0, 2, ..., 1498 and then 1, 3, ..., 1499.
        std::vector<int> expected;
        for (int i = 0; i < kPerThread; i += 2) expected.push_back(i);
        for (int i = 1; i < kPerThread; i += 2) expected.push_back(i);
        EXPECT_EQ(bySource[t], expected) << "thread " << t;
    }
    // The shared property saw every value exactly once.
    auto sharedValues = bySource[kThreads];
    // How the threads interleave on the shared property is not fixed, so only completeness is
    // checked: sorted, the values must be exactly 0 to 5999.
    std::sort(sharedValues.begin(), sharedValues.end());
    ASSERT_EQ(static_cast<int>(sharedValues.size()), kThreads * kPerThread);
    for (int i = 0; i < kThreads * kPerThread; ++i) ASSERT_EQ(sharedValues[i], i);
}

}  // namespace
