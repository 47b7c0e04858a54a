/*
 * Maps named game sounds to clips and hands each clip to a small set of shared players, so the way
 * a sound is played is decided by which player its one-line operation calls. The clips and both
 * audio sources come from editor data, while volumes and mute flags are copies of stored settings.
 * Callers fetch the manager through Instance(), test it for null and then call an operation;
 * RegisterMethods opens the same operations to content by name. Two small components beside it
 * deal with the garage's own sources and with the volume of a single source.
 */
#pragma once
// The game's one music-and-effects player: two sources and a set of named clips, one operation per
// game sound so callers never handle clips. It survives scene changes; later copies destroy themselves.
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Hook.h"

class SetupSO;

using ClipRef = std::shared_ptr<engine::AudioClip>;
using ClipList = std::vector<ClipRef>;

class SoundManager final : public engine::Component {
public:
    // Never creates one: callers must accept an absent manager.
    static SoundManager* Instance();

    // Editor data.
    engine::Ref<engine::AudioSource> bgAudioSource;
    engine::Ref<engine::AudioSource> sfxAudioSource;
    bool inMenu = false;
    // These lists feed the random and by-index operations. winAudioClips is a list and
    // winAudioClip below is a single clip: PlayNormalRandomWinSound draws on the first,
    // PlayWinSound plays the second.
    ClipList bgAudioClips, hornAudioClips, winAudioClips, failedAudioClips, wooshAudioClips, radioTuningAudioClips;
    ClipRef menuAudioClip, gamePlayAudioClip, onButtonAudioClip, onTapAudioClip, timerAudioClip, parkingAudioClip,
        levelWinAudioClip, coinPickupAudioClip, scrollRectAudioClip, purchaseAudioClip, purchaseFaliedClip,
        engineStartClip, thunderClapAudioClip, checkpointAudioClip, starSoundAudioClip, engineAudioClip,
        flashAudioClip, gearSwitchAudioClip, typingAudioClip, winAudioClip, blastAudioClip;
    engine::Hook<> OnStartEvent;

    // Copies of the stored settings taken on creation.
    float masterVolumePref = 0, bgVolume = 0, bgVolumePref = 0, sfxVolume = 0, sfxVolumePref = 0;
    int musicMute = 0, musicMutePref = 0, sfxMute = 0, sfxMutePref = 0, muteAudioPref = 0;
    // -1 can match no list index, so it stands for "nothing played yet".
    int lastBGAudio = -1, lastSFXAudio = -1;
    SetupSO* setupScriptable = nullptr;
    int loopIndex = 0;

    void PlayMenuBG() { PlayBGClip(menuAudioClip); }
    void PlayGameplayBG() { PlayBGClip(gamePlayAudioClip); }
    void PlayBGSound() { PlayRandomClip(bgAudioClips); }
    // The index comes from the caller and refers to bgAudioClips in its editor order, so
    // reordering that list changes what callers hear.
    void PlayBGSoundFromArray(int clipIndex) { PlayClipFromArray(bgAudioClips, clipIndex); }
    void PlayNextBGSong();
    void PlayOnButtonSound() { PlayOneShotClip(onButtonAudioClip); }
    void PlayOnTapSound() { PlayOneShotClip(onTapAudioClip); }
    void PlayCoinPickupSound() { PlayOneShotClip(coinPickupAudioClip); }
    void PlayScrollRectSound() { PlayOneShotClip(scrollRectAudioClip); }
    // Shares its clip with PlayPurchaseFailedSound but goes through the one-shot player. Replacing
    // purchaseFaliedClip changes both sounds.
    void PlayWarningSound() { PlayOneShotClip(purchaseFaliedClip); }
    void PlayCheckpointSound() { PlayOneShotClip(checkpointAudioClip); }
    void PlayStarSound() { PlayOneShotClip(starSoundAudioClip); }
    void PlayEngineSound() { PlayOneShotClip(engineAudioClip); }
    void PlayTypeSound() { PlayOneShotClip(typingAudioClip); }
    void PlayLevelWinSound() { PlayNormalClip(levelWinAudioClip); }
    void PlayWinSound() { PlayNormalClip(winAudioClip); }
    void PlayParkingSound() { PlayNormalClip(parkingAudioClip); }
    void PlayPurchaseSound() { PlayNormalClip(purchaseAudioClip); }
    void PlayPurchaseFailedSound() { PlayNormalClip(purchaseFaliedClip); }
    // Plays the same clip as PlayScrollRectSound, through the normal player, so a new scroll clip
    // also changes the reward sound.
    void PlayLevelWinRewardSound() { PlayNormalClip(scrollRectAudioClip); }
    void PlayEngineStartSound() { PlayNormalClip(engineStartClip); }
    void PlayThunderClapSound() { PlayNormalClip(thunderClapAudioClip); }
    void PlayFlashSound() { PlayNormalClip(flashAudioClip); }
    void PlayBlastSound() { PlayNormalClip(blastAudioClip); }
    void PlayGearSwitchSound() { PlayNormalClip(gearSwitchAudioClip); }
    void PlayNormalTimerSound() { PlayNormalClip(timerAudioClip); }
    void PlayHornSound() { PlayNormalRandomClip(hornAudioClips); }
    void PlayNormalRandomWinSound() { PlayNormalRandomClip(winAudioClips); }
    void PlayNormalRandomFailedSound() { PlayNormalRandomClip(failedAudioClips); }
    void PlayNormalRandomWooshSound() { PlayNormalRandomClip(wooshAudioClips); }

    void PlayBGClip(const ClipRef& clip);
    void PlayOneShotClip(const ClipRef& clip);
    void PlayNormalClip(const ClipRef& clip);
    void PlayRandomClip(const ClipList& clips);
    void PlayNormalRandomClip(const ClipList& clips);
    void PlayClipFromArray(const ClipList& clips, int clipIndex);
    void PlayNormalClipFromArray(const ClipList& clips, int clipIndex);
    void PlayOneShotClipFromArray(const ClipList& clips, int clipIndex);
    // Both lists and the source are taken by value because a routine outlives the call that starts
    // it. References to a caller's lists could dangle after the first wait; the copied shared
    // pointers also keep the clips alive.
    engine::Routine RadioLoop(ClipList audioClips, ClipList tuningAudioClip, engine::Ref<engine::AudioSource> audioSource);
    // GameManager passes 0 for the music while a win waits for its panel, then calls again with
    // the stored volumes.
    void ChangeVolume(float musicVolume, float sFXVolume);
    // Hands back its own argument, not a member. The result is a reference, so the list passed in
    // must outlive it; a temporary would leave it dangling.
    const ClipList& GetAudioClips(const ClipList& audioClips) const { return audioClips; }

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

    // Makes the Play* operations and ChangeVolume callable by name from content hooks.
    static void RegisterMethods();

private:
    int PickDifferent(size_t count, int last) const;
    void ApplyMuteFlags();
    bool ValidIndex(const ClipList& clips, int index) const;
    // Being static inline, the reference is defined here once for the whole program and needs no
    // definition in a source file.
    static inline engine::Ref<SoundManager> instance_;
};

// Swaps the music for the garage's own sources.
class GarageSoundManager final : public engine::Component {
public:
    std::vector<engine::Ref<engine::AudioSource>> audioSrcs;
    void GarageAudioActive(bool status);
};

// Copies the music volume onto this object's audio source.
class SetAudioVolume final : public engine::Component {
public:
    void OnStart() override;
};
