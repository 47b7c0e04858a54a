/*
 * Checks timed playback: a director that drives object activation, signals and animator states
 * from a timeline asset, and the legacy component that plays animation clips by itself. The
 * fixture owns a headless world with a fixed frame length; a test builds an asset, gives it to a
 * director, steps the world and compares the state at exact times. Timeline time moves with those
 * steps, eight of them making one second at normal speed. Signals reach the test through a
 * receiver component whose methods are registered by name before the tests run.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/anim/PlayableDirector.h"
#include "engine/core/Engine.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;

namespace {
// Keeps the calls in order of arrival, so comparing the whole vector catches missing, repeated and
// misordered signals alike.
class CutsceneReceiver : public Component {
public:
    std::vector<std::string> calls;
    void PlayNextCutscenePart() { calls.push_back("next"); }
    // std::to_string prints six decimals, so 0.5f is recorded as "fade 0.500000".
    void FadeInOut(float v) { calls.push_back("fade " + std::to_string(v)); }
};
// Initialising this constant registers the methods as a side effect. Markers refer to the methods
// by these strings, so renaming one means changing the markers too.
const bool kRegistered = [] {
    RegisterMethod<CutsceneReceiver>("PlayNextCutscenePart", &CutsceneReceiver::PlayNextCutscenePart);
    RegisterMethod<CutsceneReceiver>("FadeInOut", &CutsceneReceiver::FadeInOut);
    return true;
}();

class TimelineTest : public ::testing::Test {
protected:
    // 0.125 is a power of two, so sums of frames are exact in binary and times such as 0.375 need
    // no tolerance.
    testing_support::HeadlessWorld world{0.125f};
    void Step(int frames = 1) { world.Step(frames); }
    // Leaves the director stopped; the test starts it. The object's name matters because the
    // expected log messages quote 'Director'.
    PlayableDirector* MakeDirector(std::shared_ptr<TimelineAsset> asset) {
        auto* d = world.Make("Director")->AddComponent<PlayableDirector>();
        d->playableAsset = std::move(asset);
        return d;
    }
};
}  // namespace

TEST_F(TimelineTest, ActivationTrackShowsItsObjectBetweenStartAndEndAndRevertsOnStop) {
    SceneObject* bars = world.Make("Bars");
    bars->SetActive(false);
    SceneObject* hud = world.Make("Hud");
    auto asset = std::make_shared<TimelineAsset>();
    asset->duration = 1.0;
    asset->activationTracks.push_back({"Bars", bars, {{0.25, 0.75}}, PostPlaybackState::Revert});
    // This clip ends exactly where the asset does and clip ends are exclusive, so finding Hud
    // active after the stop shows the post-playback state at work, not the clip.
    asset->activationTracks.push_back({"Hud", hud, {{0.5, 1.0}}, PostPlaybackState::Active});
    PlayableDirector* d = MakeDirector(asset);
    int stops = 0;
    d->stopped.AddListener([&](PlayableDirector&) { ++stops; });
    d->Play();
    Step();
    EXPECT_FALSE(bars->activeSelf());
    EXPECT_FALSE(hud->activeSelf());  // outside its clip
    Step();                           // 0.25: start inclusive
    EXPECT_TRUE(bars->activeSelf());
    Step(4);  // 0.75: end exclusive
    EXPECT_FALSE(bars->activeSelf());
    EXPECT_TRUE(hud->activeSelf());
    EXPECT_EQ(d->state(), PlayState::Playing);
    Step(2);  // 1.0: the end; extrapolation None stops
    EXPECT_EQ(d->state(), PlayState::Stopped);
    EXPECT_FALSE(d->IsGraphValid());
    EXPECT_DOUBLE_EQ(d->time(), 0.0);
    EXPECT_FALSE(bars->activeSelf());  // reverted to how it was
    EXPECT_TRUE(hud->activeSelf());    // post-playback: active
    EXPECT_EQ(stops, 1);
    // Half a second more after the end shows that the stopped event is not raised again.
    Step(4);
    EXPECT_EQ(stops, 1);
}

TEST_F(TimelineTest, SignalsFireOnceWhenCrossedIncludingOneAtTheStart) {
    SceneObject* host = world.Make("CutScenes");
    auto* receiver = host->AddComponent<CutsceneReceiver>();
    auto asset = std::make_shared<TimelineAsset>();
    asset->duration = 1.0;
    SignalTrack track{"Signals", host, {}};
    track.markers.push_back({0.0, {}, "FadeInOut", 0.5f});
    track.markers.push_back({0.5, {}, "PlayNextCutscenePart", {}});
    int hooked = 0;
    // The hook has to be added before the track is moved into the asset below; afterwards the
    // local track no longer holds the markers.
    track.markers[1].hook.AddListener([&] { ++hooked; });
    asset->signalTracks.push_back(std::move(track));
    PlayableDirector* d = MakeDirector(asset);
    // With Hold the director stays Playing at the end instead of stopping, so the test can see
    // whether markers repeat there.
    d->extrapolationMode = DirectorWrapMode::Hold;
    d->Play();
    Step(3);
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"fade 0.500000"}));
    // 15 frames in all are 1.875 s, so time reaches 1.0 on the eighth and is held for the last
    // seven without firing anything again.
    Step(12);  // through 0.5, to the end, then held there
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"fade 0.500000", "next"}));
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(d->state(), PlayState::Playing);  // held
    EXPECT_DOUBLE_EQ(d->time(), 1.0);
}

TEST_F(TimelineTest, RootSpeedAndTheGlobalTimeScaleBothScaleProgress) {
    auto asset = std::make_shared<TimelineAsset>();
    asset->duration = 10.0;
    PlayableDirector* d = MakeDirector(asset);
    // Speed belongs to the graph, which does not exist before Play: the call is dropped with a
    // warning and does not build one.
    d->SetSpeed(0.5);
    EXPECT_TRUE(
        world.log().Contains(LogLevel::Warning,
                             "PlayableDirector on 'Director': SetSpeed ignored, the playable graph is not built "
                             "(Play or RebuildGraph first)"));
    EXPECT_FALSE(d->IsGraphValid());
    d->Play();
    EXPECT_TRUE(d->IsGraphValid());
    d->SetSpeed(0.5);
    Step(4);
    EXPECT_DOUBLE_EQ(d->time(), 0.25);  // half of 0.5 s
    // The speed set above stays at 0.5, so this shows that a global scale of zero freezes the
    // timeline by itself.
    Time::SetTimeScale(0);
    Step(4);
    EXPECT_DOUBLE_EQ(d->time(), 0.25);
    Time::SetTimeScale(0.5f);
    Step(4);
    EXPECT_DOUBLE_EQ(d->time(), 0.375);  // both halve: a quarter of 0.5 s
    d->Pause();
    Step(4);
    EXPECT_DOUBLE_EQ(d->time(), 0.375);
    EXPECT_EQ(d->state(), PlayState::Paused);
    d->Play();
    EXPECT_DOUBLE_EQ(d->GetSpeed(), 0.5);  // pausing keeps the graph
    // Unlike Pause, Stop discards the graph and the speed with it.
    d->Stop();
    d->Play();
    EXPECT_DOUBLE_EQ(d->GetSpeed(), 1.0);  // a new graph starts at speed 1
}

TEST_F(TimelineTest, AnimationTrackPlaysItsStateInTheSameFrameAndJumpsLandMidClip) {
    auto c = std::make_shared<AnimatorController>();
    auto& l = c->AddLayer();
    l.AddState("Idle", 1.0f, true);
    l.AddState("OutCutScene", 2.0f, false);
    auto* anim = world.Make("Bars")->AddComponent<Animator>();
    anim->SetRuntimeAnimatorController(c);
    auto asset = std::make_shared<TimelineAsset>();
    asset->duration = 4.0;
    // The track carries no animator of its own; its name, "BarsAnim", is the key that the
    // director's binding uses below.
    asset->animationTracks.push_back({"BarsAnim", nullptr, {{0.5, 2.0, "OutCutScene", 0, 0}}});
    PlayableDirector* d = MakeDirector(asset);
    d->SetGenericBinding("BarsAnim", anim->gameObject());  // bound by the director, found on the object
    d->Play();
    Step(3);
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    Step();  // 0.5: the clip starts and the animator plays it in this same frame
    AnimatorStateInfo info = anim->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("OutCutScene"));
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.0f);  // in step with the timeline: 0 s into the clip

    // Moves the animator away from the clip's state, so finding OutCutScene again after the jump
    // proves that the track put it back.
    anim->Play("Idle");
    d->SetTime(1.5);  // a second into the clip
    Step();
    info = anim->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("OutCutScene"));
    // The step after the jump adds a frame, so time is 1.625 and the state is 1.125 s into its 2
    // s, a normalized time of 0.5625.
    EXPECT_FLOAT_EQ(info.normalizedTime, (1.625f - 0.5f) / 2.0f);
}

TEST_F(TimelineTest, JumpingWithSetTimeSkipsTheSignalsInBetween) {
    SceneObject* host = world.Make("CutScenes");
    auto* receiver = host->AddComponent<CutsceneReceiver>();
    auto asset = std::make_shared<TimelineAsset>();
    asset->duration = 2.0;
    SignalTrack track{"Signals", host, {}};
    track.markers.push_back({0.5, {}, "PlayNextCutscenePart", {}});
    track.markers.push_back({1.5, {}, "FadeInOut", 1.0f});
    asset->signalTracks.push_back(std::move(track));
    PlayableDirector* d = MakeDirector(asset);
    d->SetTime(1.0);
    d->Play();
    Step(8);
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"fade 1.000000"}));
    EXPECT_EQ(d->state(), PlayState::Stopped);
}

TEST_F(TimelineTest, PlayWithoutAnAssetIsLogged) {
    PlayableDirector* d = MakeDirector(nullptr);
    d->Play();
    EXPECT_EQ(d->state(), PlayState::Stopped);
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "PlayableDirector on 'Director': no playable asset to play"));
}

TEST_F(TimelineTest, LegacyClipPlaysAtOnceAndStopsAtItsEnd) {
    auto* a = world.Make("Door")->AddComponent<Animation>();
    // The curve rises from 0 to 90 over the clip's 0.5 s, so two frames (0.25 s) give 45 and four
    // give 90. The end value must still be delivered in the frame that stops the clip.
    AnimationClip open{"Open", 0.5f, false, {{"angle", AnimationCurve::Linear(0, 0, 0.5f, 90)}}, {}};
    a->AddClip(open);
    a->AddClip({"Idle", 1.0f, true, {}, {}});
    float angle = 0;
    a->BindProperty("angle", [&](float v) { angle = v; });
    EXPECT_TRUE(a->Play("Open"));
    EXPECT_TRUE(a->isPlaying());
    EXPECT_TRUE(a->IsPlaying("Open"));
    Step(2);
    EXPECT_FLOAT_EQ(angle, 45.0f);
    Step(2);
    EXPECT_FLOAT_EQ(angle, 90.0f);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_TRUE(a->Play("Idle"));
    // 20 frames are 2.5 s, two and a half passes of the 1 s clip.
    Step(20);
    EXPECT_TRUE(a->IsPlaying("Idle"));  // loops on
    a->Stop();
    EXPECT_FALSE(a->isPlaying());
    EXPECT_FALSE(a->Play("Close"));
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "Animation on 'Door': clip 'Close' not found"));
}
