/*
 * Keeps the pausable audio clock and carries sound from the components to the output device. At
 * the end of each frame the main thread prunes ended voices, works out gains and publishes a list
 * sorted by voice id; Mix, called by the output, merges that list into its own voices and renders
 * them by interpolating clip samples. The two sides meet under snapshotMutex_, while mixMutex_
 * guards the mixer's cursors. The voice id is what links a source's voice to the mixer's cursor
 * for it.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace engine {

AudioSystem::AudioSystem() : engine_(&Engine::Current()) {
    lastRealtime_ = engine_->time().realtime;
    clockAnchor_ = lastRealtime_;
    SetOutput(std::make_unique<NullAudioOutput>());
}

AudioSystem::~AudioSystem() {
    // Ends the pulls first, since the callback calls Mix on this object.
    if (output_) output_->Stop();
}

AudioSystem& AudioSystem::Get() {
    return Engine::Current().GetOrAddSystem<AudioSystem>();
}

double AudioSystem::Now() const {
    // Started at realtime 5 and paused at 8, the clock holds 3; resumed at 20, it reads 4 at
    // realtime 21.
    return clockBase_ + (paused_ ? 0.0 : engine_->time().realtime - clockAnchor_);
}

void AudioSystem::SetMasterVolume(float v) {
    masterVolume_ = std::isfinite(v) ? Mathf::Clamp01(v) : masterVolume_;
}

void AudioSystem::SetPaused(bool paused) {
    if (paused == paused_) return;
    if (paused) {
        // Read while paused_ is still false, or the time since the last anchor would be lost.
        clockBase_ = Now();
    } else {
        clockAnchor_ = engine_->time().realtime;
    }
    paused_ = paused;
}

AudioListener* AudioSystem::ActiveListener() const {
    for (auto& l : listeners_)
        if (l && l->isActiveAndEnabled()) return l.get();
    return nullptr;
}

void AudioSystem::Register(AudioSource* source) {
    // Called once per source, when it first reaches for its system: no search for a duplicate.
    // Sources of destroyed objects are dropped now and then rather than every frame.
    if (sources_.size() >= 2 * sourcesAtLastPrune_ + 64) {
        // The first sweep comes at 64 entries; if 60 survive it, the next waits until there are
        // 184.
        std::erase_if(sources_, [](const Ref<AudioSource>& s) { return !s; });
        sourcesAtLastPrune_ = sources_.size();
    }
    sources_.emplace_back(source);
}

void AudioSystem::NoteVoiced(AudioSource* source) {
    // The flag keeps a source on the list once however many voices it starts; RunPhase clears it
    // when the source leaves.
    if (source->voiced_) return;
    source->voiced_ = true;
    voiced_.emplace_back(source);
}

void AudioSystem::Register(AudioListener* listener) {
    for (auto& l : listeners_)
        if (l.get() == listener) return;
    listeners_.emplace_back(listener);
}

float AudioSystem::Attenuation(const AudioSource& source, float distance) {
    // The floor keeps the division below from meeting zero. With a range of 1 to 11, a distance of
    // 6 gives 0.5 when linear and 1/6 otherwise.
    const float minD = std::max(source.minDistance, 1e-3f);
    const float maxD = std::max(source.maxDistance, minD);
    if (source.rolloffMode == AudioRolloff::Linear) {
        if (maxD <= minD) return distance <= minD ? 1.0f : 0.0f;
        return 1.0f - Mathf::Clamp01((distance - minD) / (maxD - minD));
    }
    return minD / Mathf::Clamp(distance, minD, maxD);
}

void AudioSystem::ComputeGains(const AudioSource& source, const AudioListener* listener, float& left, float& right) {
    left = right = 0;
    if (!listener || source.mute) return;
    float base = Mathf::Clamp01(source.volume);
    if (source.outputAudioMixerGroup) base *= source.outputAudioMixerGroup->EffectiveVolume();
    float gl = 1, gr = 1;
    const float blend = Mathf::Clamp01(source.spatialBlend);
    if (blend > 0 && source.transform() && listener->transform()) {
        const Vector3 offset = source.transform()->position() - listener->transform()->position();
        const float distance = offset.Magnitude();
        const float att = Attenuation(source, distance);
        // Balance pan: a source straight ahead keeps full level on both sides, one at the
        // listener's right is heard on the right only.
        const float pan =
            distance > 1e-4f
                ? Mathf::Clamp(Vector3::Dot(offset / distance, listener->transform()->right()), -1.0f, 1.0f)
                : 0.0f;
        // Hard right (pan 1) with attenuation 0.5 and blend 0.5 gives 0.5 on the left and 0.75 on
        // the right.
        gl = Mathf::Lerp(1.0f, att * std::min(1.0f, 1.0f - pan), blend);
        gr = Mathf::Lerp(1.0f, att * std::min(1.0f, 1.0f + pan), blend);
    }
    left = base * gl;
    right = base * gr;
}

void AudioSystem::RunPhase(SystemPhase phase) {
    if (phase != SystemPhase::EndOfFrame) return;
    const double now = Now();
    std::erase_if(voiced_, [](const Ref<AudioSource>& s) { return !s; });
    std::erase_if(listeners_, [](const Ref<AudioListener>& l) { return !l; });
    for (auto& s : voiced_) {
        s->Prune(now);
        s->Reanchor(now);  // keeps positions of long loops small
    }
    PublishSnapshot();
    // A source whose voices have all ended leaves the list until it plays again.
    std::erase_if(voiced_, [](const Ref<AudioSource>& s) {
        if (s->hasMain_ || !s->oneShots_.empty()) return false;
        s->voiced_ = false;
        return true;
    });
    const double real = engine_->time().realtime;
    // Comes after publishing, so an output that pulls from here mixes this frame's snapshot.
    if (output_) output_->Advance(real - lastRealtime_);
    lastRealtime_ = real;
}

void AudioSystem::PublishSnapshot() {
    building_.clear();
    // While paused, or with no listener, an empty list goes out; once the mixer takes it, its
    // voices are gone and later return at the clock's position.
    const AudioListener* listener = paused_ ? nullptr : ActiveListener();
    if (listener) {
        const double now = Now();
        for (auto& ref : voiced_) {
            AudioSource* s = ref.get();
            if (!s || !s->isActiveAndEnabled() || s->paused_) continue;
            float gl, gr;
            ComputeGains(*s, listener, gl, gr);
            auto add = [&](const AudioSource::Voice& v, bool loops, float scale) {
                if (!v.clip || !v.clip->hasSamples() || !s->Sounding(v, now, loops)) return;
                SnapshotVoice sv;
                sv.id = v.id;
                sv.clip = v.clip;
                sv.frame = s->PositionOf(v, now, loops) * v.clip->frequency();
                sv.pitch = s->pitch_;
                sv.loop = loops;
                sv.gainLeft = gl * scale;
                sv.gainRight = gr * scale;
                building_.push_back(std::move(sv));
            };
            if (s->hasMain_) add(s->main_, s->loop, 1.0f);
            for (auto& v : s->oneShots_) add(v, false, v.volumeScale);
        }
    }
    std::sort(building_.begin(), building_.end(),
              [](const SnapshotVoice& a, const SnapshotVoice& b) { return a.id < b.id; });
    std::lock_guard lock(snapshotMutex_);
    // A swap keeps the lock short; the old list is cleared at the next publish, outside the lock.
    published_.swap(building_);
    publishedMaster_ = masterVolume_;
    ++publishedSerial_;
}

int AudioSystem::publishedVoiceCount() const {
    std::lock_guard lock(snapshotMutex_);
    return static_cast<int>(published_.size());
}

void AudioSystem::TakeSnapshot() {
    {
        std::lock_guard lock(snapshotMutex_);
        if (publishedSerial_ == seenSerial_) return;
        seenSerial_ = publishedSerial_;
        incoming_ = published_;
        mixMaster_ = publishedMaster_;
    }
    // Both lists are sorted by id: a voice the mixer already plays keeps its own cursor (and its
    // finished state), a new id starts where the game thread says it is, a missing id stops.
    merged_.clear();
    // With voices 3, 5, 8 and incoming 5, 9, voice 5 keeps its cursor, 9 starts at its published
    // frame, and 3 and 8 are dropped.
    size_t j = 0;
    for (auto& in : incoming_) {
        while (j < voices_.size() && voices_[j].v.id < in.id) ++j;
        MixVoice mv;
        if (j < voices_.size() && voices_[j].v.id == in.id) {
            mv.cursor = voices_[j].cursor;
            mv.done = voices_[j].done;
        } else {
            mv.cursor = in.frame;
        }
        mv.v = std::move(in);
        merged_.push_back(std::move(mv));
    }
    voices_.swap(merged_);
}

void AudioSystem::Mix(float* out, int frames, int sampleRate) {
    if (!out || frames <= 0) return;
    // Cleared before the other checks, so a bad rate still yields silence; voices are then added
    // on top.
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    if (sampleRate <= 0) return;
    std::lock_guard lock(mixMutex_);
    TakeSnapshot();
    for (auto& mv : voices_) {
        const AudioClip& clip = *mv.v.clip;
        const int64_t n = clip.frameCount();
        const int ch = clip.channels();
        const float* s = clip.samples().data();
        if (mv.done || n <= 0) continue;
        // Clip frames per output frame: a 44100 Hz clip at pitch 1 into 48000 Hz steps 0.91875.
        const double step = static_cast<double>(mv.v.pitch) * clip.frequency() / sampleRate;
        double cursor = std::clamp(mv.cursor, 0.0, static_cast<double>(n));
        for (int f = 0; f < frames; ++f) {
            // A cursor at n has no sample under it. Backward voices begin there and are moved to
            // the last frame, a forward loop goes to 0, and other forward voices are finished.
            if (cursor >= static_cast<double>(n)) {
                if (step > 0 && !mv.v.loop) {
                    mv.done = true;
                    break;
                }
                cursor = mv.v.loop && step > 0 ? 0.0 : static_cast<double>(n - 1);
            }
            const int64_t i0 = static_cast<int64_t>(cursor);
            const float frac = static_cast<float>(cursor - static_cast<double>(i0));
            // The last frame of a loop blends into frame 0, so the seam is interpolated too;
            // otherwise it blends with itself.
            const int64_t i1 = i0 + 1 < n ? i0 + 1 : (mv.v.loop ? 0 : i0);
            const float* a = s + i0 * ch;
            const float* b = s + i1 * ch;
            const float left = a[0] + (b[0] - a[0]) * frac;
            const float right = ch > 1 ? a[1] + (b[1] - a[1]) * frac : left;
            out[2 * f] += left * mv.v.gainLeft;
            out[2 * f + 1] += right * mv.v.gainRight;
            cursor += step;
            if (cursor < 0) {
                if (!mv.v.loop) {
                    mv.done = true;
                    break;
                }
                // Adds whole clip lengths even when one step spans several: n 100 and cursor -250
                // add 300, giving 50.
                cursor += static_cast<double>(n) * std::ceil(-cursor / static_cast<double>(n));
            } else if (cursor >= static_cast<double>(n) && mv.v.loop) {
                cursor = std::fmod(cursor, static_cast<double>(n));
            }
        }
        mv.cursor = cursor;
    }
    // Master volume goes in before the clamp: a sum of 1.4 at master 0.5 comes out as 0.7,
    // unclipped.
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i] * mixMaster_, -1.0f, 1.0f);
}

bool AudioSystem::SetOutput(std::unique_ptr<IAudioOutput> output, int sampleRate) {
    if (output_) output_->Stop();
    output_ = std::move(output);
    if (!output_) return false;
    const int rate = sampleRate > 0 ? sampleRate : kDefaultSampleRate;
    // The rate is captured by value so that Mix is told the rate the device was started with.
    // After a failed start the device stays in output_.
    if (!output_->Start(rate, [this, rate](float* stereo, int frames) { Mix(stereo, frames, rate); })) {
        Log::Warning("The audio output could not be started; the game runs without sound");
        return false;
    }
    return true;
}

}  // namespace engine
