// What the mixer makes of the playing sources: gains, routing, 3-D distance and pan, resampling,
// the snapshot handoff and the null device.
#include <atomic>
#include <cmath>
#include <thread>

#include "engine/audio/AudioMixer.h"
#include "tests/engine/audio/AudioFixture.h"

using namespace engine;
using audio_test::AudioTest;
using audio_test::ConstantClip;

namespace {

// Compares interleaved stereo output, left sample first. A failed ASSERT leaves this helper but
// not the calling test, so a loop over cases goes on to the next one. An empty buffer passes
// without any check.
void ExpectFrames(const std::vector<float>& out, float left, float right, float tol = 1e-5f) {
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        ASSERT_NEAR(out[i], left, tol) << "left of frame " << i / 2;
        ASSERT_NEAR(out[i + 1], right, tol) << "right of frame " << i / 2;
    }
}

// Frames 0..n-1 hold i / n: reading the output tells where the mixer was in the clip.
std::shared_ptr<AudioClip> Ramp(int frames, int frequency = 1000) {
    std::vector<float> s;
    // The cast makes this a float division; dividing the integers would give 0 in every frame.
    // Because the values rise evenly, a position between two frames interpolates to exactly
    // position / frames, so fractional steps can be checked too.
    for (int i = 0; i < frames; ++i) s.push_back(static_cast<float>(i) / frames);
    return AudioClip::FromSamples("ramp", std::move(s), 1, frequency);
}

}  // namespace

// Expected levels are the clip's 0.8 times every gain on the way out. For the group case that is
// 0.8 * 0.5 * 0.5 = 0.2; a volume of 3 counts as 1 and leaves 0.8.
TEST_F(AudioTest, GainFollowsVolumeMuteGroupAndMasterVolume) {
    struct Case {
        const char* what;
        float volume;
        bool mute;
        float master;
        float group, parentGroup;  // < 0: not routed
        float expected;
    } cases[] = {
        {"full", 1.0f, false, 1.0f, -1, -1, 0.8f},
        {"half volume", 0.5f, false, 1.0f, -1, -1, 0.4f},
        {"muted", 1.0f, true, 1.0f, -1, -1, 0.0f},
        {"half master", 1.0f, false, 0.5f, -1, -1, 0.4f},
        {"group under master group", 1.0f, false, 1.0f, 0.5f, 0.5f, 0.2f},
        {"volume above one is clamped", 3.0f, false, 1.0f, -1, -1, 0.8f},
    };
    MakeListener();
    AudioMixer mixer("Main");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioSource* s = MakeSource(ConstantClip(1.0f, 0.8f));
        s->volume = c.volume;
        s->mute = c.mute;
        // Set in every case, since it is a static setting and the 0.5 of one case would otherwise
        // carry over into the next.
        AudioListener::SetVolume(c.master);
        if (c.group >= 0) {
            mixer.master()->SetVolume(c.parentGroup);
            auto sfx = mixer.AddGroup("SFX");
            sfx->SetVolume(c.group);
            s->outputAudioMixerGroup = sfx;
        }
        s->Play();
        ExpectFrames(MixNow(32), c.expected, c.expected);
        // Sources from earlier cases stay in the world, so each must be stopped or its level would
        // add to the next case's mix. The master group is shared as well and goes back to full
        // volume.
        s->Stop();
        mixer.master()->SetVolume(1.0f);
    }
}

// The levels add up to 0.3 + 0.2 = 0.5 before the listener volume is applied. The second MixNow
// publishes again, which is how the new volume reaches the mixer.
TEST_F(AudioTest, ListenerVolumeHalvesEverySource) {
    MakeListener();
    MakeSource(ConstantClip(1.0f, 0.3f))->Play();
    MakeSource(ConstantClip(1.0f, 0.2f))->Play();
    ExpectFrames(MixNow(16), 0.5f, 0.5f);
    AudioListener::SetVolume(0.5f);
    ExpectFrames(MixNow(16), 0.25f, 0.25f);
}

// Inverse distance gives minDistance / distance, so 2 / 8 = 0.25, and holds at 1 inside the
// minimum. Linear falls from 1 at 2 m to 0 at 100 m: at 51 m, (100 - 51) / (100 - 2) = 0.5. Past
// the maximum, inverse keeps its last gain while linear stays at zero.
TEST_F(AudioTest, DistanceAttenuationFallsBetweenMinAndMaxDistance) {
    struct Case {
        AudioRolloff rolloff;
        float distance;
        float gain;
    } cases[] = {
        {AudioRolloff::InverseDistance, 0.5f, 1.0f},
        {AudioRolloff::InverseDistance, 2.0f, 1.0f},
        {AudioRolloff::InverseDistance, 4.0f, 0.5f},
        {AudioRolloff::InverseDistance, 8.0f, 0.25f},
        {AudioRolloff::InverseDistance, 500.0f, 0.02f},  // clamped at the max distance (2 / 100)
        {AudioRolloff::Linear, 2.0f, 1.0f},
        {AudioRolloff::Linear, 51.0f, 0.5f},
        {AudioRolloff::Linear, 150.0f, 0.0f},
    };
    MakeListener();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance);
        // With a clip level of 1 the mixed sample is the gain itself, and straight ahead the pan
        // leaves both ears equal.
        AudioSource* s = MakeSource(ConstantClip(1.0f, 1.0f), {0, 0, c.distance});  // straight ahead
        s->spatialBlend = 1;
        s->minDistance = 2;
        s->maxDistance = 100;
        s->rolloffMode = c.rolloff;
        s->Play();
        ExpectFrames(MixNow(8), c.gain, c.gain);
        s->Stop();
    }
}

// The far ear fades out while the near ear stays at full level, and a centred source gives 1 in
// both. Blend mixes this with the flat 2-D gain of 1: at 0.5 the left ear gets halfway between 1
// and 0, the right stays at 1.
TEST_F(AudioTest, PanPutsSourcesOnTheListenersLeftAndRight) {
    struct Case {
        const char* what;
        Vector3 source;
        float listenerYaw;
        float blend;
        float left, right;
    } cases[] = {
        {"right of the listener", {5, 0, 0}, 0, 1, 0.0f, 1.0f},
        {"left of the listener", {-5, 0, 0}, 0, 1, 1.0f, 0.0f},
        {"listener turned round", {5, 0, 0}, 180, 1, 1.0f, 0.0f},
        {"listener turned right: source ahead of the turned listener", {5, 0, 0}, 90, 1, 1.0f, 1.0f},
        {"behind is centred", {0, 0, -5}, 0, 1, 1.0f, 1.0f},
        {"half 3-D", {5, 0, 0}, 0, 0.5f, 0.5f, 1.0f},
        {"2-D ignores position", {5, 0, 0}, 0, 0, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioListener* l = MakeListener({0, 0, 0}, c.listenerYaw);
        AudioSource* s = MakeSource(ConstantClip(1.0f, 1.0f), c.source);
        s->spatialBlend = c.blend;
        s->minDistance = 5;  // no distance loss at 5 m: only the pan shows
        s->Play();
        ExpectFrames(MixNow(8), c.left, c.right);
        s->Stop();
        // The first enabled listener stays the active one, so leaving it in place would make the
        // next case use this case's yaw.
        DestroyImmediate(l->gameObject());
    }
}

// The source plays throughout; what changes is who hears it. The earliest enabled listener is
// active, the next takes over when it is disabled, and with none left the mix is silent. Disabling
// the component and deactivating its object count alike.
TEST_F(AudioTest, NothingIsHeardWithoutAnEnabledListener) {
    AudioSource* s = MakeSource(ConstantClip(1.0f));
    s->Play();
    ExpectFrames(MixNow(8), 0, 0);
    AudioListener* first = MakeListener();
    AudioListener* second = MakeListener();
    EXPECT_EQ(AudioListener::active(), first);
    first->SetEnabled(false);
    EXPECT_EQ(AudioListener::active(), second);
    ExpectFrames(MixNow(8), 0.8f, 0.8f);
    second->gameObject()->SetActive(false);
    EXPECT_EQ(AudioListener::active(), nullptr);
    ExpectFrames(MixNow(8), 0, 0);
}

// The step is pitch * clip rate / output rate, with the output at 1000 Hz: 0.75 * 2000 / 1000 =
// 1.5. At step 0.5, output frame 3 reads position 1.5, halfway between two samples, and must give
// 0.015.
TEST_F(AudioTest, PitchAndClipRateResampleLinearly) {
    struct Case {
        float pitch;
        int clipRate;
        double step;  // clip frames per output frame
    } cases[] = {{1.0f, 1000, 1.0}, {2.0f, 1000, 2.0}, {0.5f, 1000, 0.5}, {1.0f, 500, 0.5}, {0.75f, 2000, 1.5}};
    MakeListener();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " clip rate " << c.clipRate);
        AudioSource* s = MakeSource(Ramp(100, c.clipRate));
        s->SetPitch(c.pitch);
        s->Play();
        const auto out = MixNow(20);
        // Samples are interleaved, so 2 * f is the left channel. The furthest position read is 2 *
        // 19 = 38, well inside the 100 frames.
        for (int f = 0; f < 20; ++f) ASSERT_NEAR(out[2 * f], c.step * f / 100.0, 1e-5) << "frame " << f;
        s->Stop();
    }
}

// The mixer keeps its own position in a voice between calls, so several buffers can be filled from
// one snapshot.
TEST_F(AudioTest, MixerContinuesItsCursorAcrossCallsAndEndsTheClip) {
    MakeListener();
    AudioSource* s = MakeSource(Ramp(30));
    s->Play();
    const auto first = MixNow(10);
    std::vector<float> rest(60);
    // Calls Mix directly because MixNow would publish a new snapshot first. Of these 30 frames, 20
    // finish the clip: index 38 is the left sample of clip frame 29, the last one, and index 40
    // the first after the end.
    AudioSystem::Get().Mix(rest.data(), 30, 1000);
    EXPECT_NEAR(first[18], 9 / 30.0f, 1e-5f);
    EXPECT_NEAR(rest[0], 10 / 30.0f, 1e-5f) << "the second call goes on where the first stopped";
    EXPECT_NEAR(rest[38], 29 / 30.0f, 1e-5f);
    EXPECT_EQ(rest[40], 0.0f) << "after the last frame the clip is silent";
    EXPECT_EQ(rest[58], 0.0f);
    // Still in the snapshot (the game clock has not moved), but the mixer does not restart it.
    std::vector<float> again(20);
    AudioSystem::Get().Mix(again.data(), 10, 1000);
    for (float v : again) EXPECT_EQ(v, 0.0f);
}

// Ten frames looped: output frame 10 is back at clip frame 0, and frame 23 is 3 frames into the
// third pass, which reads 0.3.
TEST_F(AudioTest, LoopingClipWrapsInTheMix) {
    MakeListener();
    AudioSource* s = MakeSource(Ramp(10));
    s->loop = true;
    s->Play();
    const auto out = MixNow(25);
    EXPECT_NEAR(out[2 * 9], 0.9f, 1e-5f);
    EXPECT_NEAR(out[2 * 10], 0.0f, 1e-5f);
    EXPECT_NEAR(out[2 * 23], 0.3f, 1e-5f);
}

// The first source still plays during the second mix, so the sums are 0.25 + 0.9 = 1.15 and -0.5 -
// 0.9 = -1.4, limited to 1 and -1.
TEST_F(AudioTest, StereoClipsKeepTheirChannelsAndTheSumIsClipped) {
    MakeListener();
    MakeSource(ConstantClip(1.0f, 0.25f, 1000, -0.5f))->Play();
    ExpectFrames(MixNow(8), 0.25f, -0.5f);
    MakeSource(ConstantClip(1.0f, 0.9f, 1000, -0.9f))->Play();
    ExpectFrames(MixNow(8), 1.0f, -1.0f);
}

// 0.8 * 0.5 * 0.5 = 0.2. The source has no clip of its own, so nothing else is in the mix.
TEST_F(AudioTest, OneShotVolumeScaleAndSourceVolumeMultiply) {
    MakeListener();
    AudioSource* s = MakeSource();
    s->volume = 0.5f;
    s->PlayOneShot(ConstantClip(1.0f, 0.8f), 0.5f);
    ExpectFrames(MixNow(8), 0.2f, 0.2f);
}

// Eight frames are mixed during the pause. They must not move the position, so the ramp begins at
// 0 after UnPause and its fourth frame, index 6, reads 0.03.
TEST_F(AudioTest, PausedSourcesAreSilentAndResumeWhereTheyStopped) {
    MakeListener();
    AudioSource* s = MakeSource(Ramp(100));
    s->Play();
    s->Pause();
    ExpectFrames(MixNow(8), 0, 0);
    s->UnPause();
    const auto out = MixNow(4);
    EXPECT_NEAR(out[0], 0.0f, 1e-5f);
    EXPECT_NEAR(out[6], 0.03f, 1e-5f);
}

TEST_F(AudioTest, NullDeviceMixesAsRealTimePasses) {
    MakeListener();
    MakeSource(ConstantClip(5.0f, 0.6f))->Play();
    auto* device = dynamic_cast<NullAudioOutput*>(AudioSystem::Get().output());
    ASSERT_NE(device, nullptr);
    // Counts from here, so frames pulled before this point do not matter. The tolerance of two
    // frames allows for rounding when game steps are turned into sample counts.
    const int64_t before = device->framesPulled();
    StepSeconds(0.5f);
    const double frames = static_cast<double>(device->framesPulled() - before);
    EXPECT_NEAR(frames, 0.5 * AudioSystem::kDefaultSampleRate, 2.0);
    EXPECT_NEAR(device->peak(), 0.6f, 1e-5f);
}

// Runs the mixer on its own thread while this one replaces clips, starts sounds, destroys a source
// and steps the world. The check is coarse: every mixed sample must be finite and within -1 to 1,
// whatever the interleaving.
TEST_F(AudioTest, MixingOnAnotherThreadWhileTheGameChangesSources) {
    MakeListener();
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 4; ++i) sources.push_back(MakeSource(nullptr, {static_cast<float>(i), 0, 1}));
    std::atomic<bool> stop{false};
    std::atomic<bool> bad{false};
    std::atomic<int64_t> mixed{0};
    // The lambda captures locals by reference, so they must live until the join. Nothing before
    // the join may leave the test early: destroying a thread that is still joinable ends the
    // process.
    std::thread audio([&] {
        std::vector<float> buf(512);
        while (!stop) {
            AudioSystem::Get().Mix(buf.data(), 256, 48000);
            for (float v : buf)
                if (!std::isfinite(v) || v < -1.0f || v > 1.0f) bad = true;
            mixed += 256;
        }
    });
    // Fresh clips every frame: the previous ones lose their last game-side reference while the
    // mixer may still be reading them.
    for (int frame = 0; frame < 60; ++frame) {
        for (size_t i = 0; i < sources.size(); ++i) {
            sources[i]->clip = ConstantClip(0.05f, 0.2f + 0.1f * static_cast<float>(i), 48000);
            sources[i]->spatialBlend = (frame % 2) ? 1.0f : 0.0f;
            // The source index shifts the rhythm, so sources start in different frames: source 0
            // plays in frames 0, 3, 6 and source 1 in frames 2, 5, 8. One-shots follow a cycle of
            // five and sometimes fall in the same frame.
            if ((frame + static_cast<int>(i)) % 3 == 0) sources[i]->Play();
            if ((frame + static_cast<int>(i)) % 5 == 0) sources[i]->PlayOneShot(ConstantClip(0.02f, 0.3f, 48000));
        }
        if (frame == 30) DestroyImmediate(sources[3]->gameObject());
        // Drops the pointer right after its object is destroyed, so later passes of the loop do
        // not touch it. Index 3 is the last element, which is why pop_back removes the right one.
        if (frame == 30) sources.pop_back();
        Step();
    }
    while (mixed < 2048) std::this_thread::yield();
    // The wait before this asks for 2048 frames, eight buffers, so the test cannot pass without
    // the audio thread having mixed.
    stop = true;
    audio.join();
    // Read after the join, when the audio thread can no longer set it.
    EXPECT_FALSE(bad);
}
