#pragma once
// Every sound the game names, synthesised once per process (tones, noise bursts, sweeps, chord
// loops) and registered by name in the clip registry. Nothing is left silent.
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"

namespace content {

// Builds the bank on first use; later calls return at once.
void BuildSoundBank();
// A clip of the bank by name (building the bank if needed); empty for an unknown name.
std::shared_ptr<engine::AudioClip> Sound(const std::string& name);

}  // namespace content

class SoundManager;
namespace content {
// Gives the sound manager every clip it names.
void AssignSoundManagerClips(::SoundManager& sm);
}  // namespace content
