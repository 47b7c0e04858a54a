// Pins the frame order written at the top of engine/core/Engine.h: every phase of one frame with one
// physics step, seen from components, module systems, each kind of routine wait and a delayed call.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "tests/engine/core/CallTrace.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using core_testing::CallTrace;
using core_testing::Lines;
using core_testing::TraceComponent;
using core_testing::TraceScope;
using core_testing::TraceSystem;

namespace {
// Coroutine parameters are copied into the routine's frame, so these stay valid across waits.
template <class Wait>
Routine NoteAfter(Wait wait, std::string line) {
    co_await wait;
    CallTrace::Note(std::move(line));
}
Routine Child() {
    co_await NextFrame();
    CallTrace::Note("routine:child");
}
Routine ParentOfChild() {
    co_await Child();
    CallTrace::Note("routine:after child");
}
Routine EveryEndOfFrame(int* count) {
    for (;;) {
        co_await EndOfFrame();
        ++*count;
    }
}

class FrameOrderTest : public testing_support::WorldTest {
protected:
    TraceScope trace;
    TraceComponent* AddTraced(const std::string& id) {
        auto* c = Make(id)->AddComponent<TraceComponent>(id);
        c->traceFixed = true;
        return c;
    }
};
}  // namespace

TEST_F(FrameOrderTest, OneFrameWithOnePhysicsStepRunsEveryPhaseInTheDocumentedOrder) {
    world.StartScene(
        1, [] {}, "First");
    engine().RegisterScene({2, "Second", [] { SceneObject::Create("n")->AddComponent<TraceComponent>("n"); }});
    engine().sceneLoaded.AddListener([](Scene& s, LoadSceneMode) { CallTrace::Note("scene loaded " + s.name()); });
    engine().GetOrAddSystem<TraceSystem>();
    TraceComponent* a = AddTraced("a");
    TraceComponent* c = AddTraced("c");
    engine().Tick(0.0f);  // a and c start; no time passes, so no physics step yet

    // Everything below is armed between frames and comes due in the next one.
    a->StartRoutine(NoteAfter(NextFixedStep(), "routine:fixed step"));
    a->StartRoutine(NoteAfter(NextFrame(), "routine:next frame"));
    RoutineHandle seconds = a->StartRoutine(NoteAfter(Seconds(0.01f), "routine:seconds"));
    a->StartRoutine(NoteAfter(RealSeconds(0.01f), "routine:real seconds"));
    a->StartRoutine(NoteAfter(Until([] { return true; }), "routine:until"));
    a->StartRoutine(NoteAfter(While([] { return false; }), "routine:while"));
    a->StartRoutine(ParentOfChild());
    a->StartRoutine(NoteAfter(seconds, "routine:waited on handle"));
    a->StartRoutine(NoteAfter(EndOfFrame(), "routine:end of frame"));
    a->Invoke([] { CallTrace::Note("invoke"); }, 0.01f);
    Destroy(c->gameObject());
    AddTraced("b");  // creation and enable run now; its first frame is the next one
    SceneManager::LoadScene(2);
    trace.Take();

    engine().Tick(0.02f);  // exactly one physics step

    EXPECT_EQ(trace.Take(), (Lines{
                                // 1. the physics step: fixed-step callbacks of started components only,
                                //    simulation, contact dispatch, then routines waiting for the step
                                "a:fixed",
                                "c:fixed",
                                "system:FixedSimulate",
                                "system:FixedDispatch",
                                "routine:fixed step",
                                // 2. before-first-frame of the component added since the last frame
                                "b:start",
                                // 3. per-frame callbacks, creation order
                                "a:update",
                                "c:update",  // destroyed at the end of the frame: still updated in it
                                "b:update",
                                // 4. routines waiting a frame, seconds, real seconds or a condition, in
                                //    the order they were started; an awaited routine hands straight back
                                "routine:next frame",
                                "routine:seconds",
                                "routine:real seconds",
                                "routine:until",
                                "routine:while",
                                "routine:child",
                                "routine:after child",
                                "routine:waited on handle",
                                // 5. delayed calls
                                "invoke",
                                // 6.-8. navigation, tweens and animation
                                "system:Navigation",
                                "system:Tweens",
                                "system:Animation",
                                // 9. after-frame callbacks, then the after-frame systems
                                "a:late",
                                "c:late",
                                "b:late",
                                "system:AfterLateUpdate",
                                // 10. rendering
                                "system:Render",
                                // 11. end of frame
                                "routine:end of frame",
                                "system:EndOfFrame",
                                // 12. deferred destroys
                                "c:disable",
                                "c:destroy",
                                // 13. the pending scene change: the whole old scene is disabled before any
                                //     of it is destroyed, then the new scene is built and announced
                                "system:unloading First",
                                "a:disable",
                                "b:disable",
                                "a:destroy",
                                "b:destroy",
                                "n:create",
                                "n:enable",
                                "scene loaded Second",
                            }));
}

TEST_F(FrameOrderTest, TimeScaleZeroRunsNoPhysicsButEveryPerFrameCallbackWithZeroDelta) {
    class DeltaProbe : public Component {
    public:
        std::vector<float> updateDeltas, fixedDeltas;
        void OnUpdate() override { updateDeltas.push_back(Time::deltaTime()); }
        void OnFixedUpdate() override { fixedDeltas.push_back(Time::deltaTime()); }
        void OnLateUpdate() override { CallTrace::Note("late"); }
    };
    engine().GetOrAddSystem<TraceSystem>();
    auto* probe = Make("probe")->AddComponent<DeltaProbe>();
    Step();
    probe->StartRoutine(NoteAfter(Seconds(0.05f), "routine:seconds"));
    probe->StartRoutine(NoteAfter(RealSeconds(0.05f), "routine:real seconds"));
    probe->StartRoutine(NoteAfter(NextFrame(), "routine:next frame"));
    probe->Invoke([] { CallTrace::Note("invoke"); }, 0.05f);
    probe->updateDeltas.clear();
    probe->fixedDeltas.clear();
    trace.Take();

    Time::SetTimeScale(0);
    const int64_t frame = Time::frameCount();
    const float gameTime = Time::time();
    engine().Tick(0.1f);
    EXPECT_EQ(Time::frameCount(), frame + 1);
    EXPECT_EQ(Time::time(), gameTime) << "game time stands still";
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
    EXPECT_TRUE(probe->fixedDeltas.empty()) << "no physics step at time scale 0";
    EXPECT_EQ(probe->updateDeltas, (std::vector<float>{0.0f}));
    EXPECT_EQ(trace.Take(),
              (Lines{"routine:real seconds", "routine:next frame", "system:Navigation", "system:Tweens",
                     "system:Animation", "late", "system:AfterLateUpdate", "system:Render", "system:EndOfFrame"}))
        << "frame waits and real-time waits go on; game-time waits and delayed calls stand still";
    engine().Tick(0.1f);
    EXPECT_EQ(trace.Count("routine:seconds"), 0);
    EXPECT_EQ(trace.Count("invoke"), 0);

    Time::SetTimeScale(1);
    trace.Take();
    engine().Tick(0.06f);
    EXPECT_EQ(trace.Count("routine:seconds"), 1);
    EXPECT_EQ(trace.Count("invoke"), 1);
    ASSERT_FALSE(probe->fixedDeltas.empty());
    EXPECT_EQ(probe->fixedDeltas.front(), Time::fixedDeltaTime()) << "inside a step the delta is the step";
}

TEST_F(FrameOrderTest, RealTimeWaitResumesInTheFirstPausedFrameThatReachesIt) {
    auto* host = AddTraced("host");
    Step();
    host->StartRoutine(NoteAfter(RealSeconds(0.05f), "routine:real seconds"));
    Time::SetTimeScale(0);
    trace.Take();
    engine().Tick(0.04f);
    EXPECT_EQ(trace.Count("routine:real seconds"), 0);
    engine().Tick(0.04f);
    EXPECT_EQ(trace.Count("routine:real seconds"), 1);
}

TEST_F(FrameOrderTest, WaitsBegunDuringAFrameResumeInALaterPhaseOrFrameNeverTheSamePhase) {
    class Starter : public Component {
    public:
        void OnUpdate() override {
            if (Time::frameCount() != 2) return;
            StartRoutine(NoteAfter(NextFrame(), "next frame"));
            StartRoutine(NoteAfter(Until([] { return true; }), "until already true"));
            StartRoutine(NoteAfter(EndOfFrame(), "end of frame"));
            StartRoutine(NoteAfter(NextFixedStep(), "fixed step"));
        }
        void OnLateUpdate() override { CallTrace::Note("late " + std::to_string(Time::frameCount())); }
    };
    Make("s")->AddComponent<Starter>();
    engine().Tick(0.0f);  // frame 1: start
    engine().Tick(0.0f);  // frame 2: the routines begin during the update
    EXPECT_EQ(trace.Take(), (Lines{"late 1", "late 2", "end of frame"}))
        << "an end-of-frame wait begun in the update resumes in the same frame, after the late callbacks";
    engine().Tick(0.02f);  // frame 3, with one physics step
    EXPECT_EQ(trace.Take(), (Lines{"fixed step", "next frame", "until already true", "late 3"}));
}

TEST_F(FrameOrderTest, AnEndOfFrameLoopRunsOncePerFrame) {
    auto* host = AddTraced("host");
    int count = 0;
    host->StartRoutine(EveryEndOfFrame(&count));
    Step(3);
    EXPECT_EQ(count, 3);
}
