#pragma once
// A small synthesiser the content uses to make every sound of the game: tones with envelopes,
// sweeps, chords, melodies, seeded noise bursts and seamless loops. The same parameters always
// give the same samples, so generated sounds are stable across runs and machines.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Wav.h"  // WriteWav, for the content generator

namespace engine::synth {

enum class Wave { Sine, Square, Triangle, Saw, Noise };

// Attack, decay to the sustain level, hold, release; times in seconds. When the note is shorter
// than attack + decay + release, the three shrink in proportion.
struct Envelope {
    float attack = 0.005f;
    float decay = 0.0f;
    float sustain = 1.0f;
    float release = 0.02f;
    float At(float t, float duration) const;
};

struct Tone {
    Wave wave = Wave::Sine;
    float frequency = 440.0f;
    float endFrequency = 0.0f;  // > 0: sweeps from frequency to endFrequency (evenly in pitch)
    float duration = 0.2f;
    float volume = 0.5f;
    Envelope envelope;
    float duty = 0.5f;         // square: share of the cycle spent high
    uint64_t seed = 1;         // noise
    float brightness = 1.0f;   // noise: 1 = white, toward 0 = darker
    float endBrightness = -1;  // noise: >= 0 sweeps the brightness (a whoosh)
};

// Equal temperament, A4 (MIDI 69) = 440 Hz.
float NoteFrequency(int midiNote);

class Synth {
public:
    explicit Synth(int sampleRate = 22050);

    // Sums a tone into the buffer starting at `at` seconds, growing the buffer as needed.
    Synth& Add(const Tone& tone, float at = 0.0f);
    // All notes at once; the tone's volume is shared between them.
    Synth& Chord(std::span<const int> midiNotes, Tone tone, float at = 0.0f);
    // Notes one after another, each `noteSeconds` long (the tone's duration is ignored).
    Synth& Melody(std::span<const int> midiNotes, float noteSeconds, Tone tone, float at = 0.0f);
    // Extends the buffer with silence to at least `seconds`.
    Synth& PadTo(float seconds);
    // Scales the buffer so its largest sample is `peak` (a silent buffer stays silent).
    Synth& Normalize(float peak = 0.9f);

    int sampleRate() const { return rate_; }
    float length() const { return static_cast<float>(buffer_.size()) / rate_; }
    const std::vector<float>& samples() const { return buffer_; }
    // A mono clip of the buffer, samples clipped to [-1, 1].
    std::shared_ptr<AudioClip> Build(std::string name) const;

private:
    int rate_;
    std::vector<float> buffer_;
};

// ---- ready-made sounds that need more than one call to get right ----

// A chord progression, `secondsPerChord` each, that loops without a seam (music beds).
std::shared_ptr<AudioClip> ChordLoop(std::string name, const std::vector<std::vector<int>>& chords,
                                     float secondsPerChord, Wave wave = Wave::Triangle, float volume = 0.5f,
                                     int sampleRate = 22050);
// An engine hum around `baseHz` that loops without a seam: every partial completes a whole number
// of cycles in `seconds`. The seed varies the timbre between vehicles.
std::shared_ptr<AudioClip> EngineHumLoop(std::string name, float baseHz, float seconds = 1.0f, uint64_t seed = 1,
                                         float volume = 0.6f, int sampleRate = 22050);
// A burst of seeded noise with a quick attack and a decay (impacts, footsteps, whooshes).
std::shared_ptr<AudioClip> NoiseBurst(std::string name, float seconds, uint64_t seed, float brightness = 1.0f,
                                      float endBrightness = -1.0f, float volume = 0.7f, int sampleRate = 22050);

}  // namespace engine::synth
