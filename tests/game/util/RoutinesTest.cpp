/*
 * Runs the coroutine helpers for delays, loops, countdowns and lerps on a host component and
 * checks when their callbacks fire, frame by frame. A test starts a routine, which runs at once up
 * to its first wait, then steps the headless world and compares counters or traces with the
 * expected frame counts. Game time can be frozen through the time scale, which separates helpers
 * that count scaled time from the realtime delay. The callbacks write to test locals by reference,
 * so a routine must not be stepped again after those locals are gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "game/util/TovrinExtensions.h"
#include "tests/support/HeadlessWorld.h"

using engine::Vector3;
using Tovrin::Extensions::TovrinExtensions;

namespace {

// Empty on purpose: routines are started on a component, and this one adds no behaviour of its
// own.
struct Host : engine::Component {};

// Frames at 1/60 s; the fixture records which frame each callback ran in.
class RoutinesTest : public testing_support::WorldTest {
protected:
    void SetUp() override { host = Make("Host")->AddComponent<Host>(); }
    int64_t Frame() const { return engine::Time::frameCount(); }
    Host* host = nullptr;
};

// Game time adds up to 0.25 + 0 + 0.2 = 0.45 s, still short of 0.5, and the last 0.1 s takes it
// past. Real time has already reached 1.25 s by the end of the frozen second.
TEST_F(RoutinesTest, SimpleDelayWaitsGameTimeRealtimeDelayDoesNot) {
    int64_t gameAt = -1, realAt = -1;
    host->StartRoutine(TovrinExtensions::SimpleDelay(0.5f, [&] { gameAt = Frame(); }));
    host->StartRoutine(TovrinExtensions::SimpleRealtimeDelay(0.5f, [&] { realAt = Frame(); }));
    StepSeconds(0.25f);
    engine::Time::SetTimeScale(0);
    StepSeconds(1.0f);
    EXPECT_EQ(gameAt, -1) << "game time stands still at time scale 0";
    EXPECT_GT(realAt, 0) << "real time goes on";
    engine::Time::SetTimeScale(1);
    StepSeconds(0.2f);
    EXPECT_EQ(gameAt, -1);
    StepSeconds(0.1f);
    EXPECT_GT(gameAt, 0);
}

TEST_F(RoutinesTest, DelaysComposeInsideAChoreography) {
    std::vector<std::string> trace;
    // A coroutine lambda keeps its captures in the closure object, not in the coroutine frame. The
    // closure is therefore a named local that outlives the steps below; calling a temporary lambda
    // would leave the captures dangling after the first wait.
    auto sequence = [&]() -> engine::Routine {
        trace.push_back("open door");
        co_await TovrinExtensions::SimpleDelay(0.5f, [&] { trace.push_back("sit"); });
        co_await TovrinExtensions::While(
            0.105f, [&] { trace.push_back("steer"); }, [&] { trace.push_back("close"); });
        trace.push_back("drive");
    };
    host->StartRoutine(sequence());
    // No frame has been stepped yet, so the first entry shows that StartRoutine itself runs the
    // body up to the first co_await.
    EXPECT_EQ(trace, std::vector<std::string>{"open door"});
    StepSeconds(0.45f);
    EXPECT_EQ(trace.size(), 1u);
    StepSeconds(1.0f);
    // An ASSERT, because the indexing below needs the entries to exist. Five is the least that
    // makes sense: open door, sit, one steer, close, drive.
    ASSERT_GE(trace.size(), 5u);
    EXPECT_EQ(trace[1], "sit");
    EXPECT_EQ(trace[trace.size() - 2], "close");
    EXPECT_EQ(trace.back(), "drive");
    const auto steers = std::count(trace.begin(), trace.end(), "steer");
    EXPECT_EQ(steers, 7) << "0.105 s at 1/60 s: the counter passes it on the 7th frame";
}

TEST_F(RoutinesTest, WhileRunsEachFrameThenTheFinalAction) {
    // Three frames of duration give three _while calls. Without _after the final action is one
    // more _while, so 3 + 1 = 4.
    const struct {
        float duration;
        bool withAfter;
        int whileCalls;
        int afterCalls;
    } cases[] = {
        {0.0f, true, 0, 1},   // nothing to wait: straight to the end, in the starting frame
        {0.0f, false, 1, 0},  // without _after, _while runs once at the end instead
        {1.0f / 60 * 3, true, 3, 1},
        {1.0f / 60 * 3, false, 4, 0},
    };
    for (const auto& c : cases) {
        int whiles = 0, afters = 0;
        if (c.withAfter)
            TovrinExtensions::While(
                *host, c.duration, [&] { ++whiles; }, [&] { ++afters; });
        else
            TovrinExtensions::While(*host, c.duration, [&] { ++whiles; });
        // More frames than the longest case needs, so a surplus call would show up. It also lets
        // the routine finish before the counters it refers to leave scope.
        Step(10);
        EXPECT_EQ(whiles, c.whileCalls) << c.duration << " " << c.withAfter;
        EXPECT_EQ(afters, c.afterCalls) << c.duration << " " << c.withAfter;
    }
}

TEST_F(RoutinesTest, WhileStandsStillAtTimeScaleZero) {
    int whiles = 0, afters = 0;
    engine::Time::SetTimeScale(0);
    TovrinExtensions::While(
        *host, 0.1f, [&] { ++whiles; }, [&] { ++afters; });
    Step(30);
    EXPECT_EQ(afters, 0);
    // One call in the starting frame plus one for each of the 30 stepped frames.
    EXPECT_EQ(whiles, 31) << "called every frame, but the counter does not move";
    engine::Time::SetTimeScale(1);
    Step(10);
    EXPECT_EQ(afters, 1);
}

TEST_F(RoutinesTest, WaitWhileWithAConditionOrAFixedValue) {
    int fuel = 3, pre = 0, post = 0;
    // The condition is tested before the per-frame action: fuel 3, 2 and 1 pass and are used up,
    // then 0 fails and the final action runs once.
    TovrinExtensions::WaitWhile(
        *host, [&] { return fuel > 0; },
        [&] {
            ++pre;
            --fuel;
        },
        [&] { ++post; });
    Step(5);
    EXPECT_EQ(pre, 3);
    EXPECT_EQ(post, 1);

    int preTrue = 0, postTrue = 0;
    auto forever = TovrinExtensions::WaitWhile(
        *host, true, [&] { ++preTrue; }, [&] { ++postTrue; });
    Step(4);
    // One call at the start plus four stepped frames.
    EXPECT_EQ(preTrue, 5);
    EXPECT_EQ(postTrue, 0);
    host->StopRoutine(forever);
    Step(2);
    EXPECT_EQ(preTrue, 5) << "stopped by its host";

    int preFalse = 0, postFalse = 0;
    TovrinExtensions::WaitWhile(
        *host, false, [&] { ++preFalse; }, [&] { ++postFalse; });
    EXPECT_EQ(preFalse, 0);
    EXPECT_EQ(postFalse, 1) << "at once";
}

// The done counter runs on through the whole test, so each completed countdown or countup raises
// the expected value by one, from 1 up to 4.
TEST_F(RoutinesTest, CountdownAndCountup) {
    // Duration 0: complete at once without a tick; the float form reports 0 first.
    int ticks = 0, done = 0;
    TovrinExtensions::Countdown(
        *host, 0.0f, [&] { ++ticks; }, [&] { ++done; });
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(done, 1);
    std::vector<float> reported;
    TovrinExtensions::Countdown(
        *host, 0.0f, [&](float r) { reported.push_back(r); }, [&] { ++done; });
    EXPECT_EQ(reported, std::vector<float>{0.0f});
    EXPECT_EQ(done, 2);

    reported.clear();
    TovrinExtensions::Countdown(
        *host, 3.0f / 60, [&](float r) { reported.push_back(r); }, [&] { ++done; });
    Step(5);
    // The reports run 3/60, 2/60, 1/60 and then a value at or below 0. Rounding may leave a tiny
    // positive rest and add one more report, hence "at least".
    ASSERT_GE(reported.size(), 4u);
    EXPECT_FLOAT_EQ(reported.front(), 3.0f / 60);
    EXPECT_LE(reported.back(), 0.0f) << "the final report is the first value at or below 0";
    EXPECT_GT(reported[reported.size() - 2], 0.0f);
    EXPECT_EQ(done, 3);

    std::vector<float> up;
    TovrinExtensions::Countup(
        *host, 2.0f / 60, [&](float e) { up.push_back(e); }, [&] { ++done; });
    Step(5);
    ASSERT_GE(up.size(), 3u);
    EXPECT_EQ(up.front(), 0.0f);
    EXPECT_GE(up.back(), 2.0f / 60 - 1e-6f);
    EXPECT_EQ(done, 4);
}

TEST_F(RoutinesTest, CountdownFreezesAtTimeScaleZero) {
    int done = 0, ticks = 0;
    engine::Time::SetTimeScale(0);
    TovrinExtensions::Countdown(
        *host, 0.05f, [&] { ++ticks; }, [&] { ++done; });
    Step(60);
    EXPECT_EQ(done, 0);
    // 60 stepped frames plus the starting one: ticks go on while the remaining time stands still.
    EXPECT_EQ(ticks, 61);
}

TEST_F(RoutinesTest, LerpMoveToEndsExactlyOnTheTarget) {
    auto* car = Make("Car");
    car->transform()->SetPosition({0, 0, 0});
    host->StartRoutine(TovrinExtensions::LerpMoveTo(car->transform(), {6, 0, 3}, 0.5f));
    StepSeconds(0.25f);
    const Vector3 mid = car->transform()->position();
    // Half the time gives an x near 3 of 6. The window of 2 to 4 allows for a frame more or less,
    // which is 0.2 units.
    EXPECT_GT(mid.x, 2.0f);
    EXPECT_LT(mid.x, 4.0f);
    EXPECT_NEAR(mid.z, mid.x / 2, 1e-4f) << "a straight line";
    StepSeconds(0.5f);
    EXPECT_TRUE(car->transform()->position().ExactlyEquals({6, 0, 3}));
    // Zero duration: no division, straight to the target.
    host->StartRoutine(TovrinExtensions::LerpMoveTo(car->transform(), {1, 1, 1}, 0));
    EXPECT_TRUE(car->transform()->position().ExactlyEquals({1, 1, 1}));
}

// The argument type picks the overload: a Vector3 of angles ends on the target, a Quaternion does
// not. The angle is read back as -70 + 360 = 290.
TEST_F(RoutinesTest, LerpRotateToAnglesEndsOnTheTargetQuaternionFormDoesNotSnap) {
    auto* door = Make("Door");
    host->StartRoutine(TovrinExtensions::LerpRotateTo(door->transform(), Vector3{0, -70, 0}, 0.3f));
    StepSeconds(0.5f);
    EXPECT_NEAR(door->transform()->localEulerAngles().y, 290.0f, 1e-3f) << "-70 reached the short way";

    auto* wheel = Make("Wheel");
    const engine::Quaternion target = engine::Quaternion::Euler(0, 90, 0);
    host->StartRoutine(TovrinExtensions::LerpRotateTo(wheel->transform(), target, 0.2f));
    StepSeconds(0.5f);
    const float angle = engine::Quaternion::Angle(wheel->transform()->rotation(), target);
    EXPECT_GT(angle, 0.01f) << "the quaternion form keeps its last step and never snaps";
    EXPECT_LT(angle, 60.0f) << "but it did turn towards the target";
}

TEST_F(RoutinesTest, LerpHelpersOnValuesJustTakeTheirTime) {
    int64_t endedAt = -1;
    auto run = [&]() -> engine::Routine {
        co_await TovrinExtensions::LerpTo(0, 10, 0.1f);
        co_await TovrinExtensions::LerpFrom(10, 0, 0.1f);
        co_await TovrinExtensions::LerpToPingPong(0, 1, 0.1f);
        endedAt = Frame();
    };
    const int64_t start = Frame();
    host->StartRoutine(run());
    Step(30);
    // Three lerps of 0.1 s take 6 frames each, 18 in all, with up to 4 spare for hand-overs. A
    // ping-pong that took 0.1 s each way would need 24 and fail.
    EXPECT_GE(endedAt - start, 18);
    EXPECT_LE(endedAt - start, 22);
}

TEST_F(RoutinesTest, RoutinesEndWithTheirHostObject) {
    int ticks = 0, done = 0;
    TovrinExtensions::Countdown(
        *host, 10.0f, [&] { ++ticks; }, [&] { ++done; });
    Step(3);
    host->gameObject()->SetActive(false);
    // Taken after the deactivation, so the check holds whatever the number of ticks so far.
    const int before = ticks;
    Step(3);
    EXPECT_EQ(ticks, before);
    EXPECT_EQ(done, 0);
    // A moved object that is destroyed mid-way simply ends the move.
    host->gameObject()->SetActive(true);
    auto* car = Make("Car");
    host->StartRoutine(TovrinExtensions::LerpMoveTo(car->transform(), {5, 0, 0}, 1.0f));
    Step(2);
    engine::Destroy(car);
    Step(5);
    for (const auto& e : log().Entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
}

}  // namespace
