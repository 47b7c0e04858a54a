/*
 * Keeps one sound manager alive across scenes, with a music source and an effects source set up
 * from stored preferences. OnCreate settles which instance survives, reads the preferences through
 * the keys in the setup asset and sets volumes and mute flags. The random and indexed play methods
 * end in PlayBGClip, PlayOneShotClip or PlayNormalClip, while the radio coroutine drives its
 * source directly. GarageSoundManager and SetAudioVolume copy the volume of the manager's music
 * source.
 */
#include "game/flow/SoundManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/MethodRegistry.h"
#include "engine/core/Random.h"
#include "engine/persist/PreferenceStore.h"
#include "game/core/GameDataAssets.h"
#include "game/core/PrefKeys.h"

namespace Prefs = engine::Prefs;

SoundManager* SoundManager::Instance() {
    // Searched again whenever the stored reference is empty; if the search finds no manager this
    // returns null, so callers must check.
    if (!instance_) instance_ = engine::FindObjectOfType<SoundManager>();
    return instance_.get();
}

void SoundManager::OnCreate() {
    // "Another" means another instance: a search of the scenes would find this very one too.
    SoundManager* other = instance_.get();
    // Instance may have found this object before OnCreate ran; instance_ is then already this one
    // and no search is needed.
    if (!other)
        for (SoundManager* s : engine::FindObjectsOfType<SoundManager>())
            if (s != this && s->created()) {
                other = s;
                break;
            }
    if (other && other != this) {
        engine::Destroy(gameObject());
        return;
    }
    instance_ = this;
    engine::DontDestroyOnLoad(gameObject());

    setupScriptable = engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup);
    if (setupScriptable) {
        const SetupSO& s = *setupScriptable;
        masterVolumePref = Prefs::GetFloat(s.masterVolumePref);
        bgVolumePref = Prefs::GetFloat(s.bGVolumePref);
        sfxVolumePref = Prefs::GetFloat(s.sFXVolumePref);
        // The switches say "audible" with 1; one never stored means nobody muted anything.
        musicMutePref = Prefs::GetInt(s.musicMutePref, 1);
        sfxMutePref = Prefs::GetInt(s.sFXMutePref, 1);
        // Works the other way round from the two switches above: 1 here silences both sources.
        muteAudioPref = Prefs::GetInt(s.muteAudioPref);
        musicMute = musicMutePref;
        sfxMute = sfxMutePref;
    } else {
        engine::Log::Error("SoundManager: setup asset " + std::string(AssetPaths::kSetup) + " is missing");
    }

    // Only a stored 1 means the first run is behind us; anything else is treated as a first run.
    const bool firstRun = Prefs::GetInt(PrefKeys::kSoundManagerInit) != 1;
    if (!firstRun) {
        if (bgAudioSource) bgAudioSource->volume = bgVolumePref;
        if (sfxAudioSource) sfxAudioSource->volume = sfxVolumePref;
    } else {
        if (bgAudioSource) bgAudioSource->volume = 1.0f;
        if (sfxAudioSource) sfxAudioSource->volume = 1.0f;
        // The key names come from the asset, so without it the first-run volumes and switches stay
        // in memory.
        if (setupScriptable) {
            Prefs::SetFloat(setupScriptable->bGVolumePref, 1.0f);
            Prefs::SetFloat(setupScriptable->sFXVolumePref, 1.0f);
            Prefs::SetInt(setupScriptable->musicMutePref, 1);
            Prefs::SetInt(setupScriptable->sFXMutePref, 1);
            musicMutePref = sfxMutePref = 1;
        }
        Prefs::SetInt(PrefKeys::kSoundManagerInit, 1);
        bgVolumePref = sfxVolumePref = 1.0f;
        musicMute = sfxMute = 1;
    }
    // A missing source leaves its volume at 0; with a source, the preference replaces this value
    // just below.
    bgVolume = bgAudioSource ? bgAudioSource->volume : 0.0f;
    sfxVolume = sfxAudioSource ? sfxAudioSource->volume : 0.0f;
    if (bgAudioSource) bgVolume = bgVolumePref;
    if (sfxAudioSource) sfxVolume = sfxVolumePref;
    ApplyMuteFlags();
}

void SoundManager::ApplyMuteFlags() {
    // The stored switches are honoured through the sources' mute flags, so the stored volumes
    // stay what the sliders set.
    if (!setupScriptable) return;
    // The global switch wins: with muteAudioPref 1 the source is muted even if musicMute is 1.
    // Otherwise musicMute 0 mutes it and 1 lets it sound.
    if (bgAudioSource) bgAudioSource->mute = muteAudioPref == 1 || musicMute == 0;
    if (sfxAudioSource) sfxAudioSource->mute = muteAudioPref == 1 || sfxMute == 0;
}

void SoundManager::OnStart() { OnStartEvent.Invoke(); }

void SoundManager::OnDestroy() {
    // A duplicate destroyed in OnCreate must not clear the reference to the surviving instance.
    if (instance_.get() == this) instance_.reset();
}

// An empty clip is ignored, so the music already playing carries on.
void SoundManager::PlayBGClip(const ClipRef& clip) {
    if (!clip || !bgAudioSource) return;
    bgAudioSource->clip = clip;
    bgAudioSource->Play();
}

void SoundManager::PlayOneShotClip(const ClipRef& clip) {
    if (!clip || !sfxAudioSource) return;
    sfxAudioSource->clip = clip;
    sfxAudioSource->PlayOneShot(clip);
}

void SoundManager::PlayNormalClip(const ClipRef& clip) {
    if (!clip || !sfxAudioSource) return;
    sfxAudioSource->clip = clip;
    sfxAudioSource->Play();
}

// Draws again until the index differs from the last one: of three clips with 1 played last, 0 or 2
// comes out. A single clip returns 0 early, since redrawing could not produce another index.
int SoundManager::PickDifferent(size_t count, int last) const {
    if (count <= 1) return 0;
    int pick;
    do {
        pick = engine::Random::Range(0, static_cast<int>(count));
    } while (pick == last);
    return pick;
}

void SoundManager::PlayRandomClip(const ClipList& clips) {
    if (clips.empty()) return;
    // The index, not the clip, is remembered, and the lists passed here share it. If it lies
    // beyond a shorter list, the first draw is accepted.
    lastBGAudio = PickDifferent(clips.size(), lastBGAudio);
    PlayBGClip(clips[static_cast<size_t>(lastBGAudio)]);
}

void SoundManager::PlayNormalRandomClip(const ClipList& clips) {
    if (clips.empty()) return;
    lastSFXAudio = PickDifferent(clips.size(), lastSFXAudio);
    PlayNormalClip(clips[static_cast<size_t>(lastSFXAudio)]);
}

// An empty list is refused silently, an index outside a filled one with a warning: in a list of
// four, 3 passes while 4 and -1 do not.
bool SoundManager::ValidIndex(const ClipList& clips, int index) const {
    if (clips.empty()) return false;
    if (index < 0 || index >= static_cast<int>(clips.size())) {
        engine::Log::Warning("SoundManager: clip index " + std::to_string(index) + " is outside a list of " +
                             std::to_string(clips.size()));
        return false;
    }
    return true;
}

void SoundManager::PlayClipFromArray(const ClipList& clips, int i) {
    if (ValidIndex(clips, i)) PlayBGClip(clips[static_cast<size_t>(i)]);
}
void SoundManager::PlayNormalClipFromArray(const ClipList& clips, int i) {
    if (ValidIndex(clips, i)) PlayNormalClip(clips[static_cast<size_t>(i)]);
}
void SoundManager::PlayOneShotClipFromArray(const ClipList& clips, int i) {
    if (ValidIndex(clips, i)) PlayOneShotClip(clips[static_cast<size_t>(i)]);
}

void SoundManager::PlayNextBGSong() { StartRoutine(RadioLoop(bgAudioClips, radioTuningAudioClips, bgAudioSource)); }

// Plays a tuning clip, then one song after 2.5 seconds; the next song needs another call. The
// lists are taken by value, so the coroutine owns copies that last through the wait.
engine::Routine SoundManager::RadioLoop(ClipList audioClips, ClipList tuningAudioClip,
                                        engine::Ref<engine::AudioSource> audioSource) {
    if (audioClips.empty() || tuningAudioClip.empty()) co_return;
    engine::Log::Info("Music Index Pre: " + std::to_string(loopIndex));
    // Moves on before playing: with three songs the index goes 0, 1, 2 and back to 0, and a start
    // at 0 plays index 1 first.
    loopIndex = loopIndex + 1 >= static_cast<int>(audioClips.size()) ? 0 : loopIndex + 1;
    engine::Log::Info("Music Index Post: " + std::to_string(loopIndex));
    const ClipRef& tuning = tuningAudioClip[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(tuningAudioClip.size())))];
    if (audioSource && tuning) {
        audioSource->clip = tuning;
        audioSource->Play();
    }
    co_await engine::Seconds(2.5f);
    engine::Log::Info("Music Index Selected: " + std::to_string(loopIndex));
    // loopIndex is shared, so a second call during the wait moves it and both calls end on the
    // newer song. The source is tested again as it may be gone by now.
    if (audioSource && loopIndex < static_cast<int>(audioClips.size())) {
        audioSource->clip = audioClips[static_cast<size_t>(loopIndex)];
        audioSource->Play();
    }
}

// Changes the live sources and leaves the stored preferences and the mute flags as they are.
void SoundManager::ChangeVolume(float musicVolume, float sFXVolume) {
    if (bgAudioSource) bgAudioSource->volume = musicVolume;
    if (sfxAudioSource) sfxAudioSource->volume = sFXVolume;
}

void SoundManager::RegisterMethods() {
    using S = SoundManager;
    for (auto [name, fn] : std::initializer_list<std::pair<const char*, void (S::*)()>>{
             {"PlayMenuBG", &S::PlayMenuBG},
             {"PlayGameplayBG", &S::PlayGameplayBG},
             {"PlayBGSound", &S::PlayBGSound},
             {"PlayNextBGSong", &S::PlayNextBGSong},
             {"PlayOnButtonSound", &S::PlayOnButtonSound},
             {"PlayOnTapSound", &S::PlayOnTapSound},
             {"PlayCoinPickupSound", &S::PlayCoinPickupSound},
             {"PlayScrollRectSound", &S::PlayScrollRectSound},
             {"PlayWarningSound", &S::PlayWarningSound},
             {"PlayCheckpointSound", &S::PlayCheckpointSound},
             {"PlayStarSound", &S::PlayStarSound},
             {"PlayEngineSound", &S::PlayEngineSound},
             {"PlayTypeSound", &S::PlayTypeSound},
             {"PlayLevelWinSound", &S::PlayLevelWinSound},
             {"PlayWinSound", &S::PlayWinSound},
             {"PlayParkingSound", &S::PlayParkingSound},
             {"PlayPurchaseSound", &S::PlayPurchaseSound},
             {"PlayPurchaseFailedSound", &S::PlayPurchaseFailedSound},
             {"PlayLevelWinRewardSound", &S::PlayLevelWinRewardSound},
             {"PlayEngineStartSound", &S::PlayEngineStartSound},
             {"PlayThunderClapSound", &S::PlayThunderClapSound},
             {"PlayFlashSound", &S::PlayFlashSound},
             {"PlayBlastSound", &S::PlayBlastSound},
             {"PlayGearSwitchSound", &S::PlayGearSwitchSound},
             {"PlayNormalTimerSound", &S::PlayNormalTimerSound},
             {"PlayHornSound", &S::PlayHornSound},
             {"PlayNormalRandomWinSound", &S::PlayNormalRandomWinSound},
             {"PlayNormalRandomFailedSound", &S::PlayNormalRandomFailedSound},
             {"PlayNormalRandomWooshSound", &S::PlayNormalRandomWooshSound}})
        engine::RegisterMethod<S>(name, fn);
    // These two take an argument, so they are registered with its type, apart from the table.
    engine::RegisterMethod<S, int>("PlayBGSoundFromArray", &S::PlayBGSoundFromArray);
    engine::RegisterMethod<GarageSoundManager, bool>("GarageAudioActive", &GarageSoundManager::GarageAudioActive);
}

// Garage sources and the music take turns: true enables the garage ones and disables the music,
// false does the reverse. Without a manager the garage sources still switch but keep their volume.
void GarageSoundManager::GarageAudioActive(bool status) {
    SoundManager* sm = SoundManager::Instance();
    engine::AudioSource* music = sm ? sm->bgAudioSource.get() : nullptr;
    for (auto& src : audioSrcs) {
        if (!src) continue;
        src->SetEnabled(status);
        if (music) src->volume = music->volume;
    }
    if (music) music->SetEnabled(!status);
}

void SetAudioVolume::OnStart() {
    SoundManager* sm = SoundManager::Instance();
    auto* src = GetComponent<engine::AudioSource>();
    // Copied once at start, so a later ChangeVolume does not reach this source.
    if (src && sm && sm->bgAudioSource) src->volume = sm->bgAudioSource->volume;
}
