/*
 * Checks when routines started on a component run, wait, finish or are cut off. Each test starts a
 * coroutine on the shared host, keeps its handle where needed, moves the world on with Step or
 * StepSeconds, and compares what the coroutine wrote into the test's locals. Since routines hold
 * references to those locals, the locals have to outlive each resumption. Waits on frames, game
 * time, real time, conditions and other routines are covered, as are the ways a host ends its
 * routines.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using testing_support::WorldTest;

namespace {
class Host : public Component {};

class RoutineTest : public WorldTest {
protected:
    Host* host = nullptr;
    // Runs one frame after creating the host, so the tests begin with a host that has already been
    // through a Step.
    void SetUp() override {
        host = Make("host")->AddComponent<Host>();
        Step();
    }
};

// Keeps a reference to the caller's vector across its waits, so the vector must live until the
// routine ends or is stopped.
Routine Steps(std::vector<std::string>& out) {
    out.push_back("begin");
    co_await NextFrame();
    out.push_back("frame");
    co_await Seconds(0.5f);
    out.push_back("half-second");
}
}  // namespace

TEST_F(RoutineTest, FirstSegmentRunsInsideStartThenResumesFrameByFrame) {
    std::vector<std::string> out;
    RoutineHandle h = host->StartRoutine(Steps(out));
    EXPECT_EQ(out, (std::vector<std::string>{"begin"}));
    EXPECT_TRUE(h.IsRunning());
    Step();
    EXPECT_EQ(out.back(), "frame");
    // 0.45 s is just short of the 0.5 s wait, and the next 0.1 s brings the total to 0.55 s. The
    // margins keep the test from depending on the exact frame that reaches 0.5.
    StepSeconds(0.45f);
    EXPECT_EQ(out.size(), 2u);
    StepSeconds(0.1f);
    EXPECT_EQ(out.back(), "half-second");
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, GameTimeWaitsStandStillAtTimeScaleZeroButRealTimeWaitsGoOn) {
    bool game = false, real = false;
    auto gameWait = [&]() -> Routine {
        co_await Seconds(0.2f);
        game = true;
    };
    auto realWait = [&]() -> Routine {
        co_await RealSeconds(0.2f);
        real = true;
    };
    host->StartRoutine(gameWait());
    host->StartRoutine(realWait());
    // Set after both routines have begun waiting. The next second then counts fully for the real
    // wait and not at all for the game wait, which still needs its 0.2 s once the scale is back at
    // 1.
    Time::SetTimeScale(0);
    StepSeconds(1.0f);
    EXPECT_FALSE(game);
    EXPECT_TRUE(real);
    Time::SetTimeScale(1);
    StepSeconds(0.25f);
    EXPECT_TRUE(game);
}

TEST_F(RoutineTest, NestedRoutinesRunToTheirEndInsideTheCaller) {
    std::vector<int> order;
    auto inner = [&](int tag) -> Routine {
        order.push_back(tag);
        co_await NextFrame();
        order.push_back(tag + 1);
    };
    auto outer = [&]() -> Routine {
        co_await inner(10);
        co_await inner(20);
        order.push_back(99);
    };
    host->StartRoutine(outer());
    EXPECT_EQ(order, (std::vector<int>{10}));
    Step();
    // One Step finishes the first inner routine, returns to the outer one and runs the second
    // inner routine up to its wait. Moving from one nested routine to the next costs no extra
    // frame.
    EXPECT_EQ(order, (std::vector<int>{10, 11, 20}));
    Step();
    EXPECT_EQ(order, (std::vector<int>{10, 11, 20, 21, 99}));
}

TEST_F(RoutineTest, DeactivatingTheHostEndsItsRoutinesDisablingDoesNot) {
    int ticks = 0;
    auto loop = [&]() -> Routine {
        for (;;) {
            ++ticks;
            co_await NextFrame();
        }
    };
    RoutineHandle h = host->StartRoutine(loop());
    host->SetEnabled(false);
    Step(3);
    // One tick comes from the start itself and three from the Steps.
    EXPECT_EQ(ticks, 4) << "a disabled component keeps its routines";
    host->gameObject()->SetActive(false);
    EXPECT_FALSE(h.IsRunning());
    host->gameObject()->SetActive(true);
    Step(3);
    // Activating the object again does not revive the routine; the count stays where it was when
    // the object was deactivated.
    EXPECT_EQ(ticks, 4);
}

TEST_F(RoutineTest, DestroyingTheHostEndsItsRoutinesAndLocalsAreReleased) {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    // Takes the pointer by value so that it is stored in the coroutine's frame and lives exactly
    // as long as that frame.
    auto holder = [](std::shared_ptr<int> keep) -> Routine {
        co_await Seconds(100.0f);
        (void)keep;
    };
    // Moving the token leaves the frame as the only owner, so the weak pointer can expire only
    // when the frame is freed.
    RoutineHandle h = host->StartRoutine(holder(std::move(token)));
    EXPECT_FALSE(watch.expired());
    Destroy(host->gameObject());
    Step();
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(watch.expired()) << "the routine's frame was freed";
}

TEST_F(RoutineTest, StopByHandleIsHarmlessTwiceAndFromInside) {
    int after = 0;
    RoutineHandle self;
    auto stopper = [&]() -> Routine {
        host->StopRoutine(self);
        ++after;  // runs on to the next wait, then ends
        co_await NextFrame();
        ++after;
    };
    self = host->StartRoutine([&]() -> Routine { co_await NextFrame(); }());
    host->StopRoutine(self);
    host->StopRoutine(self);
    EXPECT_FALSE(self.IsRunning());
    RoutineHandle empty;
    host->StopRoutine(empty);
    // A routine that stops itself.
    auto selfStop = [&]() -> Routine {
        co_await NextFrame();
        // Reads the handle at resume time, after the assignment below has stored it. Stopping from
        // inside does not cut the current segment short: the first increment still happens, but
        // the wait after it is never resumed, so the count ends at 1.
        host->StopRoutine(self);
        ++after;
        co_await NextFrame();
        ++after;
    };
    self = host->StartRoutine(selfStop());
    Step(3);
    EXPECT_EQ(after, 1);
    (void)stopper;
}

TEST_F(RoutineTest, EndOfFrameResumesInTheSameFrameAfterUpdates) {
    class Counter : public Component {
    public:
        int updates = 0;
        void OnUpdate() override { ++updates; }
    };
    auto* c = host->gameObject()->AddComponent<Counter>();
    Step();
    int seen = -1;
    auto r = [&]() -> Routine {
        co_await EndOfFrame();
        seen = c->updates;
    };
    host->StartRoutine(r());
    Step();
    // The first Step made one update and this one makes the second. A routine resumed before the
    // updates of its frame would have seen 1.
    EXPECT_EQ(seen, 2);
}

TEST_F(RoutineTest, UntilAndWaitingOnAnotherRoutine) {
    bool flag = false;
    bool waited = false;
    // Named, so the closures (which the routines reach their captures through) outlive the routines.
    auto untilFlag = [&]() -> Routine { co_await Until([&] { return flag; }); };
    auto waitFor = [&](RoutineHandle other) -> Routine {
        co_await other;
        waited = true;
    };
    RoutineHandle a = host->StartRoutine(untilFlag());
    host->StartRoutine(waitFor(a));
    Step(5);
    EXPECT_FALSE(waited);
    flag = true;
    Step(2);
    EXPECT_FALSE(a.IsRunning());
    EXPECT_TRUE(waited);
}

TEST_F(RoutineTest, InvokeAndInvokeRepeatingRunOnGameTimeUntilCancelled) {
    int once = 0, rep = 0;
    host->Invoke([&] { ++once; }, 0.5f);
    host->InvokeRepeating([&] { ++rep; }, 1.0f, 1.0f);
    StepSeconds(0.55f);
    EXPECT_EQ(once, 1);
    StepSeconds(2.5f);  // now at 3.05 s: fired at 1, 2 and 3
    EXPECT_EQ(rep, 3);
    EXPECT_TRUE(host->IsInvoking());
    host->CancelInvoke();
    // Long enough for the repeats due at 4 s and 5 s, so an unchanged count shows that they were
    // cancelled.
    StepSeconds(2.0f);
    EXPECT_EQ(rep, 3);
    EXPECT_FALSE(host->IsInvoking());
}

TEST_F(RoutineTest, StartOnInactiveHostWarnsAndDoesNothing) {
    host->gameObject()->SetActive(false);
    bool ran = false;
    RoutineHandle h = host->StartRoutine([&]() -> Routine {
        ran = true;
        co_return;
    }());
    // The coroutine is called before StartRoutine sees the host, so this also shows that calling
    // it does not run its body; only a successful start does.
    EXPECT_FALSE(ran);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Routine could not be started because host is inactive"));
}
