#pragma once
// The rotor's sound, made by the engine's synthesiser: one second of blade slaps (a dull thud of
// air per blade passing) over a thin turbine whine, built to loop without a seam. The rotor
// controller plays it faster and louder as the blades speed up.
#include <memory>

#include "engine/audio/AudioClip.h"

namespace heli {

// `bladePasses` slaps per second of the loop at pitch 1 (blades x revolutions per second).
std::shared_ptr<engine::AudioClip> RotorLoopClip(int bladePasses = 16);

}  // namespace heli
