#include "game/bike/BikeSounds.h"

#include "engine/audio/Synth.h"

namespace Kestro {
using namespace engine::synth;

std::shared_ptr<engine::AudioClip> BikeEngineLoopClip(float baseHz, unsigned seed) {
    // The seed gives each bike model its own timbre over the same hum.
    return EngineHumLoop("BikeEngineLoop", baseHz, 1.0f, seed, 0.7f);
}

std::shared_ptr<engine::AudioClip> BikeGearShiftClip() {
    Synth s;
    Tone clunk;
    clunk.wave = Wave::Noise;
    clunk.duration = 0.09f;
    clunk.volume = 0.7f;
    clunk.brightness = 0.25f;
    clunk.seed = 11;
    clunk.envelope = {0.002f, 0.08f, 0.0f, 0.0f};
    s.Add(clunk);
    Tone knock;
    knock.wave = Wave::Sine;
    knock.frequency = 140.0f;
    knock.endFrequency = 70.0f;
    knock.duration = 0.08f;
    knock.volume = 0.5f;
    knock.envelope = clunk.envelope;
    s.Add(knock);
    return s.Normalize(0.8f).Build("BikeGearShift");
}

std::shared_ptr<engine::AudioClip> BikeSkidLoopClip() {
    // A rubber squeal: a high, slightly detuned pair over hiss. Whole cycles in one second so
    // the loop closes without a click.
    constexpr float kLoop = 1.0f;
    Synth s;
    Tone squeal;
    squeal.wave = Wave::Triangle;
    squeal.duration = kLoop;
    squeal.volume = 0.35f;
    squeal.envelope = {0.0f, 0.0f, 1.0f, 0.0f};
    squeal.frequency = 1180.0f;
    s.Add(squeal);
    squeal.frequency = 1193.0f;
    squeal.volume = 0.25f;
    s.Add(squeal);
    Tone hiss;
    hiss.wave = Wave::Noise;
    hiss.duration = kLoop;
    hiss.volume = 0.3f;
    hiss.brightness = 0.6f;
    hiss.seed = 5;
    hiss.envelope = squeal.envelope;
    s.Add(hiss);
    return s.PadTo(kLoop).Normalize(0.7f).Build("BikeSkidLoop");
}

}  // namespace Kestro
