/*
 * Plays clips by arithmetic on the audio clock instead of counting samples: each voice stores a
 * position and the clock time it held, and where it is now follows from those two and the pitch.
 * Play and PlayOneShot create voices, and the system's frame pass prunes them once they end.
 * Because the position depends on pitch and pause, the elapsed time must be folded in with
 * Reanchor before either changes.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

namespace engine {

AudioSystem& AudioSource::System() {
    if (!system_) {
        system_ = &AudioSystem::Get();
        system_->Register(this);
    }
    return *system_;
}

void AudioSource::OnCreate() {
    System();
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

double AudioSource::PositionOf(const Voice& v, double now, bool loops) const {
    // Anchored at 1.0 s on clock 10 with pitch 2, the voice is at 2.0 s on clock 10.5.
    double p = v.anchorPosition + (paused_ ? 0.0 : (now - v.anchorClock) * pitch_);
    const double len = v.clip ? v.clip->length() : 0.0;
    if (loops && len > 0) {
        p = std::fmod(p, len);
        // fmod keeps the sign, so a backward loop at -0.5 s in a 2 s clip wraps to 1.5 s.
        if (p < 0) p += len;
    }
    return p;
}

bool AudioSource::Sounding(const Voice& v, double now, bool loops) const {
    const double len = v.clip ? v.clip->length() : 0.0;
    if (len <= 0) return false;
    if (loops) return true;
    const double p = PositionOf(v, now, false);
    // Forwards, reaching the end finishes the voice; backwards, it starts on the end and finishes
    // at 0, so the open bound swaps sides.
    if (pitch_ > 0) return p >= 0 && p < len;
    if (pitch_ < 0) return p > 0 && p <= len;
    return p >= 0 && p <= len;
}

void AudioSource::Reanchor(double now) {
    auto fold = [&](Voice& v, bool loops) {
        // Worked out before the clock moves, since PositionOf measures from the old anchorClock.
        v.anchorPosition = PositionOf(v, now, loops);
        v.anchorClock = now;
    };
    if (hasMain_) fold(main_, loop);
    for (auto& v : oneShots_) fold(v, false);
}

void AudioSource::Prune(double now) {
    if (hasMain_ && !Sounding(main_, now, loop)) {
        hasMain_ = false;
        main_.clip.reset();
    }
    std::erase_if(oneShots_, [&](const Voice& v) { return !Sounding(v, now, false); });
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        Log::Warning("Audio source on '" + name() + "' is disabled or inactive; Play ignored");
        return;
    }
    AudioSystem& sys = System();
    const double now = sys.Now();
    // Must precede clearing paused_: one-shots held by a pause would otherwise leap ahead by the
    // time spent paused.
    Reanchor(now);
    paused_ = false;
    const float start = pendingStart_;
    pendingStart_ = 0;
    // Without a clip the source plays silence that has already ended.
    if (!clip) {
        hasMain_ = false;
        main_.clip.reset();
        return;
    }
    const double len = clip->length();
    main_.clip = clip;
    // Backwards, a start of 0 counts as unset and means the end of the clip.
    main_.anchorPosition = (pitch_ < 0 && start <= 0) ? len : std::clamp(static_cast<double>(start), 0.0, len);
    main_.anchorClock = now;
    main_.volumeScale = 1.0f;
    main_.id = sys.NextVoiceId();
    hasMain_ = true;
    sys.NoteVoiced(this);
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    if (!oneShot) {
        Log::Warning("PlayOneShot on '" + name() + "' was given no clip");
        return;
    }
    if (!isActiveAndEnabled()) {
        Log::Warning("Audio source on '" + name() + "' is disabled or inactive; PlayOneShot ignored");
        return;
    }
    AudioSystem& sys = System();
    const double now = sys.Now();
    Prune(now);
    Voice v;
    // The length is read here because the clip is moved away below.
    v.anchorPosition = pitch_ < 0 ? oneShot->length() : 0.0;
    v.anchorClock = now;
    v.volumeScale = std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 1.0f;
    v.id = sys.NextVoiceId();
    v.clip = std::move(oneShot);
    oneShots_.push_back(std::move(v));
    sys.NoteVoiced(this);
}

void AudioSource::Stop() {
    hasMain_ = false;
    main_.clip.reset();
    oneShots_.clear();
    paused_ = false;
}

void AudioSource::Pause() {
    if (paused_ || !system_) return;
    Reanchor(system_->Now());
    paused_ = true;
}

void AudioSource::UnPause() {
    if (!paused_ || !system_) return;
    Reanchor(system_->Now());  // positions are frozen while paused; this only moves the anchors
    paused_ = false;
}

bool AudioSource::isPlaying() const {
    if (paused_ || !system_) return false;
    const double now = system_->Now();
    if (hasMain_ && Sounding(main_, now, loop)) return true;
    for (auto& v : oneShots_)
        if (Sounding(v, now, false)) return true;
    return false;
}

void AudioSource::SetPitch(float p) {
    if (!std::isfinite(p)) return;
    // Without this, a voice anchored at 0 s and now 4 s in at pitch 1 would jump to 8 s when set
    // to pitch 2.
    if (system_) Reanchor(system_->Now());
    pitch_ = Mathf::Clamp(p, -3.0f, 3.0f);
}

float AudioSource::time() const {
    if (!system_ || !hasMain_) return pendingStart_;
    const double len = main_.clip->length();
    return static_cast<float>(std::clamp(PositionOf(main_, system_->Now(), loop), 0.0, len));
}

void AudioSource::SetTime(float seconds) {
    if (!std::isfinite(seconds)) return;
    seconds = std::max(0.0f, seconds);
    // Seeks only a voice still sounding; one that has ended but is not yet pruned leaves the value
    // for the next Play.
    if (system_ && hasMain_ && Sounding(main_, system_->Now(), loop)) {
        main_.anchorPosition = std::min(static_cast<double>(seconds), static_cast<double>(main_.clip->length()));
        main_.anchorClock = system_->Now();
        main_.id = system_->NextVoiceId();
        return;
    }
    pendingStart_ = seconds;
}

}  // namespace engine
