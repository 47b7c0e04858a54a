#pragma once
// WAV files: 16-bit PCM and 32-bit float, mono to 8 channels. The reader trusts no length in the
// header: every chunk must fit in the bytes actually present.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {

// Bigger files are refused before they are read: every sound of the game is a few seconds long.
inline constexpr uintmax_t kMaxWavFileBytes = 64u * 1024u * 1024u;

// Parses a whole file held in memory. On failure returns empty and, if given, sets *error to the reason.
std::shared_ptr<AudioClip> ParseWav(std::span<const uint8_t> bytes, std::string name, std::string* error = nullptr);
// Reads and parses a file; failures are logged. The clip is named after the file stem unless a name is given.
std::shared_ptr<AudioClip> LoadWav(const std::filesystem::path& path, std::string name = {});
// Writes the clip as 16-bit PCM (a clip without samples as silence of its length). The file appears
// complete or not at all: the bytes go to a temporary file beside it that is then renamed.
bool WriteWav(const std::filesystem::path& path, const AudioClip& clip);

}  // namespace engine
