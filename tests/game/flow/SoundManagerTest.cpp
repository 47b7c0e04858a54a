/*
 * Tests how `SoundManager` starts from stored preferences and how it then picks and plays clips.
 * The fixture supplies an in-memory store and the `SetupSO` asset, whose fields name the volume
 * and mute keys. On activation the manager either stores defaults, on a first run, or applies what
 * it finds to its music and effects sources. The first manager stays the instance and a later copy
 * destroys itself, so tests that imitate a relaunch must destroy the old one first.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/persist/PreferenceStore.h"
#include "game/core/GameDataAssets.h"
#include "game/core/PrefKeys.h"
#include "game/flow/SoundManager.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using testing_support::WorldTest;

namespace {
ClipRef Clip(const std::string& name, float seconds = 1.0f) { return AudioClip::Silent(name, seconds); }

class SoundManagerTest : public WorldTest {
protected:
    std::unique_ptr<PreferenceStore> store = PreferenceStore::OpenInMemory();
    SetupSO* setup = nullptr;
    void SetUp() override {
        Prefs::Use(store.get());
        // The asset types are registered before the load below, which needs them to produce a
        // `SetupSO`.
        RegisterGameDataAssetTypes();
        setup = LoadDataAsset<SetupSO>(AssetPaths::kSetup);
        ASSERT_NE(setup, nullptr);
    }
    void TearDown() override { Prefs::Use(nullptr); }

    SoundManager* MakeManager(const std::string& name = "SoundManager") {
        SceneObject* o = Make(name);
        // Sources and clips are assigned while the object is inactive, because volumes and mute
        // switches are applied to the sources as soon as it is activated.
        o->SetActive(false);
        auto* music = Make("Music", o->transform())->AddComponent<AudioSource>();
        auto* sfx = Make("Effects", o->transform())->AddComponent<AudioSource>();
        auto* sm = o->AddComponent<SoundManager>();
        sm->bgAudioSource = music;
        sm->sfxAudioSource = sfx;
        sm->bgAudioClips = {Clip("track0"), Clip("track1")};
        sm->radioTuningAudioClips = {Clip("tuning")};
        sm->hornAudioClips = {Clip("h0"), Clip("h1"), Clip("h2")};
        // A single clip on purpose: it is the case where a pick that avoids repeats has no
        // alternative.
        sm->winAudioClips = {Clip("onlywin")};
        o->SetActive(true);
        return sm;
    }
};
}  // namespace

TEST_F(SoundManagerTest, FirstStartStoresFullVolumesAndTheSecondAppliesWhatWasStored) {
    SoundManager* sm = MakeManager();
    EXPECT_EQ(Prefs::GetInt(PrefKeys::kSoundManagerInit), 1);
    EXPECT_EQ(Prefs::GetFloat(setup->bGVolumePref), 1.0f);
    EXPECT_EQ(Prefs::GetFloat(setup->sFXVolumePref), 1.0f);
    EXPECT_EQ(sm->bgAudioSource->volume, 1.0f);
    // The settings screen stores new volumes; the next run's manager applies them.
    Prefs::SetFloat(setup->bGVolumePref, 0.25f);
    Prefs::SetFloat(setup->sFXVolumePref, 0.5f);
    // Despite the key's name, 1 means audible and 0 means muted, for both switches.
    Prefs::SetInt(setup->musicMutePref, 1);
    Prefs::SetInt(setup->sFXMutePref, 1);
    Destroy(sm->gameObject());
    // The old manager has to be gone before the next is made, or the new one would count as a
    // later copy and destroy itself.
    Step();
    SoundManager* next = MakeManager("SoundManager2");
    EXPECT_EQ(next->bgAudioSource->volume, 0.25f);
    EXPECT_EQ(next->sfxAudioSource->volume, 0.5f);
    EXPECT_FALSE(next->bgAudioSource->mute);
}

TEST_F(SoundManagerTest, StoredMuteSwitchesAreHonouredAtStart) {
    // With this flag already set the manager reads the stored values instead of writing the
    // first-run defaults over them.
    Prefs::SetInt(PrefKeys::kSoundManagerInit, 1);
    Prefs::SetFloat(setup->bGVolumePref, 0.8f);
    Prefs::SetInt(setup->musicMutePref, 0);  // music off
    Prefs::SetInt(setup->sFXMutePref, 1);
    SoundManager* sm = MakeManager();
    EXPECT_TRUE(sm->bgAudioSource->mute);
    EXPECT_FALSE(sm->sfxAudioSource->mute);
    EXPECT_EQ(sm->bgAudioSource->volume, 0.8f) << "the stored volume stays what the slider set";
}

TEST_F(SoundManagerTest, LaterCopyDestroysItselfAndInstanceNeverCreates) {
    SoundManager* first = MakeManager();
    SoundManager* dup = MakeManager("Duplicate");
    // Taken before the step, since the raw `dup` pointer must not be used once the copy has
    // destroyed itself.
    Ref<SceneObject> dupObj(dup->gameObject());
    Step();
    EXPECT_FALSE(dupObj);
    EXPECT_EQ(SoundManager::Instance(), first);
    Destroy(first->gameObject());
    Step();
    EXPECT_EQ(SoundManager::Instance(), nullptr);
}

TEST_F(SoundManagerTest, RandomPicksNeverRepeatAndASingleClipAlwaysPlays) {
    SoundManager* sm = MakeManager();
    // No clip has index -1, so the first pick passes whatever it is. With three horns, plain
    // random choice would repeat about one time in three, so 50 rounds would almost surely reveal
    // it.
    int last = -1;
    for (int i = 0; i < 50; ++i) {
        sm->PlayHornSound();
        EXPECT_NE(sm->lastSFXAudio, last);
        last = sm->lastSFXAudio;
    }
    sm->PlayNormalRandomWinSound();
    EXPECT_EQ(sm->sfxAudioSource->clip->name(), "onlywin");
    // Avoiding the last clip would leave nothing to play here, so the only clip has to be allowed
    // again.
    sm->PlayNormalRandomWinSound();
    EXPECT_EQ(sm->sfxAudioSource->clip->name(), "onlywin");
}

TEST_F(SoundManagerTest, PlayModesReplaceOrOverlay) {
    SoundManager* sm = MakeManager();
    sm->levelWinAudioClip = Clip("win", 2.0f);
    sm->coinPickupAudioClip = Clip("coin", 0.2f);
    sm->gamePlayAudioClip = Clip("gameplay", 30.0f);
    sm->PlayGameplayBG();
    EXPECT_EQ(sm->bgAudioSource->clip->name(), "gameplay");
    EXPECT_TRUE(sm->bgAudioSource->isPlaying());
    sm->PlayLevelWinSound();
    sm->PlayCoinPickupSound();  // on top
    EXPECT_TRUE(sm->sfxAudioSource->isPlaying());
    sm->PlayTypeSound();  // empty clip: nothing happens
    // Only indices 0 and 1 exist in the music array; 7 is ignored and the gameplay clip stays in
    // place.
    sm->PlayBGSoundFromArray(7);
    EXPECT_EQ(sm->bgAudioSource->clip->name(), "gameplay");
    // The music volume comes first and the effects volume second.
    sm->ChangeVolume(0.3f, 0.4f);
    EXPECT_EQ(sm->bgAudioSource->volume, 0.3f);
    EXPECT_EQ(sm->sfxAudioSource->volume, 0.4f);
}

TEST_F(SoundManagerTest, RadioWithTwoTracksAlternatesAfterATuningNoise) {
    SoundManager* sm = MakeManager();
    Step();
    sm->PlayNextBGSong();
    // The tuning noise takes over the music source at once, while the next index is already
    // chosen: with two tracks, leaving 0 can only lead to 1.
    EXPECT_EQ(sm->bgAudioSource->clip->name(), "tuning");
    EXPECT_TRUE(log().Contains("Music Index Pre: 0"));
    EXPECT_TRUE(log().Contains("Music Index Post: 1"));
    // Long enough for the one-second tuning clip and the change to the chosen track that follows
    // it.
    StepSeconds(2.6f);
    EXPECT_EQ(sm->bgAudioSource->clip->name(), "track1");
    EXPECT_TRUE(log().Contains("Music Index Selected: 1"));
    // From track 1 the only other choice is 0, so the radio returns to the first track.
    sm->PlayNextBGSong();
    StepSeconds(2.6f);
    EXPECT_EQ(sm->bgAudioSource->clip->name(), "track0");
}

// A fresh install plays both music and effects; so must every later launch where nobody muted
// anything. The first run stores the two switches, and a switch that is missing reads as audible.
TEST_F(SoundManagerTest, FirstRunStoresBothSwitchesAudibleSoTheNextLaunchIsNotMuted) {
    SoundManager* first = MakeManager();
    EXPECT_FALSE(first->bgAudioSource->mute);
    EXPECT_FALSE(first->sfxAudioSource->mute);
    // The default of -1 tells a stored 1 from a missing key, which would otherwise be read as the
    // default.
    EXPECT_EQ(Prefs::GetInt(setup->musicMutePref, -1), 1);
    EXPECT_EQ(Prefs::GetInt(setup->sFXMutePref, -1), 1);
    Destroy(first->gameObject());
    Step();
    SoundManager* second = MakeManager("SoundManager2");
    EXPECT_FALSE(second->bgAudioSource->mute);
    EXPECT_FALSE(second->sfxAudioSource->mute);
}

TEST_F(SoundManagerTest, MissingSwitchesAfterTheFirstRunReadAsAudible) {
    Prefs::SetInt(PrefKeys::kSoundManagerInit, 1);  // an older install that never stored them
    // The first-run branch is skipped here, so nothing stores the switches and the manager has to
    // supply the audible default when reading them.
    SoundManager* sm = MakeManager();
    EXPECT_FALSE(sm->bgAudioSource->mute);
    EXPECT_FALSE(sm->sfxAudioSource->mute);
}
