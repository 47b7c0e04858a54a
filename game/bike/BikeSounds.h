#pragma once
// The bike's sounds, made by the engine's synthesiser: a looping engine note the controller
// pitches with the revs, a short clunk for a gear change and a looping tyre squeal.
#include <memory>

#include "engine/audio/AudioClip.h"

namespace Kestro {

std::shared_ptr<engine::AudioClip> BikeEngineLoopClip(float baseHz = 95.0f, unsigned seed = 3);
std::shared_ptr<engine::AudioClip> BikeGearShiftClip();
std::shared_ptr<engine::AudioClip> BikeSkidLoopClip();

}  // namespace Kestro
