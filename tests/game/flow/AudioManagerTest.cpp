/*
 * Exercises the pool of sound emitters behind `AudioManager`. A sound is requested through
 * `CreateAudio`, takes an emitter from the pool, sits in the active list while it plays and goes
 * back when it ends. Sounds marked frequent also enter a queue that holds at most 30, where a new
 * one pushes out the oldest. The tests check that list, queue and pool stay in agreement.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "game/flow/AudioManager.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using namespace Tovrin::AudioSystem;
using testing_support::WorldTest;

namespace {
class AudioManagerTest : public WorldTest {
protected:
    AudioManager* manager = nullptr;
    AudioData frequent, silent, normal;
    void SetUp() override {
        // The manager keeps static state, so it is reset on both sides of each test.
        AudioManager::ResetForTests();
        manager = Make("AudioManager")->AddComponent<AudioManager>();
        auto clip = AudioClip::Silent("crash", 1.0f);
        // The clip is not handed over directly: the audio data refers to a template whose object
        // carries it in a `SingleAudioClip`. The clip lasts one second, which sets the waits used
        // below.
        Template provider = MakeTemplate("CrashClip", [clip] {
            SceneObject* o = SceneObject::Create("CrashClip");
            o->AddComponent<SingleAudioClip>()->audioClip = clip;
            return o;
        });
        frequent.audioClip = provider;
        frequent.frequentAudio = true;
        normal.audioClip = provider;
        // Same shape as the other provider, but its `SingleAudioClip` is left without a clip.
        silent.audioClip = MakeTemplate("NoClip", [] {
            SceneObject* o = SceneObject::Create("NoClip");
            o->AddComponent<SingleAudioClip>();
            return o;
        });
        Step();
    }
    void TearDown() override { AudioManager::ResetForTests(); }
};
}  // namespace

TEST_F(AudioManagerTest, AnEmitterPlaysAtItsPositionAndReturnsWhenTheSoundEnds) {
    manager->CreateAudio().WithAudioData(&normal).WithPosition({3, 0, 4}).Play();
    ASSERT_EQ(manager->activeAudioEmitters.size(), 1u);
    AudioEmitter* e = manager->activeAudioEmitters[0].get();
    EXPECT_EQ(e->transform()->position(), Vector3(3, 0, 4));
    EXPECT_TRUE(e->audioSource->isPlaying());
    // Slightly longer than the one-second clip, so the sound has ended. The emitter is deactivated
    // and pooled rather than destroyed, which is why `e` can still be read.
    StepSeconds(1.1f);
    EXPECT_TRUE(manager->activeAudioEmitters.empty());
    EXPECT_EQ(manager->PooledCount(), 1);
    EXPECT_FALSE(e->gameObject()->activeSelf());
}

TEST_F(AudioManagerTest, ThirtyFirstFrequentSoundStopsTheOldest) {
    // No frame passes inside the loop, so none of the 30 sounds can finish and the queue is
    // exactly full.
    for (int i = 0; i < 30; ++i) manager->CreateAudio().WithAudioData(&frequent).Play();
    AudioEmitter* oldest = manager->FrequentAudioEmitters.front().get();
    manager->CreateAudio().WithAudioData(&frequent).Play();
    EXPECT_EQ(manager->FrequentAudioEmitters.size(), 30u);
    EXPECT_EQ(manager->activeAudioEmitters.size(), 30u);
    // The evicted emitter went back to the pool and carries the new sound, now the newest entry.
    EXPECT_EQ(manager->FrequentAudioEmitters.back().get(), oldest);
    EXPECT_NE(manager->FrequentAudioEmitters.front().get(), oldest);
}

TEST_F(AudioManagerTest, FinishedFrequentEmittersLeaveTheQueueSoEvictionNeverHitsAReusedOne) {
    manager->CreateAudio().WithAudioData(&frequent).Play();
    // The finished emitter must leave the queue as well as the active list. If its entry stayed,
    // the normal sound reusing that emitter would look like the oldest frequent one and be
    // stopped; instead 30 frequent plus 1 normal remain.
    StepSeconds(1.2f);
    EXPECT_TRUE(manager->FrequentAudioEmitters.empty());
    manager->CreateAudio().WithAudioData(&normal).Play();  // reuses the returned emitter
    for (int i = 0; i < 30; ++i) manager->CreateAudio().WithAudioData(&frequent).Play();
    EXPECT_EQ(manager->activeAudioEmitters.size(), 31u) << "the normal sound is not evicted";
}

TEST_F(AudioManagerTest, ASoundWithoutAClipPlaysSilenceAndReturnsItsEmitter) {
    manager->CreateAudio().WithAudioData(&silent).Play();
    EXPECT_EQ(manager->activeAudioEmitters.size(), 1u);
    // With no clip there is no length to wait for, so two frames are enough to bring the emitter
    // back.
    Step(2);
    EXPECT_TRUE(manager->activeAudioEmitters.empty());
}

TEST_F(AudioManagerTest, ReturningMoreThanTheMaximumDestroysTheSurplusAndDoubleReturnIsRefused) {
    manager->maxPoolSize = 3;
    std::vector<AudioEmitter*> taken;
    for (int i = 0; i < 5; ++i) taken.push_back(manager->Get());
    for (auto* e : taken) manager->ReturnToPool(e);
    EXPECT_EQ(manager->PooledCount(), 3);
    // This emitter was returned first and is among the three kept. Accepting it again would put it
    // in the pool twice, and two sounds could then share it.
    EXPECT_FALSE(manager->ReturnToPool(taken[0]));
    // The two surplus emitters are gone after this step. The count below passes true so that
    // pooled emitters, which are inactive, are included.
    Step();
    int alive = 0;
    for (auto* c : manager->GetComponentsInChildren<AudioEmitter>(true)) alive += c != nullptr;
    EXPECT_EQ(alive, 3);
}
