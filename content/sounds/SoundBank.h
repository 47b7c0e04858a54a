#pragma once
// Every sound the game names, synthesised once per process (tones, noise bursts, sweeps, chord
// loops) and registered by name in the clip registry. Nothing is left silent.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"

namespace content {

// Builds the bank on first use; later calls return at once. With a cache folder the bank is read
// from its file there when that was made by this build, and written there when it was not.
void BuildSoundBank();
// Where the bank is kept between runs (the game passes a folder under its data folder); call
// before the bank is first built. Without one the bank is synthesised at every start.
void SetSoundBankCacheFolder(std::filesystem::path folder);
// A clip of the bank by name (building the bank if needed); empty for an unknown name.
std::shared_ptr<engine::AudioClip> Sound(const std::string& name);

}  // namespace content

class SoundManager;
namespace content {
// Gives the sound manager every clip it names.
void AssignSoundManagerClips(::SoundManager& sm);
}  // namespace content
