// Waits on animation controllers and audio sources: what the enter/exit choreography times itself by.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "game/util/TovrinExtensions.h"
#include "tests/support/HeadlessWorld.h"

using Tovrin::Extensions::TovrinExtensions;

namespace {

// Carries no behaviour; it gives the waits a component to run their routines on, separate from the
// object being waited for.
struct Host : engine::Component {};

// A door: "Closed" (looping, the default), "Opening" (0.5 s, once), "Open" (looping).
class AnimationWaitsTest : public testing_support::WorldTest {
protected:
    void SetUp() override {
        auto controller = std::make_shared<engine::AnimatorController>();
        auto& layer = controller->AddLayer();
        layer.AddState("Closed", 1.0f, true);
        layer.AddState("Opening", 0.5f, false);
        layer.AddState("Open", 1.0f, true);
        door = Make("Door");
        animator = door->AddComponent<engine::Animator>();
        animator->SetRuntimeAnimatorController(controller);
        host = Make("Host")->AddComponent<Host>();
        // Lets the animator update once, so Closed is current and slightly advanced before a test
        // makes its first request.
        Step();
    }
    // The tests time by frames, not seconds. The expected ranges rest on 60 steps a second, so 0.5
    // s is 30 frames.
    int64_t Frame() const { return engine::Time::frameCount(); }
    engine::SceneObject* door = nullptr;
    engine::Animator* animator = nullptr;
    Host* host = nullptr;
    // Hashes of the short state names. The full path "Base Layer.Opening" has a hash of its own;
    // the waits accept either, but some log messages report the path hash.
    const int opening = engine::Animator::StringToHash("Opening");
    const int opened = engine::Animator::StringToHash("Open");
};

TEST_F(AnimationWaitsTest, ByNameOrHashCompletesWhenTheStateHasPlayedOnce) {
    // The value -1 means that the callback has not run yet.
    int64_t byName = -1, byHash = -1, byPath = -1;
    const int64_t start = Frame();
    animator->Play("Opening");
    // All three waits begin while Closed is still current, because Play acts only at the next
    // animator update. They must first wait for Opening to arrive, not finish on the state they
    // find.
    TovrinExtensions::WaitForAnimation(*host, animator, std::string("Opening"), 0, [&] { byName = Frame(); });
    TovrinExtensions::WaitForAnimation(*host, animator, opening, [&] { byHash = Frame(); });
    TovrinExtensions::WaitForAnimation(*host, animator, engine::Animator::StringToHash("Base Layer.Opening"), 0,
                                       [&] { byPath = Frame(); });
    // 24 frames, still short of the clip's 30.
    StepSeconds(0.4f);
    EXPECT_EQ(byName, -1);
    StepSeconds(0.3f);
    // The clip alone takes 30 frames; the upper bound leaves three for the request to take effect
    // and for the wait to notice the end.
    EXPECT_GE(byName - start, 30);
    EXPECT_LE(byName - start, 33);
    EXPECT_EQ(byHash, byName);
    EXPECT_EQ(byPath, byName);
}

TEST_F(AnimationWaitsTest, ACrossFadeIsWaitedOut) {
    // During a fade the source stays current: the wait ends once the fade is over and the
    // destination (whose time runs from the start of the fade) has played through.
    const struct {
        float fade;
        // The lower bound is the longer of fade and clip at 60 frames a second: 0.5 s gives 30,
        // 0.8 s gives 48.
        int minFrames, maxFrames;
    } cases[] = {
        {0.25f, 30, 33},  // the 0.5 s clip ends after the fade
        {0.8f, 48, 51},   // the fade outlasts the clip
    };
    for (const auto& c : cases) {
        // The previous round leaves Opening current, so each round goes back to Closed and gives
        // the request two frames to act.
        animator->Play("Closed");
        Step(2);
        int64_t at = -1;
        const int64_t start = Frame();
        animator->CrossFadeInFixedTime("Opening", c.fade);
        TovrinExtensions::WaitForAnimation(*host, animator, std::string("Opening"), [&] { at = Frame(); });
        StepSeconds(1.5f);
        ASSERT_GT(at, 0) << c.fade;
        EXPECT_GE(at - start, c.minFrames) << c.fade;
        EXPECT_LE(at - start, c.maxFrames) << c.fade;
    }
}

TEST_F(AnimationWaitsTest, ByNameNeverCompletesIfTheStateNeverBecomesCurrent) {
    bool done = false;
    // This form has no time limit, so with nobody playing Opening its routine stays alive through
    // all 5 seconds. A caller has to be sure that the state will come.
    auto handle = TovrinExtensions::WaitForAnimation(*host, animator, std::string("Opening"), [&] { done = true; });
    StepSeconds(5.0f);
    EXPECT_FALSE(done);
    EXPECT_TRUE(handle.IsRunning());
}

TEST_F(AnimationWaitsTest, ComposesInsideASequence) {
    std::string trace;
    // The lambda must outlive the routine: a coroutine reaches its captures through the lambda
    // object, not through a copy. As a named local it lasts until the test ends.
    auto sequence = [&]() -> engine::Routine {
        animator->Play("Opening");
        // Without a host argument the wait is awaited by the enclosing routine, and its callback
        // runs before the sequence goes on.
        co_await TovrinExtensions::WaitForAnimation(animator, std::string("Opening"), [&] { trace += "opened "; });
        animator->Play("Open");
        co_await TovrinExtensions::SimpleDelay(0.2f, [&] { trace += "seated"; });
    };
    host->StartRoutine(sequence());
    // The steps need about 0.5 s + 0.2 s, so one second covers both.
    StepSeconds(1.0f);
    EXPECT_EQ(trace, "opened seated");
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Open"));
}

TEST_F(AnimationWaitsTest, TimeoutFormGivesUpWithAnErrorWhenTheStateNeverStarts) {
    bool done = false;
    // The last two arguments are the layer and the limit in seconds. Nothing plays Opening here,
    // so the limit runs out before the state is seen.
    TovrinExtensions::WaitForAnimation(
        *host, animator, opening, [&] { done = true; }, 0, 0.25f);
    StepSeconds(1.0f);
    EXPECT_FALSE(done);
    EXPECT_EQ(log().Count("Timeout waiting for animation hash " + std::to_string(opening) + " to start"), 1);

    // Started in time: completes once it has played through.
    int64_t at = -1;
    const int64_t start = Frame();
    animator->Play("Opening");
    TovrinExtensions::WaitForAnimation(
        *host, animator, opening, [&] { at = Frame(); }, 0, 2.0f);
    StepSeconds(1.0f);
    EXPECT_GE(at - start, 30);
    EXPECT_LE(at - start, 33);
    // Too short a limit for the whole clip: ends quietly, without the callback.
    animator->Play("Closed");
    // Opening doesn't loop and stays current after its end. Without going back to Closed, the next
    // wait could meet the finished play from before.
    Step(2);
    bool late = false;
    animator->Play("Opening");
    // Removes the error from the first part, so the check for silence below applies to this wait
    // alone.
    log().Clear();
    // The limit covers start and playback together: Opening starts in time, but its 0.5 s don't
    // fit into 0.2 s. The error is kept for a state that never started.
    TovrinExtensions::WaitForAnimation(
        *host, animator, opening, [&] { late = true; }, 0, 0.2f);
    StepSeconds(1.0f);
    EXPECT_FALSE(late);
    EXPECT_TRUE(log().Entries().empty());
}

TEST_F(AnimationWaitsTest, DebugFormsReportEachStage) {
    bool done = false;
    animator->Play("Opening");
    TovrinExtensions::WaitForAnimationWithDebug(
        *host, animator, opening, [&] { done = true; }, 0, 2.0f);
    StepSeconds(1.0f);
    EXPECT_TRUE(done);
    const std::string h = std::to_string(opening);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "Target animation " + h + " started"));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "Animation " + h + " completed"));
    bool sawProgress = false;
    // rfind with position 0 tests for a prefix, as the progress figures after it vary from frame
    // to frame.
    for (const auto& e : log().Entries()) sawProgress |= e.text.rfind("Animation progress: ", 0) == 0;
    EXPECT_TRUE(sawProgress);

    log().Clear();
    TovrinExtensions::WaitForAnimationWithDebug(
        *host, animator, opened, [&] {}, 0, 0.1f);
    StepSeconds(0.5f);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error,
                               "Timeout waiting for animation " + std::to_string(opened) + " to start"));

    log().Clear();
    animator->Play("Opening");
    // Opening must be current before the wait begins, and the two steps after it let the wait see
    // that state. Only then does switching to Open count as an unexpected change and not as a late
    // start.
    Step(2);
    TovrinExtensions::WaitForAnimationWithDebug(
        *host, animator, opening, [&] {}, 0, 5.0f);
    Step(2);
    animator->Play("Open");
    Step(2);
    // The wait was given a short-name hash, but the warning reports the current state by its path
    // hash.
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning,
                               "Animation changed unexpectedly. Current hash: " +
                                   std::to_string(engine::Animator::StringToHash("Base Layer.Open"))));
}

TEST_F(AnimationWaitsTest, ClipLengthFormCountsTimeSinceTheStateWasSeen) {
    bool done = false;
    animator->Play("Opening");
    // The extra 0.3 is the time to wait once the state is seen; it replaces the clip's own 0.5 s.
    TovrinExtensions::WaitForAnimationWithDebug(
        *host, animator, opening, [&] { done = true; }, 0, 3.0f, 0.3f);
    StepSeconds(1.0f);
    EXPECT_TRUE(done);
    const std::string h = std::to_string(opening);
    EXPECT_TRUE(
        log().Contains(engine::LogLevel::Info, "Expected animation hash: " + h + ", waiting for 0.3s duration"));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "Animation " + h + " detected on layer 0"));
    bool completed = false;
    for (const auto& e : log().Entries()) completed |= e.text.rfind("Animation " + h + " completed after 0.3", 0) == 0;
    EXPECT_TRUE(completed);
    // The first report comes before Play has acted, so it still shows Closed. The one step in
    // SetUp moved that 1 s clip by 1/60, which prints as 0.02.
    EXPECT_TRUE(
        log().Contains(engine::LogLevel::Info,
                       "Layer 0 - Hash: " + std::to_string(engine::Animator::StringToHash("Base Layer.Closed")) +
                           ", NormalizedTime: 0.02, InTransition: False, Elapsed: 0.00s"));

    log().Clear();
    TovrinExtensions::WaitForAnimationWithDebug(
        *host, animator, opened, [&] {}, 0, 0.1f, 0.5f);
    StepSeconds(0.5f);
    EXPECT_TRUE(
        log().Contains(engine::LogLevel::Error, "Timeout after 0.1s waiting for animation " + std::to_string(opened)));
}

TEST_F(AnimationWaitsTest, LengthFormWaitsTheCurrentStatesLength) {
    int64_t started = -1, finished = -1;
    animator->Play("Opening");
    Step();  // the request acts at the animator's next update
    // This form names no state and takes the length of whatever is current. Without the step above
    // that would be Closed, and the wait would last about 60 frames instead of 30.
    TovrinExtensions::WaitForAnimation(
        *host, animator, [&] { started = Frame(); }, [&] { finished = Frame(); });
    StepSeconds(1.0f);
    EXPECT_GE(finished - started, 30);
    EXPECT_LE(finished - started, 31);
}

TEST_F(AnimationWaitsTest, DestroyedAnimatorEndsTheWaitQuietly) {
    bool done = false;
    auto handle = TovrinExtensions::WaitForAnimation(*host, animator, std::string("Opening"), [&] { done = true; });
    // The host sits on another object, so its routine is not taken down with the door; the wait
    // itself has to notice that the animator is gone.
    engine::Destroy(door);
    Step(3);
    EXPECT_FALSE(done);
    EXPECT_FALSE(handle.IsRunning());
}

// ---------------------------------------------------------------- audio
class AudioWaitsTest : public testing_support::WorldTest {
protected:
    void SetUp() override {
        auto* obj = Make("Radio");
        source = obj->AddComponent<engine::AudioSource>();
        // Keeps the source silent until a test starts it, so isPlaying reflects only the calls
        // under test.
        source->playOnAwake = false;
        host = Make("Host")->AddComponent<Host>();
        clip = engine::AudioClip::Silent("horn", 0.2f);
    }
    engine::AudioSource* source = nullptr;
    Host* host = nullptr;
    std::shared_ptr<engine::AudioClip> clip;
};

TEST_F(AudioWaitsTest, PlayClipAndWaitRunsTheActionWhenTheClipHasFinished) {
    bool finished = false;
    auto handle = TovrinExtensions::PlayClipAndWait(source, clip, host, [&] { finished = true; });
    EXPECT_TRUE(handle.IsRunning());
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->clip, clip);
    StepSeconds(0.1f);
    EXPECT_FALSE(finished);
    // Together with the 0.1 s before, this passes the clip's 0.2 s.
    StepSeconds(0.2f);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "Audio clip horn has finished playing"));
}

TEST_F(AudioWaitsTest, MissingPartsAreLoggedAndNothingPlays) {
    bool finished = false;
    // Each call lacks a different part, and all three must give a handle that isn't running and
    // log the same message, hence the count of 3.
    EXPECT_FALSE(TovrinExtensions::PlayClipAndWait(nullptr, clip, host, [&] { finished = true; }).IsRunning());
    EXPECT_FALSE(TovrinExtensions::PlayClipAndWait(source, nullptr, host, [&] { finished = true; }).IsRunning());
    EXPECT_FALSE(TovrinExtensions::PlayClipAndWait(source, clip, nullptr, [&] { finished = true; }).IsRunning());
    EXPECT_EQ(log().Count("PlayClipAndWait: the audio source, the clip or the host component is missing"), 3);
    EXPECT_FALSE(source->isPlaying());
    TovrinExtensions::PlayAudioClip(source, nullptr);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "PlayAudioClip: the audio source or the clip is missing"));
    // Half a second, longer than the 0.2 s clip, so a wait started by mistake would have set the
    // flag by now.
    Step(30);
    EXPECT_FALSE(finished);
}

TEST_F(AudioWaitsTest, StopOnlyTheGivenClip) {
    TovrinExtensions::PlayAudioClip(source, clip);
    EXPECT_TRUE(source->isPlaying());
    // Naming a clip makes the stop conditional: it acts only when that clip is the source's
    // current one, and then also clears the clip. The form without a clip stops whatever is
    // playing.
    TovrinExtensions::StopAudioClip(source, engine::AudioClip::Silent("other", 1.0f));
    EXPECT_TRUE(source->isPlaying()) << "another clip: left alone";
    TovrinExtensions::StopAudioClip(source, clip);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->clip, nullptr);
    TovrinExtensions::PlayAudioClip(source, clip);
    TovrinExtensions::StopAudioClip(source);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioWaitsTest, WaitForAudioWaitsForTheStartThenTheEndWithinTheTimeout) {
    bool done = false;
    // The wait begins on a silent source, so silence at the start must not be taken for the end of
    // playback.
    TovrinExtensions::WaitForAudio(
        *host, source, [&] { done = true; }, 5.0f);
    Step(10);
    EXPECT_FALSE(done) << "not started yet";
    TovrinExtensions::PlayAudioClip(source, clip);
    StepSeconds(0.1f);
    EXPECT_FALSE(done);
    StepSeconds(0.2f);
    EXPECT_TRUE(done);

    bool timedOut = false;
    // Nothing plays this time. Unlike the animation waits with a limit, this one runs its callback
    // on timeout, so the callback alone doesn't prove that any sound was heard.
    TovrinExtensions::WaitForAudio(
        *host, source, [&] { timedOut = true; }, 0.1f);
    StepSeconds(0.2f);
    EXPECT_TRUE(timedOut) << "the timeout ends the wait and still completes";
}

}  // namespace
