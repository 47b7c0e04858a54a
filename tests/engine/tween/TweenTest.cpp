/*
 * Drives tweens frame by frame through a headless world and checks positions, callback counts and
 * handle state along the way. A test builds a tween on a transform or on a getter and setter pair,
 * steps the world, and compares. Since a frame lasts 0.125 s, durations translate to whole frames:
 * 0.25 s is two, 0.5 s is four. Tweens start by themselves once built, and the handle is needed
 * only to steer or query them later. Time scale is global state that one test changes and sets
 * back.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using namespace engine::tween;

namespace {
// 1/8 s frames: binary-exact time, so "half way" is exactly four frames into a 1 s tween.
class TweenTest : public ::testing::Test {
protected:
    testing_support::HeadlessWorld world{0.125f};
    void Step(int frames = 1) { world.Step(frames); }
    Transform* MakeAt(const char* name, Vector3 pos) {
        SceneObject* o = world.Make(name);
        o->transform()->SetPosition(pos);
        return o->transform();
    }
};

struct Counts {
    int start = 0, update = 0, complete = 0, rewind = 0;
};
// The callbacks hold c by reference, so the Counts object has to outlive the tween; the tests
// declare it before building the tween.
void Count(Tween& t, Counts& c) {
    t.OnStart([&c] { ++c.start; }).OnUpdate([&c] { ++c.update; }).OnComplete([&c] { ++c.complete; }).OnRewind([&c] {
        ++c.rewind;
    });
}
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST_F(TweenTest, MoveUsesOutQuadUnlessToldOtherwiseAndLandsExactly) {
    Transform* a = MakeAt("A", {0, 0, 0});
    Transform* b = MakeAt("B", {0, 0, 0});
    // Half way, OutQuad gives 1 - 0.5 * 0.5 = 0.75, hence x = 7.5, while the linear tween is at 5.
    Tween ta = Move(a, {10, 0, 0}, 1.0f);
    Move(b, {10, 0, 0}, 1.0f).SetEase(Ease::Linear);
    EXPECT_EQ(ta.GetEase(), Ease::OutQuad);
    Step(4);
    EXPECT_NEAR(a->position().x, 7.5f, 1e-4f);
    EXPECT_NEAR(b->position().x, 5.0f, 1e-4f);
    Step(4);
    EXPECT_EQ(a->position(), Vector3(10, 0, 0));
    EXPECT_TRUE(ta.IsComplete());
    EXPECT_FALSE(ta.IsActive());  // auto-kill: gone from the runner, handle still safe
    // The tween was auto-killed on completion, so Restart() has nothing to act on and the position
    // must stay at 10.
    ta.Restart();
    Step();
    EXPECT_EQ(a->position(), Vector3(10, 0, 0));
}

TEST_F(TweenTest, SingleAxisAndLocalMovesLeaveTheOtherAxesToOthers) {
    Transform* parent = MakeAt("P", {100, 0, 0});
    SceneObject* child = world.Make("C", parent);
    Transform* c = child->transform();
    // MoveY drives world y only, so the parent's jump from 100 to 200 half way must survive in x.
    MoveY(c, 4.0f, 0.5f).SetEase(Ease::Linear);
    SceneObject* local = world.Make("L", parent);
    LocalMove(local->transform(), {0, 0, 2}, 0.5f);
    Step(2);
    parent->SetPosition({200, 0, 0});  // x belongs to whoever moves the parent
    Step(2);
    ExpectNear(c->position(), {200, 4, 0});
    ExpectNear(local->transform()->localPosition(), {0, 0, 2});
    ExpectNear(local->transform()->position(), {200, 0, 2});
}

TEST_F(TweenTest, DelayedTweenStartsAfterItsDelayAndAgainAfterEveryRestart) {
    Transform* t = MakeAt("T", {0, 0, 0});
    Counts n;
    // Four frames of delay are followed by two of movement. Auto-kill is off because a completed
    // tween must remain for Restart() to work.
    Tween tw = Move(t, {1, 0, 0}, 0.25f).SetDelay(0.5f).SetAutoKill(false);
    Count(tw, n);
    Step(3);  // 0.375 s: still waiting
    EXPECT_EQ(n.start, 0);
    EXPECT_EQ(t->position(), Vector3::zero);
    Step(1);  // 0.5 s: the delay is over
    EXPECT_EQ(n.start, 1);
    Step(2);
    EXPECT_EQ(n.complete, 1);
    EXPECT_EQ(t->position(), Vector3(1, 0, 0));

    tw.Restart();  // back to the captured start, delay again
    EXPECT_EQ(t->position(), Vector3::zero);
    Step(3);
    EXPECT_EQ(n.start, 1);
    Step(3);
    EXPECT_EQ(n.start, 2);
    EXPECT_EQ(n.complete, 2);
    EXPECT_EQ(n.rewind, 0);  // a restart is not a rewind
}

TEST_F(TweenTest, FromSlideAppliesItsStartWhenBuiltAndPlayedBackwardsReturnsThereWithOneRewind) {
    Transform* button = MakeAt("Button", {5, 0, 0});  // "home"
    Counts n;
    // From() replaces the end value given to Move: the slide runs from -5 to 5, the position the
    // button had when the tween was built, and the zero is dropped.
    Tween slide =
        Move(button, {0, 0, 0}, 0.5f).From(Vector3{-5, 0, 0}).SetDelay(0.25f).SetAutoKill(false).SetUpdate(true);
    slide.Pause();
    Count(slide, n);
    EXPECT_EQ(button->position(), Vector3(-5, 0, 0));  // applied at once, even though paused
    Step(8);
    EXPECT_EQ(button->position(), Vector3(-5, 0, 0));
    EXPECT_EQ(n.start, 0);

    slide.Restart();
    Step(6);
    EXPECT_EQ(button->position(), Vector3(5, 0, 0));  // ends at home, not at the builder's end value
    EXPECT_EQ(n.start, 1);
    EXPECT_EQ(n.complete, 1);

    slide.PlayBackwards();
    Step(2);
    EXPECT_GT(button->position().x, -5.0f);
    EXPECT_LT(button->position().x, 5.0f);
    // Ten frames are far more than the way back needs, so a repeated rewind callback would show up
    // in the count.
    Step(10);
    EXPECT_EQ(button->position(), Vector3(-5, 0, 0));
    EXPECT_EQ(n.rewind, 1);
    EXPECT_EQ(n.complete, 1);  // backwards arrival is not a completion
    EXPECT_TRUE(slide.IsActive());
    slide.Play();  // already at its start going backwards: nothing more to do
    Step(4);
    EXPECT_EQ(n.rewind, 1);
}

TEST_F(TweenTest, FromWithoutValueStartsAtTheGivenEnd) {
    Transform* t = MakeAt("T", {1, 2, 3});
    // Without a value, From() swaps the ends: the tween begins at zero and finishes where the
    // transform stood.
    Move(t, {0, 0, 0}, 0.5f).From().SetEase(Ease::Linear);
    EXPECT_EQ(t->position(), Vector3::zero);
    Step(4);
    EXPECT_EQ(t->position(), Vector3(1, 2, 3));
}

TEST_F(TweenTest, FromValueOfAnotherKindIsReportedAndIgnored) {
    Transform* t = MakeAt("T", {1, 0, 0});
    // A float cannot be the start of a Vector3 tween; the unchanged position right after the call
    // shows that nothing was applied.
    Move(t, {3, 0, 0}, 0.5f).From(7.0f);
    EXPECT_EQ(t->position(), Vector3(1, 0, 0));
    EXPECT_TRUE(world.log().Contains(
        LogLevel::Warning,
        "Tween: From() value does not match the animated property; the tween runs as a \"to\" tween"));
}

TEST_F(TweenTest, UnscaledTweenRunsAtTimeScaleZeroAndScaledOneStandsStill) {
    Transform* scaled = MakeAt("S", {0, 0, 0});
    Transform* real = MakeAt("R", {0, 0, 0});
    Counts ns, n;
    Tween ts = Move(scaled, {1, 0, 0}, 0.5f);
    Count(ts, ns);
    Tween tr = Move(real, {1, 0, 0}, 0.5f).SetUpdate(true);
    Count(tr, n);
    Time::SetTimeScale(0);
    Step(8);
    EXPECT_EQ(scaled->position(), Vector3::zero);
    EXPECT_EQ(ns.start, 1);   // it begins (no delay) but stands still
    EXPECT_EQ(ns.update, 1);  // only the start is reported, not the frozen frames
    EXPECT_EQ(real->position(), Vector3(1, 0, 0));
    EXPECT_EQ(n.complete, 1);
    // After the freeze the tween still needs its full four frames, since none of the eight frozen
    // ones counted toward its time.
    Time::SetTimeScale(1);
    Step(4);
    EXPECT_EQ(scaled->position(), Vector3(1, 0, 0));
}

TEST_F(TweenTest, BlendableRelativeRotationsAddUp) {
    Transform* door = MakeAt("Door", {0, 0, 0});
    door->SetLocalEulerAngles({0, 10, 0});
    // Both tweens turn the same door at once, each adding only its own share: 10 + 30 + 60 = 100.
    // Tweens writing absolute angles would overwrite each other.
    BlendableLocalRotateBy(door, {0, 30, 0}, 0.5f);
    BlendableLocalRotateBy(door, {0, 60, 0}, 1.0f).SetEase(Ease::InOutSine);
    Step(4);
    Step(4);
    EXPECT_NEAR(door->localEulerAngles().y, 100.0f, 1e-3f);
    // Turning back by the same amount restores the pose.
    BlendableLocalRotateBy(door, {0, -90, 0}, 0.25f);
    Step(2);
    EXPECT_NEAR(door->localEulerAngles().y, 10.0f, 1e-3f);
}

TEST_F(TweenTest, RotateTakesTheShortestWay) {
    Transform* t = MakeAt("T", {0, 0, 0});
    t->SetEulerAngles({0, 350, 0});
    Rotate(t, {0, 10, 0}, 1.0f).SetEase(Ease::Linear);
    Step(4);
    // From 350 to 10 the short way is 20 degrees, so half way is 360. DeltaAngle accepts a reading
    // just below 360 as well as one just above 0.
    EXPECT_NEAR(Mathf::DeltaAngle(t->eulerAngles().y, 0.0f), 0.0f, 1e-3f);  // through 0, not back through 180
    Step(4);
    EXPECT_NEAR(t->eulerAngles().y, 10.0f, 1e-3f);
}

TEST_F(TweenTest, PunchGoesOutByThePunchAndReturnsToTheStartScale) {
    Transform* t = MakeAt("T", {0, 0, 0});
    t->SetLocalScale({2, 2, 2});
    // With 0 and 1.0 the punch is one swing, so the scale peaks at 2 + 0.1 = 2.1; z gets no punch
    // and stays at 2.
    PunchScale(t, {0.1f, 0.1f, 0}, 0.5f, 0, 1.0f).SetEase(Ease::Linear);
    Step(2);  // half way: the peak of the single out-and-back swing
    ExpectNear(t->localScale(), {2.1f, 2.1f, 2.0f});
    Step(2);
    EXPECT_EQ(t->localScale(), Vector3(2, 2, 2));

    PunchScale(t, {1, 1, 1}, 1.0f, 6, 0.5f).SetEase(Ease::Linear);
    float low = 2.0f;
    for (int i = 0; i < 8; ++i) {
        Step();
        low = std::min(low, t->localScale().x);
    }
    EXPECT_LT(low, 2.0f);  // it vibrates through the start
    EXPECT_EQ(t->localScale(), Vector3(2, 2, 2));
}

// With 2 as second argument there are three swings, peaking at 1/6, 1/2 and 5/6 with sizes 1, 2/3
// and 1/3. Elasticity multiplies only the backward one: 2/3 * 0.5 = 1/3, and at 0 the last outward
// swing keeps its size.
TEST_F(TweenTest, PunchCurveSwingsSmallerEachTimeAndScalesTheBackSwingByElasticity) {
    EXPECT_NEAR(PunchCurve(0.5f, 0, 1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(PunchCurve(1.0f / 6.0f, 2, 1.0f), 1.0f, 1e-5f);         // first swing, full size
    EXPECT_NEAR(PunchCurve(0.5f, 2, 1.0f), -2.0f / 3.0f, 1e-5f);        // back swing
    EXPECT_NEAR(PunchCurve(0.5f, 2, 0.5f), -1.0f / 3.0f, 1e-5f);        // halved by elasticity
    EXPECT_NEAR(PunchCurve(5.0f / 6.0f, 2, 0.0f), 1.0f / 3.0f, 1e-5f);  // last swing out
}

TEST_F(TweenTest, KillStopsWithoutCompletingAndKillWithCompleteJumpsToTheEnd) {
    Transform* a = MakeAt("A", {0, 0, 0});
    Transform* b = MakeAt("B", {0, 0, 0});
    Counts na, nb;
    Tween ta = Move(a, {1, 0, 0}, 1.0f).SetEase(Ease::Linear);
    Tween tb = Move(b, {1, 0, 0}, 1.0f).SetEase(Ease::Linear);
    Count(ta, na);
    Count(tb, nb);
    Step(4);
    // Both are half way after four of eight frames; a stays at 0.5, while b is moved to its end
    // and reports completion.
    ta.Kill();
    tb.Kill(true);
    Step(8);
    EXPECT_NEAR(a->position().x, 0.5f, 1e-5f);
    EXPECT_EQ(na.complete, 0);
    EXPECT_FALSE(ta.IsActive());
    EXPECT_EQ(b->position(), Vector3(1, 0, 0));
    EXPECT_EQ(nb.complete, 1);
    ta.Restart();  // a killed tween stays dead
    Step(8);
    EXPECT_NEAR(a->position().x, 0.5f, 1e-5f);
}

TEST_F(TweenTest, KillTweensOfStopsOnlyThatTargetsTweensAndMatchesItsSceneObject) {
    Transform* a = MakeAt("A", {0, 0, 0});
    Transform* b = MakeAt("B", {0, 0, 0});
    int floatDone = 0;
    float value = 0;
    Move(a, {1, 0, 0}, 0.5f);
    Scale(a, 3.0f, 0.5f);
    Move(b, {1, 0, 0}, 0.5f);
    // A getter and setter tween has no scene object of its own, so SetTarget ties it to a; with
    // Move and Scale that makes three tweens to kill.
    To([&] { return value; }, [&](float v) { value = v; }, 1.0f, 0.5f).SetTarget(a->gameObject()).OnComplete([&] {
        ++floatDone;
    });
    EXPECT_TRUE(IsTweening(a));
    EXPECT_TRUE(IsTweening(a->gameObject()));
    EXPECT_EQ(KillTweensOf(a->gameObject()), 3);
    EXPECT_FALSE(IsTweening(a));
    Step(4);
    EXPECT_EQ(a->position(), Vector3::zero);
    EXPECT_EQ(floatDone, 0);
    EXPECT_EQ(b->position(), Vector3(1, 0, 0));
    EXPECT_FALSE(IsTweening(b));
    EXPECT_EQ(KillTweensOf(nullptr), 0);
}

TEST_F(TweenTest, TweenOfADestroyedTargetIsDroppedWithoutCallbacks) {
    Transform* t = MakeAt("T", {0, 0, 0});
    Counts n;
    Tween tw = Move(t, {1, 0, 0}, 1.0f).SetAutoKill(false);
    Count(tw, n);
    Step(2);
    const int updatesBefore = n.update;
    Destroy(t->gameObject());
    Step();  // destroyed at the end of this frame
    Step(10);
    EXPECT_FALSE(tw.IsActive());
    EXPECT_EQ(n.complete, 0);
    EXPECT_LE(n.update, updatesBefore + 1);
    tw.Restart();
    tw.PlayBackwards();
    tw.Complete();
    Step(2);
    EXPECT_EQ(n.complete, 0);
    EXPECT_EQ(ActiveTweenCount(), 0);
}

TEST_F(TweenTest, DroppedHandlesKeepRunningAndFiringTheirCallbacks) {
    Transform* t = MakeAt("T", {0, 0, 0});
    int done = 0;
    {
        // The returned handle is discarded at once; the tween must keep running without it for its
        // two frames.
        Move(t, {2, 0, 0}, 0.25f).OnComplete([&] { ++done; });
    }
    Step(2);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(t->position(), Vector3(2, 0, 0));
}

TEST_F(TweenTest, CompleteOnAnUnstartedTweenFiresStartThenCompleteOnce) {
    Transform* t = MakeAt("T", {0, 0, 0});
    std::vector<std::string> order;
    Tween tw = Move(t, {1, 0, 0}, 1.0f).SetDelay(5.0f).SetAutoKill(false);
    tw.OnStart([&] { order.push_back("start"); }).OnComplete([&] { order.push_back("complete"); });
    // Complete() skips the five second delay, and the second call must not fire anything because
    // the tween is already at its end.
    tw.Complete();
    tw.Complete();
    Step(4);
    EXPECT_EQ(order, (std::vector<std::string>{"start", "complete"}));
    EXPECT_EQ(t->position(), Vector3(1, 0, 0));
}

TEST_F(TweenTest, RewindReturnsToTheStartPausedAndPlayWaitsForTheDelayAgain) {
    Transform* t = MakeAt("T", {0, 0, 0});
    Counts n;
    Tween tw = Move(t, {1, 0, 0}, 0.5f).SetDelay(0.25f).SetAutoKill(false);
    Count(tw, n);
    Step(6);
    EXPECT_EQ(n.complete, 1);
    tw.Rewind();
    EXPECT_EQ(t->position(), Vector3::zero);
    EXPECT_EQ(n.rewind, 1);
    tw.Rewind();  // already at the start
    EXPECT_EQ(n.rewind, 1);
    // Rewind() also pauses: these four frames would otherwise be enough to get through the delay
    // and start moving.
    Step(4);
    EXPECT_EQ(t->position(), Vector3::zero);
    tw.Play();
    Step(2);
    EXPECT_EQ(n.start, 2);
    Step(4);
    EXPECT_EQ(n.complete, 2);
}

TEST_F(TweenTest, ACallbackMayRestartItsOwnTween) {
    float v = 0;
    int loops = 0;
    Tween tw = To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.25f);
    // The lambda holds tw by reference, so tw has to stay in scope while the tween runs.
    // Restarting inside the callback must hold off the auto-kill that completion brings; three
    // runs of two frames fit in the twelve.
    tw.OnComplete([&] {
        if (++loops < 3) tw.Restart();
    });
    Step(12);
    EXPECT_EQ(loops, 3);
    EXPECT_FALSE(tw.IsActive());  // the third completion was left alone and auto-killed
    EXPECT_FLOAT_EQ(v, 1.0f);
}

TEST_F(TweenTest, GenericTweensDriveColoursVectorsAndPlainValues) {
    Color c = Color::black;
    Vector2 p{0, 0};
    std::vector<float> seen;
    To([&] { return c; }, [&](Color x) { c = x; }, Color::white, 0.5f).SetEase(Ease::Linear);
    To([&] { return p; }, [&](Vector2 x) { p = x; }, Vector2{4, -4}, 0.5f).SetEase(Ease::Linear);
    Float(10, 20, 0.5f, [&](float x) { seen.push_back(x); }).SetEase(Ease::Linear);
    Step(2);
    EXPECT_NEAR(c.r, 0.5f, 1e-6f);
    EXPECT_EQ(p, Vector2(2, -2));
    Step(2);
    EXPECT_EQ(c, Color::white);
    // Each frame adds 10 / 4 = 2.5, and the setter is not called with the starting 10.
    EXPECT_EQ(seen, (std::vector<float>{12.5f, 15.0f, 17.5f, 20.0f}));
}

TEST_F(TweenTest, MissingTransformGivesADeadTweenAndALogLine) {
    Tween tw = Move(nullptr, {1, 0, 0}, 1.0f);
    // Valid and active are separate: a handle is returned even though no tween runs behind it.
    EXPECT_TRUE(tw.IsValid());
    EXPECT_FALSE(tw.IsActive());
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "Tween: Move on a missing transform; nothing will move"));
}

namespace {
// Run() suspends at the co_await until the tween completes, and trace records what ran before and
// after, so the test can see on which frame it resumed.
class Choreo : public Component {
public:
    std::vector<std::string> trace;
    Routine Run() {
        trace.push_back("move");
        co_await Move(transform(), {3, 0, 0}, 0.5f);
        // The cast truncates, so "moved 3" appears only if x has landed on 3 and not just short of
        // it.
        trace.push_back("moved " + std::to_string(static_cast<int>(transform()->position().x)));
    }
};
}  // namespace

TEST_F(TweenTest, RoutineAwaitsATweenUntilItCompletes) {
    SceneObject* o = world.Make("O");
    auto* c = o->AddComponent<Choreo>();
    c->StartRoutine(c->Run());
    Step(4);
    EXPECT_EQ(c->trace, (std::vector<std::string>{"move"}));
    Step(1);  // completed in the previous frame's tween update, resumed in this frame's routines
    EXPECT_EQ(c->trace, (std::vector<std::string>{"move", "moved 3"}));
}
