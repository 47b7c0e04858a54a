#pragma once
// A sound emitter on a scene object.
//
// Playback runs on the audio clock: real time (not the game's time scale, like any sound device),
// standing still while AudioListener::pause is on. A clip plays for length / |pitch| seconds of
// that clock; a negative pitch plays backwards from the end; pitch 0 holds the sound where it is.
// isPlaying is exact at any moment of a frame (it is worked out from the clock, not from the last
// frame's state), so "wait while the source plays" ends in the first frame that reaches the end.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSystem;

enum class AudioRolloff {
    InverseDistance,  // minDistance / distance, distance clamped to [minDistance, maxDistance]
    Linear,           // 1 at minDistance falling to 0 at maxDistance
};

class AudioSource : public Component {
public:
    // Editor data.
    std::shared_ptr<AudioClip> clip;
    float volume = 1.0f;  // 0..1
    bool loop = false;
    bool mute = false;
    bool playOnAwake = true;    // plays the clip whenever the source is enabled
    float spatialBlend = 0.0f;  // 0 = 2-D (no distance, no pan), 1 = fully 3-D
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    AudioRolloff rolloffMode = AudioRolloff::InverseDistance;
    std::shared_ptr<AudioMixerGroup> outputAudioMixerGroup;

    // Plays the clip from the start, replacing what the source was playing (one-shots go on).
    void Play();
    // Overlays a clip on top of whatever plays; the clip field is left alone. Never loops.
    void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1.0f);
    // Ends everything the source plays, one-shots included.
    void Stop();
    void Pause();
    void UnPause();
    // True while the clip or a one-shot is sounding; false while paused by Pause().
    bool isPlaying() const;
    bool isPaused() const { return paused_; }

    float pitch() const { return pitch_; }
    void SetPitch(float p);  // clamped to [-3, 3]
    // Playback position of the clip in seconds. Set while playing, it seeks; set while stopped, the
    // next Play starts there.
    float time() const;
    void SetTime(float seconds);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioSystem;
    struct Voice {
        std::shared_ptr<AudioClip> clip;
        double anchorPosition = 0;  // seconds into the clip at anchorClock
        double anchorClock = 0;
        float volumeScale = 1.0f;
        uint64_t id = 0;  // new on every start or seek, so the mixer knows to jump
    };
    AudioSystem& System();
    // Seconds into the clip; wrapped into the clip when it loops.
    double PositionOf(const Voice& v, double now, bool loops) const;
    bool Sounding(const Voice& v, double now, bool loops) const;
    void Reanchor(double now);  // folds elapsed time into every voice (before pitch or pause changes)
    void Prune(double now);     // drops voices that have ended

    AudioSystem* system_ = nullptr;
    bool hasMain_ = false;
    bool voiced_ = false;  // on the system's list of sources with a voice
    Voice main_;
    std::vector<Voice> oneShots_;
    float pitch_ = 1.0f;
    bool paused_ = false;
    float pendingStart_ = 0.0f;
};

}  // namespace engine
