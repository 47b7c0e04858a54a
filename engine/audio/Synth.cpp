/*
 * Renders sound effects and loops from arithmetic into mono clips. Add mixes one enveloped tone
 * into a buffer that grows as needed, Chord and Melody turn notes into Add calls, and Build copies
 * the buffer into a clip clamped to [-1, 1]. Tones sum where they overlap, so Normalize belongs
 * last before Build. ChordLoop and NoiseBurst are presets on top of that path, while EngineHumLoop
 * writes its samples directly so that its components close at the loop point.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"

namespace engine::synth {
namespace {

constexpr double kTwoPi = 6.283185307179586;

size_t ToFrames(float seconds, int rate) {
    // Negated so that NaN gives 0 frames as well; 0.5 s at 22050 Hz gives 11025.
    if (!(seconds > 0) || !std::isfinite(seconds)) return 0;
    return static_cast<size_t>(std::llround(static_cast<double>(seconds) * rate));
}

}  // namespace

float Envelope::At(float t, float duration) const {
    if (t < 0 || t >= duration || duration <= 0) return 0.0f;
    float a = std::max(attack, 0.0f), d = std::max(decay, 0.0f), r = std::max(release, 0.0f);
    const float total = a + d + r;
    if (total > duration) {
        // Stages too long for the note shrink in proportion: 0.1, 0.2 and 0.1 s in a 0.2 s note
        // are halved.
        const float k = duration / total;
        a *= k;
        d *= k;
        r *= k;
    }
    const float s = Mathf::Clamp01(sustain);
    float level;
    // A stage of length 0 fails its test, so its division is never reached.
    if (t < a) {
        level = t / a;
    } else if (t < a + d) {
        level = 1.0f - (1.0f - s) * (t - a) / d;
    } else {
        level = s;
    }
    // Scales the level reached so far: sustain 0.5 and release 0.2 s give 0.25 at 0.1 s before the
    // end.
    if (r > 0 && t > duration - r) level *= (duration - t) / r;
    return level;
}

float NoteFrequency(int midiNote) {
    // Twelve semitones double the frequency: 69 gives 440 Hz, 81 gives 880.
    return 440.0f * std::pow(2.0f, (midiNote - 69) / 12.0f);
}

Synth::Synth(int sampleRate) : rate_(sampleRate > 0 ? sampleRate : 22050) {}

Synth& Synth::Add(const Tone& tone, float at) {
    const size_t start = ToFrames(at, rate_);
    const size_t count = ToFrames(tone.duration, rate_);
    if (count == 0) return *this;
    if (buffer_.size() < start + count) buffer_.resize(start + count, 0.0f);
    const bool sweep = tone.endFrequency > 0 && tone.frequency > 0;
    const bool brightSweep = tone.endBrightness >= 0;
    RandomGenerator noise(tone.seed);
    double phase = 0;
    float filtered = 0;
    for (size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / rate_;
        const float u = static_cast<float>(i) / static_cast<float>(count);
        // Sweeps by equal ratios rather than equal steps: 200 to 800 Hz passes 400 halfway.
        const double freq = sweep ? tone.frequency * std::pow(tone.endFrequency / tone.frequency, u) : tone.frequency;
        double v = 0;
        switch (tone.wave) {
            case Wave::Sine:
                v = std::sin(kTwoPi * phase);
                break;
            case Wave::Square:
                v = phase < tone.duty ? 1.0 : -1.0;
                break;
            case Wave::Triangle:
                v = 1.0 - 4.0 * std::fabs(phase - 0.5);
                break;
            case Wave::Saw:
                v = 2.0 * phase - 1.0;
                break;
            case Wave::Noise: {
                const float b =
                    Mathf::Clamp01(brightSweep ? Mathf::Lerp(tone.brightness, tone.endBrightness, u) : tone.brightness);
                const float white = noise.Value() * 2.0f - 1.0f;
                // One-pole low-pass: brightness 1 passes the white noise through, 0.5 closes a
                // quarter of the gap per sample, 0 stays silent.
                filtered += (b * b) * (white - filtered);
                v = filtered;
                break;
            }
        }
        // Accumulated instead of computed from t, so a changing frequency bends the wave without
        // jumps; the wrap keeps phase in [0, 1), which the square, triangle and saw shapes rely
        // on.
        phase += freq / rate_;
        phase -= std::floor(phase);
        buffer_[start + i] += static_cast<float>(v) * tone.volume * tone.envelope.At(t, tone.duration);
    }
    return *this;
}

Synth& Synth::Chord(std::span<const int> midiNotes, Tone tone, float at) {
    if (midiNotes.empty()) return *this;
    // Three notes at volume 0.6 get 0.2 each, so their sum stays within 0.6.
    tone.volume /= static_cast<float>(midiNotes.size());
    // An end frequency would pull every note to the same pitch.
    tone.endFrequency = 0;
    for (int note : midiNotes) {
        tone.frequency = NoteFrequency(note);
        Add(tone, at);
    }
    return *this;
}

Synth& Synth::Melody(std::span<const int> midiNotes, float noteSeconds, Tone tone, float at) {
    tone.duration = noteSeconds;
    tone.endFrequency = 0;
    for (size_t i = 0; i < midiNotes.size(); ++i) {
        tone.frequency = NoteFrequency(midiNotes[i]);
        Add(tone, at + noteSeconds * static_cast<float>(i));
    }
    return *this;
}

Synth& Synth::PadTo(float seconds) {
    const size_t n = ToFrames(seconds, rate_);
    if (buffer_.size() < n) buffer_.resize(n, 0.0f);
    return *this;
}

Synth& Synth::Normalize(float peak) {
    float maxAbs = 0;
    for (float s : buffer_) maxAbs = std::max(maxAbs, std::fabs(s));
    if (maxAbs > 0) {
        const float k = Mathf::Clamp01(peak) / maxAbs;
        for (float& s : buffer_) s *= k;
    }
    return *this;
}

std::shared_ptr<AudioClip> Synth::Build(std::string name) const {
    std::vector<float> out(buffer_.size());
    std::transform(buffer_.begin(), buffer_.end(), out.begin(), [](float s) { return std::clamp(s, -1.0f, 1.0f); });
    return AudioClip::FromSamples(std::move(name), std::move(out), 1, rate_);
}

std::shared_ptr<AudioClip> ChordLoop(std::string name, const std::vector<std::vector<int>>& chords,
                                     float secondsPerChord, Wave wave, float volume, int sampleRate) {
    Synth s(sampleRate);
    Tone tone;
    tone.wave = wave;
    tone.duration = secondsPerChord;
    tone.volume = volume;
    // Each chord fades out inside its own slot, so the end of the loop meets its start in silence.
    tone.envelope = {0.02f, secondsPerChord * 0.3f, 0.6f, std::min(0.1f, secondsPerChord * 0.3f)};
    for (size_t i = 0; i < chords.size(); ++i) s.Chord(chords[i], tone, secondsPerChord * static_cast<float>(i));
    // An empty chord adds nothing, so a closing rest needs the padding to keep its slot.
    s.PadTo(secondsPerChord * static_cast<float>(chords.size()));
    return s.Build(std::move(name));
}

std::shared_ptr<AudioClip> EngineHumLoop(std::string name, float baseHz, float seconds, uint64_t seed, float volume,
                                         int sampleRate) {
    if (sampleRate <= 0) sampleRate = 22050;
    const size_t n = ToFrames(seconds, sampleRate);
    const double loopSeconds = static_cast<double>(n) / sampleRate;
    // Whole cycles per loop, and an even count so the half-speed firing rumble closes too.
    long cycles = std::max(2L, std::lround(baseHz * loopSeconds));
    // At 45 Hz over 1 s, 45 cycles become 46 and the rumble gets 23, so the hum sounds at 46 Hz.
    if (cycles % 2) ++cycles;
    RandomGenerator rng(seed);
    struct Partial {
        double cyclesPerLoop;
        float amplitude;
        double phase;
    };
    std::vector<Partial> partials;
    // The order of the rng calls decides the sound a seed gives.
    partials.push_back({static_cast<double>(cycles / 2), 0.5f, rng.Value()});  // firing rumble
    for (int k = 1; k <= 6; ++k)
        partials.push_back({static_cast<double>(cycles * k), (1.0f / k) * rng.Range(0.6f, 1.0f), rng.Value()});
    const double wobbleCycles = std::max(1.0, std::round(6.0 * loopSeconds));
    std::vector<float> out(n);
    float peak = 0;
    for (size_t i = 0; i < n; ++i) {
        const double u = static_cast<double>(i) / static_cast<double>(n);  // 0..1 over the loop
        double v = 0;
        for (auto& p : partials) v += p.amplitude * std::sin(kTwoPi * (p.cyclesPerLoop * u + p.phase));
        // Swings the level between 0.7 and 1.0; wobbleCycles is whole, so it closes with the loop.
        v *= 0.85 + 0.15 * std::sin(kTwoPi * wobbleCycles * u);
        out[i] = static_cast<float>(v);
        peak = std::max(peak, std::fabs(out[i]));
    }
    if (peak > 0)
        for (float& s : out) s *= Mathf::Clamp01(volume) / peak;
    return AudioClip::FromSamples(std::move(name), std::move(out), 1, sampleRate);
}

std::shared_ptr<AudioClip> NoiseBurst(std::string name, float seconds, uint64_t seed, float brightness,
                                      float endBrightness, float volume, int sampleRate) {
    Synth s(sampleRate);
    Tone tone;
    tone.wave = Wave::Noise;
    tone.duration = seconds;
    tone.volume = volume;
    tone.seed = seed;
    tone.brightness = brightness;
    tone.endBrightness = endBrightness;
    // Decay and release take 0.9 of the length; below 0.03 s the 3 ms attack no longer fits and At
    // shrinks all three.
    tone.envelope = {0.003f, seconds * 0.6f, 0.2f, seconds * 0.3f};
    s.Add(tone);
    return s.Build(std::move(name));
}

}  // namespace engine::synth
