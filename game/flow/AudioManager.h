#pragma once
// Positional one-off sounds played by short-lived emitters taken from a pool, so no audio object is
// made per sound. Frequent sounds are capped: past the cap the oldest one is stopped to make room.
#include <deque>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Template.h"
#include "engine/math/Vector.h"
#include "game/core/Singleton.h"

namespace Tovrin::AudioSystem {

// Gives the clip an emitter plays; implemented by components on an AudioData's clip template.
class IAudioClip {
public:
    virtual ~IAudioClip() = default;
    virtual std::shared_ptr<engine::AudioClip> GetAudioClip() = 0;
};

class SingleAudioClip final : public engine::Component, public IAudioClip {
public:
    std::shared_ptr<engine::AudioClip> audioClip;
    std::shared_ptr<engine::AudioClip> GetAudioClip() override { return audioClip; }
};

class RandomAudioClip final : public engine::Component, public IAudioClip {
public:
    std::vector<std::shared_ptr<engine::AudioClip>> audioClips;
    // An empty list gives no clip rather than an out-of-range pick.
    std::shared_ptr<engine::AudioClip> GetAudioClip() override;
};

// Describes one sound (a data record; content builds it in code).
struct AudioData {
    engine::Template audioClip;  // a template carrying an IAudioClip
    std::shared_ptr<engine::AudioMixerGroup> audioMixerGroup;
    float volume = 1;
    float pitch = 1;
    engine::Vector2 minMaxPitch{-0.5f, 0.5f};
    bool playOnAwak = true;
    bool loop = false;
    bool mute = false;
    bool frequentAudio = false;
};

class AudioManager;

class AudioEmitter final : public engine::Component {
public:
    const AudioData* Data() const { return data_; }
    void SetData(const AudioData* d) { data_ = d; }
    engine::Ref<engine::AudioSource> audioSource;
    engine::RoutineHandle playingRoutine;

    void Initialize(const AudioData* audioData);
    void WithRandomPitch(float min, float max);
    void Play();
    void Stop();
    void OnCreate() override;

private:
    engine::Routine WaitForSoundToEnd();
    const AudioData* data_ = nullptr;
};

class AudioBuilder {
public:
    explicit AudioBuilder(AudioManager* m) : audioManager(m) {}
    AudioBuilder& WithAudioData(const AudioData* d) {
        audioData = d;
        return *this;
    }
    AudioBuilder& WithPosition(engine::Vector3 p) {
        position = p;
        return *this;
    }
    AudioBuilder& WithRandomPitch() {
        randomPitch = true;
        return *this;
    }
    void Play();

    AudioManager* audioManager;
    const AudioData* audioData = nullptr;
    engine::Vector3 position;
    bool randomPitch = false;
};

class AudioManager final : public Tovrin::Singleton::SingletonPresistent<AudioManager> {
public:
    // Editor data.
    engine::Template audioEmitterTemplate;
    bool collectionCheck = true;
    int defaultCapacity = 10;
    int maxPoolSize = 100;
    int maxAudioInstances = 30;

    std::vector<engine::Ref<AudioEmitter>> activeAudioEmitters;
    std::deque<engine::Ref<AudioEmitter>> FrequentAudioEmitters;

    AudioBuilder CreateAudio() { return AudioBuilder(this); }
    AudioEmitter* Get();
    // False (and logged) when the emitter is already back in the pool.
    bool ReturnToPool(AudioEmitter* emitter);
    bool CanPlayAudio(const AudioData* audioData);
    int PooledCount() const { return static_cast<int>(pool_.size()); }

    void OnStart() override;

private:
    AudioEmitter* CreateEmitter();
    std::vector<engine::Ref<AudioEmitter>> pool_;  // inactive, ready to be taken
    bool poolReady_ = false;
};

}  // namespace Tovrin::AudioSystem
