#pragma once
// The synthesised sound bank kept in one file between runs, so a start reads it instead of
// synthesising every clip again. The file carries a key made from the bank's recipe and the
// synthesiser's code at build time: a game built from changed sounds finds the old file stale,
// makes the bank anew and rewrites the file.
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace content {

// The key of the bank this game was built with.
std::string_view SoundBankKey();

// Reads every clip of a bank file made under `key`. Empty when the file is missing, was made
// under another key, or is damaged in any way (a cut-off file, impossible sizes): the caller then
// synthesises.
std::vector<std::shared_ptr<engine::AudioClip>> ReadSoundBankFile(const std::filesystem::path& file, std::string_view key);
// Writes the clips next to the target and moves the finished file into place, so a crash while
// writing never leaves a half file under the real name. False (and a warning) when it cannot.
bool WriteSoundBankFile(const std::filesystem::path& file, std::string_view key,
                        const std::vector<std::shared_ptr<engine::AudioClip>>& clips);

}  // namespace content
