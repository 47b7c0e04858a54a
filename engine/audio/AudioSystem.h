#pragma once
// The audio system: keeps the audio clock, ends finished sounds, and mixes.
//
// Threading: sources live on the main thread. Once per frame (end of frame) the system publishes a
// snapshot of everything audible (clip, position, pitch, per-channel gain) under a short lock.
// Mix() may run on any one other thread (the device's audio thread in the window build): it takes
// the newest snapshot, keeps its own playback cursor per voice so sound stays continuous between
// snapshots, and reads clip samples that the snapshot keeps alive.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioOutput.h"
#include "engine/core/Engine.h"
#include "engine/math/Vector.h"

namespace engine {

class AudioSource;
class AudioListener;

class AudioSystem final : public EngineSystem {
public:
    static constexpr int kDefaultSampleRate = 48000;

    AudioSystem();  // starts with the null output device
    ~AudioSystem() override;
    static AudioSystem& Get();  // of the current engine, made on first use

    void RunPhase(SystemPhase phase) override;

    // Seconds of real time since start, not counting time spent with the listener paused.
    double Now() const;
    float masterVolume() const { return masterVolume_; }
    void SetMasterVolume(float v);
    bool paused() const { return paused_; }
    void SetPaused(bool paused);
    AudioListener* ActiveListener() const;

    // Publishes what is audible right now for the mixer (done every frame; tests call it directly).
    void PublishSnapshot();
    // Mixes `frames` interleaved stereo float frames at `sampleRate` into stereoOut (overwriting it).
    void Mix(float* stereoOut, int frames, int sampleRate);
    int publishedVoiceCount() const;

    // Replaces the output device (stopping the old one) and starts the new one at sampleRate.
    bool SetOutput(std::unique_ptr<IAudioOutput> output, int sampleRate = kDefaultSampleRate);
    IAudioOutput* output() const { return output_.get(); }

    // Gains of a source for the given listener pose, before the master volume.
    static void ComputeGains(const AudioSource& source, const AudioListener* listener, float& left, float& right);
    static float Attenuation(const AudioSource& source, float distance);

    // Called by the components.
    void Register(AudioSource* source);
    // A source that has just been given a voice.
    void NoteVoiced(AudioSource* source);
    void Register(AudioListener* listener);
    uint64_t NextVoiceId() { return ++lastVoiceId_; }

private:
    struct SnapshotVoice {
        uint64_t id = 0;
        std::shared_ptr<const AudioClip> clip;
        double frame = 0;  // position in clip frames when published
        float pitch = 1;
        bool loop = false;
        float gainLeft = 0, gainRight = 0;
    };
    struct MixVoice {
        SnapshotVoice v;
        double cursor = 0;
        bool done = false;
    };
    void TakeSnapshot();  // mixer side, under mixMutex_

    Engine* engine_;
    std::vector<Ref<AudioSource>> sources_;
    // Sources with a voice (playing, or a one-shot still sounding): the only ones a frame visits,
    // so a city full of quiet sources costs nothing per frame.
    std::vector<Ref<AudioSource>> voiced_;
    size_t sourcesAtLastPrune_ = 0;
    std::vector<Ref<AudioListener>> listeners_;
    float masterVolume_ = 1.0f;
    bool paused_ = false;
    double clockBase_ = 0;
    double clockAnchor_ = 0;
    double lastRealtime_ = 0;
    uint64_t lastVoiceId_ = 0;

    std::vector<SnapshotVoice> building_;  // main thread
    mutable std::mutex snapshotMutex_;
    std::vector<SnapshotVoice> published_;
    float publishedMaster_ = 1.0f;
    uint64_t publishedSerial_ = 0;

    std::mutex mixMutex_;  // everything below belongs to the mixer
    std::vector<SnapshotVoice> incoming_;
    std::vector<MixVoice> voices_;
    std::vector<MixVoice> merged_;
    float mixMaster_ = 1.0f;
    uint64_t seenSerial_ = 0;

    std::unique_ptr<IAudioOutput> output_;
};

}  // namespace engine
