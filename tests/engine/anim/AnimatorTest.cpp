/*
 * Runs Animator components through fixed frames and checks state playback, cross-fades, events,
 * parameters, behaviours, curves, JSON loading and a controller swap in mid-update. Tests build a
 * controller, often the shared three-state one, edit it by state index, attach it to an object and
 * then make requests. A request such as Play or CrossFade waits for the next update, so the order
 * is request, step, read. Event receivers are bound by event name and component type in a registry
 * outside the tests, while the world and its captured log belong to each test's fixture.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;

namespace {
// 1/8 s frames keep every clip time binary-exact.
class AnimatorTest : public ::testing::Test {
protected:
    // The fixture, and the world with it, is made anew for each test, so log counts start from
    // nothing.
    testing_support::HeadlessWorld world{0.125f};
    void Step(int frames = 1) { world.Step(frames); }
    LogCapture& log() { return world.log(); }

    // The object's name matters: the animator's warnings quote it, as in "Animator on 'Rig'". The
    // controller may be shared, so one passed to two calls drives two animators.
    Animator* MakeAnimator(std::shared_ptr<AnimatorController> c, const char* name = "Rig") {
        SceneObject* o = world.Make(name);
        auto* a = o->AddComponent<Animator>();
        a->SetRuntimeAnimatorController(std::move(c));
        return a;
    }
};

// A copy of what an event delivered, kept after the callback returns. The defaulted comparison
// checks the weight exactly, which works because the expected weights, such as 0.25 and 0.75, are
// exact in binary.
struct Fired {
    std::string function;
    std::string arg;
    float weight;
    bool operator==(const Fired&) const = default;
};

// Receives every event the tests use; registered once for the whole suite.
class EventSink : public Component {
public:
    std::vector<Fired> fired;
    int plainCalls = 0;
    std::string lastText;
    // The three handlers cover the three receiver shapes: the full event record, no argument, and
    // the string alone.
    void OnStep(const AnimationEventData& e) { fired.push_back({e.functionName, e.stringParameter(), e.weight}); }
    void OnPlain() { ++plainCalls; }
    void OnText(std::string s) { lastText = std::move(s); }
};
// The variable exists so that the lambda runs during static initialisation, before the first test
// needs the receivers.
const bool kRegistered = [] {
    RegisterAnimationEvent<EventSink>("Step", &EventSink::OnStep);
    RegisterAnimationEvent<EventSink>("Plain", &EventSink::OnPlain);
    RegisterAnimationEvent<EventSink>("Text", &EventSink::OnText);
    return true;
}();

// Tests reach these states by index, 0 Idle, 1 Run and 2 Once, so their order must stay. One frame
// is an eighth of Idle and a quarter of Run or Once. Each call makes a new controller, which keeps
// one test's edits away from the others.
std::shared_ptr<AnimatorController> IdleRun() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "Walker";
    auto& l = c->AddLayer();
    l.AddState("Idle", 1.0f, true);
    l.AddState("Run", 0.5f, true);
    l.AddState("Once", 0.5f, false);
    return c;
}
}  // namespace

TEST(AnimatorHashTest, HashIsStableFnv1aAndNamesMatchShortOrFullPath) {
    // Being a static_assert, this also requires that the hash can be computed at compile time.
    static_assert(StringToHash("") == static_cast<int>(0x811c9dc5u));
    // The cast is needed because hashes are signed: a value with the top bit set, like this one,
    // becomes a negative int.
    EXPECT_EQ(StringToHash("a"), static_cast<int>(0xe40c292cu));
    EXPECT_EQ(Animator::StringToHash("Run"), StringToHash("Run"));
    EXPECT_NE(StringToHash("Run"), StringToHash("run"));
}

TEST_F(AnimatorTest, PlayRequestTakesEffectAtTheNextUpdate) {
    Animator* a = MakeAnimator(IdleRun());
    // One frame first, so that Idle is really playing when the request comes.
    Step();
    a->Play("Run");
    AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Idle"));  // reported right after the request: what was playing
    EXPECT_FLOAT_EQ(info.length, 1.0f);
    Step();
    info = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Run"));
    // The full path is the layer's name, a dot and the state's name; a layer added without a name
    // is called "Base Layer".
    EXPECT_TRUE(info.IsName("Base Layer.Run"));
    EXPECT_FALSE(info.IsName("Idle"));
    EXPECT_EQ(info.shortNameHash, StringToHash("Run"));
    EXPECT_EQ(info.fullPathHash, StringToHash("Base Layer.Run"));
    EXPECT_FLOAT_EQ(info.length, 0.5f);
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.25f);  // one frame of a 0.5 s clip
    EXPECT_TRUE(info.loop);

    // The start offset is a fraction of the clip. The next frame adds 0.125 of Idle's 1 s, which
    // gives 0.5 + 0.125 = 0.625.
    a->Play(StringToHash("Idle"), 0, 0.5f);  // by hash, from half way
    Step();
    info = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Idle"));
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.625f);
}

TEST_F(AnimatorTest, NormalizedTimeCountsCyclesAndKeepsGrowingForNonLoopingStates) {
    Animator* a = MakeAnimator(IdleRun());
    a->Play("Once");
    Step(8);  // 1 s of a 0.5 s clip
    // The whole part of normalizedTime counts finished cycles and the fraction is the place in the
    // current one. A state that does not loop goes on counting as well.
    AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Once"));
    EXPECT_FALSE(info.loop);
    EXPECT_FLOAT_EQ(info.normalizedTime, 2.0f);
    a->Play("Run");
    Step(5);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.25f);  // one loop done, a quarter in
}

TEST_F(AnimatorTest, SpeedsScaleTheClockAndADisabledAnimatorStandsStill) {
    auto c = IdleRun();
    c->layers[0].states[1].speed = 2.0f;
    Animator* a = MakeAnimator(c);
    a->Play("Run");
    a->speed = 0.5f;
    Step(2);
    // 0.25 s x animator 0.5 x state 2 = 0.25 s of a 0.5 s clip.
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    // The reported length takes in the state's speed, 0.5 s / 2 = 0.25 s, but not the animator's
    // own 0.5.
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).length, 0.25f);
    a->SetEnabled(false);
    Step(4);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    // Time spent disabled is not made up for. The next frame adds 0.125 x 0.5 x 2 = 0.125 s, a
    // quarter of the clip, so 0.5 becomes 0.75.
    a->SetEnabled(true);
    Step(1);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.75f);
    Time::SetTimeScale(0);
    Step(3);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.75f);
    // In this mode the time scale of 0 no longer matters, and one frame adds its usual quarter.
    a->updateMode = AnimatorUpdateMode::UnscaledTime;
    Step(1);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f);
}

TEST_F(AnimatorTest, DuringACrossFadeTheSourceStaysCurrentUntilTheFadeEnds) {
    Animator* a = MakeAnimator(IdleRun());
    Step();
    a->CrossFadeInFixedTime("Run", 0.5f);
    // The fade has only been asked for; it starts in the next update.
    EXPECT_FALSE(a->IsInTransition(0));
    Step();
    EXPECT_TRUE(a->IsInTransition(0));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsName("Run"));
    // One frame of 0.125 s in a fade of 0.5 s.
    EXPECT_FLOAT_EQ(a->GetAnimatorTransitionInfo(0).normalizedTime, 0.25f);
    EXPECT_FLOAT_EQ(a->GetAnimatorTransitionInfo(0).duration, 0.5f);
    a->CrossFadeInFixedTime("Run", 0.5f);  // asked again every frame: the fade carries on
    Step(2);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    // Three frames of the fade have passed, 0.375 / 0.5 = 0.75. Had the second request started it
    // over, this would be 0.5.
    EXPECT_FLOAT_EQ(a->GetAnimatorTransitionInfo(0).normalizedTime, 0.75f);
    Step();
    EXPECT_FALSE(a->IsInTransition(0));
    AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Run"));
    EXPECT_FLOAT_EQ(info.normalizedTime, 1.0f);  // it played all through the fade
    // With no fade running there is no next state, and its info has a hash of 0.
    EXPECT_EQ(a->GetNextAnimatorStateInfo(0).shortNameHash, 0);
}

TEST_F(AnimatorTest, NormalizedCrossFadeUsesTheSourceLengthAndFadingBackCancels) {
    Animator* a = MakeAnimator(IdleRun());
    Step();
    // The duration here is a fraction of the source clip, unlike the seconds of
    // CrossFadeInFixedTime. Taken from Run's 0.5 s it would be 0.25 s instead of the 0.5 s
    // expected below.
    a->CrossFade("Run", 0.5f);  // half of Idle's 1 s
    Step();
    EXPECT_FLOAT_EQ(a->GetAnimatorTransitionInfo(0).duration, 0.5f);
    // Idle is still the source, so asking for it drops the fade at the next update and does not
    // start a second one back.
    a->CrossFade("Idle", 0.25f);
    Step();
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

TEST_F(AnimatorTest, EventsFireOncePerCrossingAcrossLoopWraps) {
    auto c = IdleRun();
    // Added in reverse order of time on purpose: firing follows the time in the clip, not the
    // order of adding.
    c->layers[0].states[1].AddEvent(0.25f, "Step", std::string("mid")).AddEvent(0.0f, "Step", std::string("start"));
    Animator* a = MakeAnimator(c);
    auto* sink = a->gameObject()->AddComponent<EventSink>();
    a->Play("Run");
    Step(8);  // 1 s: two cycles of 0.5 s, the wrap to a third lands exactly at the end
    std::vector<std::string> args;
    for (auto& f : sink->fired) args.push_back(f.arg);
    // Over 1 s the events fall due at 0, 0.25, 0.5, 0.75 and 1 s. The one at 0 fires in the first
    // frame, and one that lies right on a frame's end fires in that frame and is not repeated in
    // the next.
    EXPECT_EQ(args, (std::vector<std::string>{"start", "mid", "start", "mid", "start"}));
    for (auto& f : sink->fired) EXPECT_FLOAT_EQ(f.weight, 1.0f);
}

TEST_F(AnimatorTest, EventsAtTheSameTimeFireInTheOrderTheyWereAdded) {
    auto c = IdleRun();
    c->layers[0]
        .states[1]
        .AddEvent(0.3f, "Step", std::string("late"))
        .AddEvent(0.2f, "Step", std::string("first"))
        .AddEvent(0.2f, "Step", std::string("second"))
        .AddEvent(0.2f, "Step", std::string("third"));
    Animator* a = MakeAnimator(c);
    auto* sink = a->gameObject()->AddComponent<EventSink>();
    a->Play("Run");
    // The second frame covers 0.125 to 0.25 s and passes the three events at 0.2; the third, up to
    // 0.375 s, passes the one at 0.3. Events with equal times must keep the order in which they
    // were added.
    Step(3);  // 0.375 s: past all four, in one update or several
    std::vector<std::string> args;
    for (auto& f : sink->fired) args.push_back(f.arg);
    EXPECT_EQ(args, (std::vector<std::string>{"first", "second", "third", "late"}));
}

TEST_F(AnimatorTest, EventsOfANonLoopingStateFireOnceEvenAsTimeRunsPastTheEnd) {
    auto c = IdleRun();
    // The event sits exactly on the clip's end, the point that time reaches and then passes.
    c->layers[0].states[2].AddEvent(0.5f, "Step", std::string("end"));
    Animator* a = MakeAnimator(c);
    auto* sink = a->gameObject()->AddComponent<EventSink>();
    a->Play("Once");
    // 1.5 s is three times the clip's length, so a state that wrapped would fire the event three
    // times.
    Step(12);
    ASSERT_EQ(sink->fired.size(), 1u);
    EXPECT_EQ(sink->fired[0].arg, "end");
}

TEST_F(AnimatorTest, DuringACrossFadeBothClipsFireTheirEventsWithTheirWeights) {
    auto c = std::make_shared<AnimatorController>();
    auto& l = c->AddLayer();
    l.AddState("A", 1.0f, true).AddEvent(0.625f, "Step", std::string("A"));
    l.AddState("B", 1.0f, true).AddEvent(0.375f, "Step", std::string("B"));
    Animator* a = MakeAnimator(c);
    auto* sink = a->gameObject()->AddComponent<EventSink>();
    Step(2);  // A at 0.25 s
    a->CrossFadeInFixedTime("B", 0.5f);
    Step(3);  // fade 0.375 s in: A at 0.625, B at 0.375
    // The fade is 0.375 / 0.5 = 0.75 done, so B has weight 0.75 and A the remaining 0.25. Both
    // events fall due in the same frame, and the source clip's comes first.
    EXPECT_EQ(sink->fired, (std::vector<Fired>{{"Step", "A", 0.25f}, {"Step", "B", 0.75f}}));
    // B has then played for 1.375 s, which brings it to 0.375 of its second cycle, exactly on its
    // event again. A would next be due at 1.625 s, but it left when the fade ended.
    Step(8);  // fade over: only B from here on, at full weight
    ASSERT_EQ(sink->fired.size(), 3u);
    EXPECT_EQ(sink->fired[2], (Fired{"Step", "B", 1.0f}));
}

TEST_F(AnimatorTest, ReceiversGetTheRecordOrTheirOwnArgumentAndAMissingOneIsLoggedOnce) {
    auto c = IdleRun();
    c->layers[0]
        .states[1]
        .AddEvent(0.1f, "Plain")
        .AddEvent(0.2f, "Text", std::string("hello"))
        .AddEvent(0.3f, "Nobody");
    Animator* a = MakeAnimator(c);
    auto* sink = a->gameObject()->AddComponent<EventSink>();
    // A second receiver of the same type on the same object, to show that an event does not stop
    // at the first one.
    auto* second = a->gameObject()->AddComponent<EventSink>();
    a->Play("Run");
    // 1 s is two cycles of Run, so each event falls due twice; the one without a receiver is still
    // logged once.
    Step(8);
    EXPECT_EQ(sink->plainCalls, 2);
    EXPECT_EQ(second->plainCalls, 2);  // every component of the object
    EXPECT_EQ(sink->lastText, "hello");
    EXPECT_EQ(log().Count("Animator on 'Rig': animation event 'Nobody' has no receiver"), 1);
    // Plain calls reach the same receivers with a direct argument.
    EXPECT_EQ(SendMessage(*a->gameObject(), "Text", std::string("direct")), 2);
    // The count of 2 from the direct call is the number of receivers, one for each sink.
    EXPECT_EQ(sink->lastText, "direct");
}

TEST_F(AnimatorTest, TriggersAreConsumedByTheTransitionThatUsesThem) {
    auto c = IdleRun();
    c->AddParameter("Jump", AnimatorControllerParameterType::Trigger);
    c->AddParameter("AnimID", AnimatorControllerParameterType::Int);
    auto& idle = c->layers[0].states[0];
    // A duration of 0 is a cut: the new state is current in the same update that takes the
    // transition.
    idle.AddTransition("Once", 0.0f).conditions.push_back({AnimatorConditionMode::If, "Jump", 0});
    idle.AddTransition("Run", 0.25f).conditions.push_back({AnimatorConditionMode::Equals, "AnimID", 2});
    // There is no condition here, so Once is left by its time alone, after playing through.
    c->layers[0].states[2].AddTransition("Idle", 0.0f).hasExitTime = true;
    Animator* a = MakeAnimator(c);
    Step();
    a->SetTrigger("Jump");
    // Until a transition uses it, a set trigger reads as true.
    EXPECT_TRUE(a->GetBool("Jump"));
    Step();
    EXPECT_FALSE(a->GetBool("Jump"));  // consumed
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Once"));
    Step(4);  // exit time 1 reached: back to Idle, the trigger does not fire again
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    Step(2);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));

    a->SetTrigger("Jump");
    // Withdrawn before any update has seen it, so Idle's first transition does not apply and the
    // one on AnimID is taken.
    a->ResetTrigger("Jump");
    a->SetInteger("AnimID", 2);
    Step();
    // This transition lasts 0.25 s, two frames, so after one frame it is still under way.
    EXPECT_TRUE(a->IsInTransition(0));
    EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsName("Run"));
    EXPECT_EQ(a->GetInteger("AnimID"), 2);
}

TEST_F(AnimatorTest, UnknownParametersAndStatesAreLoggedOnceAndIgnored) {
    Animator* a = MakeAnimator(IdleRun());
    a->SetFloat("Nope", 1.0f);
    a->SetFloat("Nope", 2.0f);
    a->Play("Fly");
    Step();
    // Asked for again in a later frame, to show that the warning is not repeated with each update.
    a->Play("Fly");
    Step();
    EXPECT_EQ(log().Count("Animator on 'Rig': parameter 'Nope' does not exist"), 1);
    EXPECT_EQ(log().Count("Animator on 'Rig': state 'Fly' not found on layer 0"), 1);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    // The layer is checked during the call itself: the warning is there without a step.
    a->Play("Run", 3);
    EXPECT_TRUE(log().Contains("Animator on 'Rig': layer 3 does not exist"));
}

namespace {
// One list shared by the loggers of all states and animators, so the order of calls between them
// can be compared.
struct Trace {
    std::vector<std::string> calls;
};
// The instance given to AddBehaviour serves as a pattern: each animator works with its own copy,
// which keeps the trace pointer but counts its updates separately.
class StateLogger : public StateMachineBehaviour {
public:
    Trace* trace = nullptr;
    int updates = 0;
    void OnStateEnter(Animator&, const AnimatorStateInfo& s, int layer) override {
        trace->calls.push_back("enter " + Name(s) + " " + std::to_string(layer));
    }
    void OnStateUpdate(Animator&, const AnimatorStateInfo& s, int) override {
        ++updates;
        trace->calls.push_back("update " + Name(s) + " " + std::to_string(s.normalizedTime));
    }
    void OnStateExit(Animator&, const AnimatorStateInfo& s, int) override { trace->calls.push_back("exit " + Name(s)); }
    // State info carries hashes and not names, so the name is found by asking about each one
    // expected.
    static std::string Name(const AnimatorStateInfo& s) {
        return s.IsName("Idle") ? "Idle" : s.IsName("Run") ? "Run" : "?";
    }
};
}  // namespace

TEST_F(AnimatorTest, StateBehavioursGetEnterUpdateAndExitPerAnimator) {
    Trace trace;
    StateLogger proto;
    proto.trace = &trace;
    auto c = IdleRun();
    c->layers[0].states[0].AddBehaviour(proto);
    c->layers[0].states[1].AddBehaviour(proto);
    Animator* a = MakeAnimator(c, "A");
    Animator* b = MakeAnimator(c, "B");
    Step();
    // Enter and the first update come in the same frame, and animator A is through with both
    // before B begins. The text shows six decimals because std::to_string writes them.
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"enter Idle 0", "update Idle 0.125000", "enter Idle 0",
                                                     "update Idle 0.125000"}));
    trace.calls.clear();
    // The fade lasts exactly one frame, so it starts and ends within one update. Run is entered,
    // both states are updated (Run at 0.125 / 0.5 = 0.25), and Idle's exit comes last, before B's
    // turn.
    a->CrossFadeInFixedTime("Run", 0.125f);
    Step();
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"enter Run 0", "update Idle 0.250000", "update Run 0.250000",
                                                     "exit Idle", "update Idle 0.250000"}));
    // Each animator has its own instances.
    EXPECT_NE(a->GetBehaviour<StateLogger>(), b->GetBehaviour<StateLogger>());
    // B stayed in Idle for both frames, and what A did has not changed its count.
    EXPECT_EQ(b->GetBehaviour<StateLogger>()->updates, 2);
}

TEST_F(AnimatorTest, CurvesWriteBoundPropertiesAndBlendDuringAFade) {
    auto c = std::make_shared<AnimatorController>();
    auto& l = c->AddLayer();
    // The curve runs from time 0 to 1 with the value 0; in the Linear curves below, the arguments
    // are start time, start value, end time and end value.
    l.AddState("Hidden", 1.0f, true).AddCurve("alpha", AnimationCurve::Constant(0, 1, 0));
    l.AddState("FadeIn", 0.5f, false)
        .AddCurve("alpha", AnimationCurve::Linear(0, 0, 0.5f, 1))
        .AddCurve("y", AnimationCurve::Linear(0, 0, 0.5f, 10));
    Animator* a = MakeAnimator(c, "Panel");
    // Starts at a value the curves do not give, so a 0 after the first step shows that the setter
    // was called.
    float alpha = -1;
    a->BindProperty("alpha", [&](float v) { alpha = v; });
    Step();
    EXPECT_FLOAT_EQ(alpha, 0.0f);
    a->Play("FadeIn");
    // 0.25 s into a rise of 0.5 s gives half the height.
    Step(2);
    EXPECT_FLOAT_EQ(alpha, 0.5f);
    Step(4);
    EXPECT_FLOAT_EQ(alpha, 1.0f);  // held at the end
    // The curve for y is sampled in frame after frame, but the lack of a setter is reported once.
    EXPECT_EQ(log().Count("Animator on 'Panel': no setter bound for animated property 'y'"), 1);

    a->CrossFadeInFixedTime("Hidden", 0.5f);
    Step(2);  // weight of Hidden 0.5: (1 + 0) / 2
    EXPECT_FLOAT_EQ(alpha, 0.5f);
}

TEST_F(AnimatorTest, ControllerLoadsFromJsonAndBadInputIsReported) {
    auto c = AnimatorController::FromJson(R"({
        "name": "Bars",
        "parameters": [{"name": "Show", "type": "bool"}],
        "layers": [{"defaultState": "Out", "states": [
            {"name": "Out", "length": 0.5, "transitions": [
                {"to": "In", "duration": 0, "conditions": [{"parameter": "Show", "mode": "if"}]}]},
            {"name": "In", "length": 0.25, "loop": true,
             "curves": [{"property": "bar", "keys": [[0, 0], [0.25, 100]]}],
             "events": [{"time": 0.125, "function": "Text", "string": "shown"}]}
        ]}]})",
                                          "bars.json");
    // Everything after this uses the controller, so a failed load has to end the test here.
    ASSERT_NE(c, nullptr);
    Animator* a = MakeAnimator(c, "Bars");
    auto* sink = a->gameObject()->AddComponent<EventSink>();
    float bar = 0;
    a->BindProperty("bar", [&](float v) { bar = v; });
    Step();
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Out"));
    a->SetBool("Show", true);
    // The transition and the first frame of In happen in one update. In stands at 0.125 s of 0.25
    // s, so the bar is at 100 x 0.5 = 50 and the event at 0.125 s is just reached.
    Step();
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("In"));
    EXPECT_FLOAT_EQ(bar, 50.0f);
    EXPECT_EQ(sink->lastText, "shown");

    // Input that cannot be used gives a null controller and an error in the log, where the second
    // argument names the source.
    EXPECT_EQ(AnimatorController::FromJson("{ nope", "broken.json"), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "broken.json: not a valid animator controller (malformed JSON)"));
    // Well-formed JSON of the wrong shape, a number where a name belongs, must be refused as well.
    EXPECT_EQ(AnimatorController::FromJson(R"({"layers": [{"states": [{"name": 3}]}]})", "typed.json"), nullptr);
    bool found = false;  // the parser's own detail follows the fixed prefix
    for (auto& e : log().Entries())
        if (e.level == LogLevel::Error && e.text.rfind("typed.json: not a valid animator controller (", 0) == 0)
            found = true;
    EXPECT_TRUE(found);
}

TEST_F(AnimatorTest, SwappingTheControllerFromAnEventStopsTheUpdateSafely) {
    auto c = IdleRun();
    // Both events are due at time 0, in the first update, so the second is still waiting when the
    // first handler swaps the controller.
    c->layers[0].states[0].AddEvent(0.0f, "Step").AddEvent(0.0f, "Step");
    Animator* a = MakeAnimator(c);
    struct Swapper : Component {
        Animator* anim = nullptr;
        int calls = 0;
        void OnStep(const AnimationEventData&) {
            ++calls;
            // The new controller carries no events, so a count above 1 could come only from the
            // old one. The test's own pointer keeps the old controller alive meanwhile.
            anim->SetRuntimeAnimatorController(IdleRun());
        }
    };
    // The name "Step" is already registered for EventSink; this adds a receiver for another
    // component type under the same name.
    RegisterAnimationEvent<Swapper>("Step", &Swapper::OnStep);
    auto* s = a->gameObject()->AddComponent<Swapper>();
    s->anim = a;
    Step(2);
    EXPECT_EQ(s->calls, 1);  // the second event belonged to the old controller's update
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}
