// Playback timeline of audio sources: when sounds end, loops, stop, pause, enabled state.
#include <cmath>

#include "tests/engine/audio/AudioFixture.h"

using namespace engine;
using audio_test::AudioTest;
using audio_test::ConstantClip;

// A sound lasts its length divided by the size of its pitch: 0.75 s at pitch 3 takes 0.25 s, and
// 0.5 s at pitch 0.5 takes 1 s. Played backwards at pitch -1, a 1 s clip still takes 1 s.
TEST_F(AudioTest, PlayAndOneShotEndAfterLengthOverPitch) {
    struct Case {
        bool oneShot;
        float length, pitch;
    } cases[] = {{false, 1.0f, 1.0f}, {false, 1.0f, 2.0f}, {false, 0.5f, 0.5f}, {true, 1.0f, 1.0f},
                 {true, 1.0f, 2.0f},  {true, 0.75f, 3.0f}, {false, 1.0f, -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.oneShot ? "one-shot" : "play") << " length " << c.length << " pitch "
                                        << c.pitch);
        // A one-shot case starts with no clip, so the one-shot alone keeps the source playing and
        // the check at the end can tell whether it was assigned.
        AudioSource* s = MakeSource(c.oneShot ? nullptr : ConstantClip(c.length));
        s->SetPitch(c.pitch);
        if (c.oneShot)
            s->PlayOneShot(ConstantClip(c.length));
        else
            s->Play();
        ASSERT_TRUE(s->isPlaying());
        const double expected = c.length / std::fabs(c.pitch);
        // Returns -1 if the source is still playing after 10 s, which then fails the lower bound
        // below.
        const double took = SecondsUntilStopped(*s);
        // It stops in the first frame that reaches the end, not a frame early or late.
        EXPECT_GE(took, expected - 1e-6);
        EXPECT_LT(took, expected + frame());
        if (c.oneShot) {
            EXPECT_EQ(s->clip, nullptr) << "a one-shot must not assign the clip";
        }
    }
}

// 0.3 s at pitch 2 covers 0.6 s of the clip. The second Play must go back to zero: a full pass
// then takes 0.5 s, where carrying on from 0.6 would take 0.2 s.
TEST_F(AudioTest, PlayAgainRestartsFromTheStart) {
    AudioSource* s = MakeSource(ConstantClip(1.0f));
    s->SetPitch(2.0f);
    s->Play();
    StepSeconds(0.3f);
    EXPECT_NEAR(s->time(), 0.6f, 0.001f);
    s->Play();
    EXPECT_NEAR(s->time(), 0.0f, 1e-6f);
    const double took = SecondsUntilStopped(*s);
    EXPECT_GE(took, 0.5 - 1e-6);
    EXPECT_LT(took, 0.5 + frame());
}

// The one-shot runs from 0.5 s to 0.75 s, so at 1.0 s it is over and the source still plays
// because of its own 2 s clip.
TEST_F(AudioTest, OneShotOverlaysWithoutReplacingTheClip) {
    auto music = ConstantClip(2.0f);
    AudioSource* s = MakeSource(music);
    s->Play();
    StepSeconds(0.5f);
    s->PlayOneShot(ConstantClip(0.25f), 0.5f);
    StepSeconds(0.5f);
    // The clip kept its own position across the one-shot.
    EXPECT_NEAR(s->time(), 1.0f, 0.02f);
    EXPECT_EQ(s->clip, music);
    EXPECT_TRUE(s->isPlaying());
}

// 1.75 s is three full passes of the 0.5 s clip plus 0.25 s, which leaves 0.25 s to run once
// looping is turned off.
TEST_F(AudioTest, LoopKeepsPlayingAndWrapsTime) {
    AudioSource* s = MakeSource(ConstantClip(0.5f));
    s->loop = true;
    s->Play();
    StepSeconds(1.75f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.25f, 0.02f);
    // Turning the loop off lets the current pass finish.
    s->loop = false;
    const double took = SecondsUntilStopped(*s);
    EXPECT_NEAR(took, 0.25, frame() + 0.02);
}

// Both sounds last 2 s, so a Stop that ended the clip but left the one-shot running would still
// report playing.
TEST_F(AudioTest, StopEndsClipAndOneShotsAtOnce) {
    AudioSource* s = MakeSource(ConstantClip(2.0f));
    s->Play();
    s->PlayOneShot(ConstantClip(2.0f));
    Step(3);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0f);
}

// The 2 s pause is longer than the 0.75 s left in the clip, so a clock that kept running would
// have ended it. The time after UnPause is measured from the position actually held, not from an
// assumed 0.25.
TEST_F(AudioTest, PauseHoldsThePositionAndUnPauseGoesOn) {
    AudioSource* s = MakeSource(ConstantClip(1.0f));
    s->Play();
    StepSeconds(0.25f);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    const float held = s->time();
    StepSeconds(2.0f);
    EXPECT_FLOAT_EQ(s->time(), held);
    s->UnPause();
    EXPECT_TRUE(s->isPlaying());
    const double took = SecondsUntilStopped(*s);
    EXPECT_NEAR(took, 1.0 - held, frame());
}

// Differs from pausing the source itself, after which isPlaying() is false: here the position
// freezes but the source still counts as playing. Code that waits for a sound to end therefore
// waits through a listener pause.
TEST_F(AudioTest, ListenerPauseFreezesSourcesThatStillReportPlaying) {
    MakeListener();
    AudioSource* s = MakeSource(ConstantClip(1.0f));
    s->Play();
    StepSeconds(0.5f);
    AudioListener::SetPause(true);
    StepSeconds(3.0f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.5f, 0.02f);
    // The pause must be lifted before waiting, or the source would never finish and the helper
    // would run into its limit.
    AudioListener::SetPause(false);
    EXPECT_NEAR(SecondsUntilStopped(*s), 0.5, frame() + 0.02);
}

// The helper measures real time, so it still advances at scale 0. If playback followed scaled
// time, the clip would never end and the result would be -1.
TEST_F(AudioTest, PlaybackRunsOnRealTimeWhateverTheTimeScale) {
    AudioSource* s = MakeSource(ConstantClip(1.0f));
    Time::SetTimeScale(0);
    s->Play();
    const double took = SecondsUntilStopped(*s);
    EXPECT_GE(took, 1.0 - 1e-6);
    EXPECT_LT(took, 1.0 + frame());
}

TEST_F(AudioTest, PitchChangesMidwayAccumulate) {
    AudioSource* s = MakeSource(ConstantClip(1.0f));
    s->Play();
    StepSeconds(0.25f);  // 0.25 s of clip at pitch 1
    s->SetPitch(s->pitch() + 0.5f);
    s->SetPitch(s->pitch() + 0.5f);  // pitch 2: 0.75 s of clip left take 0.375 s
    EXPECT_FLOAT_EQ(s->pitch(), 2.0f);
    EXPECT_NEAR(SecondsUntilStopped(*s), 0.375, frame());
}

TEST_F(AudioTest, DisabledSourceStopsAndRefusesToPlay) {
    AudioSource* s = MakeSource(ConstantClip(2.0f));
    s->Play();
    s->SetEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Audio source on 'Speaker' is disabled or inactive; Play ignored"));
    // The Play refused above is not remembered either.
    s->SetEnabled(true);  // playOnAwake is off: enabling alone plays nothing
    EXPECT_FALSE(s->isPlaying());
}

// Builds the source by hand because MakeSource turns playOnAwake off.
TEST_F(AudioTest, PlayOnAwakePlaysOnCreationAndOnEveryEnable) {
    SceneObject* o = Make("Radio");
    // The object is inactive while the component is added, which leaves time to assign the clip
    // before the first activation starts it.
    o->SetActive(false);
    auto* s = o->AddComponent<AudioSource>();
    s->clip = ConstantClip(1.0f);
    EXPECT_FALSE(s->isPlaying());
    o->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    o->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    o->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.0f, 1e-6f);
}

TEST_F(AudioTest, SourceWithoutClipPlaysSilenceThatIsOverAtOnce) {
    MakeListener();
    AudioSource* s = MakeSource(nullptr);
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    // MixNow fills its buffer with -9 before mixing, so zeros show that the mixer wrote silence
    // and did not just leave the buffer alone.
    for (float v : MixNow(16)) EXPECT_EQ(v, 0.0f);
    // A clip that has a length but no samples plays silence for that long.
    s->clip = AudioClip::Silent("pause", 0.5f);
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    for (float v : MixNow(16)) EXPECT_EQ(v, 0.0f);
    // Mixing does not advance the game clock, so the full 0.5 s is still ahead.
    EXPECT_NEAR(SecondsUntilStopped(*s), 0.5, frame());
}

// While stopped, SetTime(0.75) makes the next Play begin there, with 0.25 s left. While playing,
// SetTime(0.9) moves the running sound, with 0.1 s left.
TEST_F(AudioTest, SetTimeSeeksWhilePlayingAndSetsTheStartWhileStopped) {
    AudioSource* s = MakeSource(ConstantClip(1.0f));
    s->SetTime(0.75f);
    s->Play();
    EXPECT_NEAR(s->time(), 0.75f, 1e-6f);
    EXPECT_NEAR(SecondsUntilStopped(*s), 0.25, frame());
    s->Play();
    EXPECT_NEAR(s->time(), 0.0f, 1e-6f) << "the start position applies to one Play only";
    s->SetTime(0.9f);
    EXPECT_NEAR(SecondsUntilStopped(*s), 0.1, frame() + 1e-3);
}

// A listener exists and nearly all of the 5 s clip is still to come, so the silence can only come
// from the source being gone.
TEST_F(AudioTest, DestroyedSourceLeavesTheMixQuietly) {
    MakeListener();
    AudioSource* s = MakeSource(ConstantClip(5.0f));
    s->Play();
    Step();
    Destroy(s->gameObject());
    Step();
    for (float v : MixNow(32)) EXPECT_EQ(v, 0.0f);
}

TEST(AudioClipRegistry, FindsByNameAndNewerRegistrationWins) {
    LogCapture log;
    // The registry is static and outlives a test, so it is emptied here and again at the end to
    // keep clips from leaking between tests.
    AudioClips::Clear();
    auto a = ConstantClip(1.0f);
    AudioClips::Register(AudioClip::FromSamples("coin", {0.1f}, 1, 1000));
    // Two frames against one in the first "coin", so the frame count tells which registration won.
    AudioClips::Register(AudioClip::FromSamples("coin", {0.2f, 0.3f}, 1, 1000));
    AudioClips::Register(AudioClip::FromSamples("click", {0.1f}, 1, 1000));
    ASSERT_NE(AudioClips::Find("coin"), nullptr);
    EXPECT_EQ(AudioClips::Find("coin")->frameCount(), 2);
    EXPECT_EQ(AudioClips::Find("missing"), nullptr);
    EXPECT_EQ(AudioClips::Names(), (std::vector<std::string>{"click", "coin"}));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Audio clip 'coin' was registered twice; the newer one is kept"));
    AudioClips::Clear();
}

// A channel count of 0 or 9, or a sample rate of 0, gives a null clip. Non-finite samples are
// replaced by 0 and do not cause the clip to be refused.
TEST(AudioClipData, RefusesImpossibleLayoutsAndCleansSamples) {
    LogCapture log;
    EXPECT_EQ(AudioClip::FromSamples("x", {0.1f}, 0, 1000), nullptr);
    EXPECT_EQ(AudioClip::FromSamples("x", {0.1f}, 9, 1000), nullptr);
    EXPECT_EQ(AudioClip::FromSamples("x", {0.1f}, 1, 0), nullptr);
    // Five samples in two channels make two whole frames, and the final 0.1 is dropped. Sample
    // takes the frame, then the channel: (0, 1) was the NAN, (1, 0) the INFINITY. Two frames at
    // 1000 Hz last 0.002 s.
    auto c = AudioClip::FromSamples("x", {0.5f, NAN, INFINITY, 0.25f, 0.1f}, 2, 1000);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->frameCount(), 2);
    EXPECT_EQ(c->Sample(0, 1), 0.0f);
    EXPECT_EQ(c->Sample(1, 0), 0.0f);
    EXPECT_EQ(c->Sample(1, 1), 0.25f);
    EXPECT_FLOAT_EQ(c->length(), 0.002f);
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning, "Audio clip 'x' ends in a partial frame; the partial frame is dropped"));
}

TEST_F(AudioTest, SourceHeardAgainAfterFallingSilentAndQuietSourcesAreNotPublished) {
    // Every frame only sources with a voice are visited: one that has finished must come back
    // into the mix when it plays again, by either kind of play.
    MakeListener();
    // Not played until the end, so the counts of 1 and 0 before that show that an idle source
    // takes no voice.
    AudioSource* quiet = MakeSource(ConstantClip(1.0f));
    AudioSource* s = MakeSource(ConstantClip(0.2f));
    s->Play();
    Step();
    EXPECT_EQ(AudioSystem::Get().publishedVoiceCount(), 1);
    // Called for its stepping: it runs the world until the sound ends. The Step after it publishes
    // the state without the finished voice.
    SecondsUntilStopped(*s);
    Step();
    EXPECT_EQ(AudioSystem::Get().publishedVoiceCount(), 0);
    s->PlayOneShot(ConstantClip(0.5f));
    Step();
    EXPECT_EQ(AudioSystem::Get().publishedVoiceCount(), 1);
    SecondsUntilStopped(*s);
    s->Play();
    quiet->Play();
    Step();
    EXPECT_EQ(AudioSystem::Get().publishedVoiceCount(), 2);
    EXPECT_TRUE(s->isPlaying());
}
