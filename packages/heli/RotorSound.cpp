/*
 * Synthesises a one-second rotor clip by laying evenly spaced noise slaps and falling thumps over
 * a steady sine tone, then padding and normalising the mix.
 */
#include "packages/heli/RotorSound.h"

#include <algorithm>

#include "engine/audio/Synth.h"

namespace heli {
using namespace engine::synth;

std::shared_ptr<engine::AudioClip> RotorLoopClip(int bladePasses) {
    constexpr float kLoop = 1.0f;  // whole cycles of every part fit in it, so the loop closes
    // The lower bound avoids dividing by zero below; the upper one keeps each slap at 0.015 s or
    // more, longer than its 0.004 s attack.
    bladePasses = std::clamp(bladePasses, 1, 60);
    Synth s;
    Tone whine;
    whine.wave = Wave::Sine;
    whine.frequency = 330.0f;
    whine.duration = kLoop;
    whine.volume = 0.06f;
    whine.envelope = {0.0f, 0.0f, 1.0f, 0.0f};
    s.Add(whine);
    const float pass = kLoop / static_cast<float>(bladePasses);
    Tone slap;
    slap.wave = Wave::Noise;
    // Slaps never overlap: 16 passes are 0.0625 s apart and last 0.05625 s, while 12 or fewer
    // reach the 0.07 s cap.
    slap.duration = std::min(0.07f, pass * 0.9f);
    slap.volume = 0.8f;
    slap.brightness = 0.18f;
    slap.envelope = {0.004f, slap.duration - 0.004f, 0.0f, 0.0f};
    Tone thump;
    thump.wave = Wave::Sine;
    thump.frequency = 55.0f;
    thump.endFrequency = 38.0f;
    thump.duration = slap.duration;
    thump.volume = 0.5f;
    thump.envelope = slap.envelope;
    for (int i = 0; i < bladePasses; ++i) {
        slap.seed = static_cast<uint64_t>(7 + i);
        s.Add(slap, pass * static_cast<float>(i));
        s.Add(thump, pass * static_cast<float>(i));
    }
    s.PadTo(kLoop).Normalize(0.8f);
    return s.Build("RotorLoop");
}

}  // namespace heli
