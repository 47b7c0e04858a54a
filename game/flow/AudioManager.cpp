/*
 * Plays positional sounds through pooled emitters. AudioBuilder asks the manager whether the sound
 * may start, takes an emitter, loads the sound's settings into it and plays it. The emitter then
 * watches its own source and hands itself back when the sound ends or is stopped. The pool, the
 * active list and the frequent queue must agree on who is in use, so ReturnToPool updates them
 * together.
 */
#include "game/flow/AudioManager.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

namespace Tovrin::AudioSystem {

std::shared_ptr<engine::AudioClip> RandomAudioClip::GetAudioClip() {
    if (audioClips.empty()) return nullptr;
    // The size serves as an exclusive upper bound: three clips give index 0, 1 or 2.
    return audioClips[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(audioClips.size())))];
}

// ---------------- emitter ----------------
void AudioEmitter::OnCreate() {
    audioSource = gameObject()->GetComponent<engine::AudioSource>();
    if (!audioSource) audioSource = gameObject()->AddComponent<engine::AudioSource>();
    audioSource->playOnAwake = false;
}

void AudioEmitter::Initialize(const AudioData* d) {
    data_ = d;
    if (!d || !audioSource) return;
    std::shared_ptr<engine::AudioClip> clip;
    if (d->audioClip) {
        // The provider is a template; its clip is read from a throw-away instance once per sound.
        if (engine::SceneObject* provider = engine::Instantiate(d->audioClip)) {
            if (auto* p = provider->GetComponentInChildren<IAudioClip>(true)) clip = p->GetAudioClip();
            engine::DestroyImmediate(provider);
        }
    }
    // Assigned even when no provider gave a clip, so a reused emitter does not keep its previous
    // sound.
    audioSource->clip = clip;
    audioSource->outputAudioMixerGroup = d->audioMixerGroup;
    audioSource->volume = d->volume;
    audioSource->SetPitch(d->pitch);
    audioSource->playOnAwake = d->playOnAwak;
    audioSource->loop = d->loop;
    audioSource->mute = d->mute;
}

// Shifts the current pitch, so it has to follow Initialize, which resets it. A pitch of 1 with
// bounds of -0.5 and 0.5 ends between 0.5 and 1.5.
void AudioEmitter::WithRandomPitch(float min, float max) {
    if (audioSource) audioSource->SetPitch(audioSource->pitch() + engine::Random::Range(min, max));
}

void AudioEmitter::Play() {
    // Two watchers would both return this emitter to the pool, so the earlier one ends here.
    if (playingRoutine) StopRoutine(playingRoutine);
    if (audioSource) audioSource->Play();
    playingRoutine = StartRoutine(WaitForSoundToEnd());
}

engine::Routine AudioEmitter::WaitForSoundToEnd() {
    engine::Ref<engine::AudioSource> src = audioSource;
    // Named, not a temporary in the co_await: GCC 12 destroys such temporaries twice, which
    // released the captured reference one time too many.
    auto stillPlaying = engine::While([src] { return src && src->isPlaying(); });
    co_await stillPlaying;
    if (auto* m = AudioManager::ExistingInstance()) m->ReturnToPool(this);
}

void AudioEmitter::Stop() {
    // Cancelled first, or the watcher would see the silence and return the emitter a second time.
    if (playingRoutine) {
        StopRoutine(playingRoutine);
        playingRoutine = {};
    }
    if (audioSource) audioSource->Stop();
    if (auto* m = AudioManager::ExistingInstance()) m->ReturnToPool(this);
}

// ---------------- builder ----------------
void AudioBuilder::Play() {
    // The check can stop the oldest frequent sound, so it belongs right before an emitter is
    // taken.
    if (!audioManager || !audioManager->CanPlayAudio(audioData)) return;
    AudioEmitter* e = audioManager->Get();
    if (!e) return;
    e->Initialize(audioData);
    e->transform()->SetParent(audioManager->transform(), true);
    e->transform()->SetPosition(position);
    if (randomPitch && audioData) e->WithRandomPitch(audioData->minMaxPitch.x, audioData->minMaxPitch.y);
    // Joins at the back, which keeps the oldest at the front, where CanPlayAudio looks for it.
    if (audioData && audioData->frequentAudio) audioManager->FrequentAudioEmitters.emplace_back(e);
    e->Play();
}

// ---------------- manager ----------------
void AudioManager::OnStart() {
    poolReady_ = true;
    // Reserves room without making emitters; a negative capacity counts as 0 instead of turning
    // into a huge size_t.
    pool_.reserve(static_cast<size_t>(std::max(0, defaultCapacity)));
}

AudioEmitter* AudioManager::CreateEmitter() {
    engine::SceneObject* obj = nullptr;
    if (audioEmitterTemplate) {
        obj = engine::Instantiate(audioEmitterTemplate, transform());
    } else {
        obj = engine::SceneObject::Create("AudioEmitter", transform());
    }
    if (!obj) return nullptr;
    AudioEmitter* e = obj->GetOrAddComponent<AudioEmitter>();
    obj->SetActive(false);
    return e;
}

AudioEmitter* AudioManager::Get() {
    AudioEmitter* e = nullptr;
    // The last emitter returned is reused first; references that read as null are dropped on the
    // way.
    while (!pool_.empty() && !e) {
        e = pool_.back().get();
        pool_.pop_back();
    }
    if (!e) {
        e = CreateEmitter();
        if (!e) return nullptr;
    }
    e->gameObject()->SetActive(true);
    activeAudioEmitters.emplace_back(e);
    return e;
}

bool AudioManager::ReturnToPool(AudioEmitter* e) {
    if (!e) return false;
    if (collectionCheck && std::any_of(pool_.begin(), pool_.end(), [e](auto& r) { return r.get() == e; })) {
        engine::Log::Error("Trying to release an object that has already been released to the pool.");
        return false;
    }
    std::erase_if(activeAudioEmitters, [e](auto& r) { return !r || r.get() == e; });
    // A returned emitter leaves the frequent queue, so evicting never stops a sound that reused it.
    std::erase_if(FrequentAudioEmitters, [e](auto& r) { return !r || r.get() == e; });
    e->gameObject()->SetActive(false);
    // With the default of 100, an emitter returned to a pool already holding 100 is destroyed,
    // which still counts as a successful return.
    if (static_cast<int>(pool_.size()) >= maxPoolSize) {
        engine::Destroy(e->gameObject());
        return true;
    }
    pool_.emplace_back(e);
    return true;
}

// Sounds not marked frequent pass without a limit. For frequent ones, a cap of 30 admits the 30th
// directly, while the next evicts the front of the queue.
bool AudioManager::CanPlayAudio(const AudioData* d) {
    if (!d || !d->frequentAudio) return true;
    std::erase_if(FrequentAudioEmitters, [](auto& r) { return !r; });
    if (static_cast<int>(FrequentAudioEmitters.size()) < maxAudioInstances) return true;
    AudioEmitter* oldest = FrequentAudioEmitters.front().get();
    FrequentAudioEmitters.pop_front();
    if (std::any_of(pool_.begin(), pool_.end(), [oldest](auto& r) { return r.get() == oldest; })) {
        engine::Log::Info("AudioEmitter is already released!");
        return false;
    }
    // Stop returns the emitter to the pool, so the Get that follows can reuse it.
    oldest->Stop();
    return true;
}

}  // namespace Tovrin::AudioSystem
