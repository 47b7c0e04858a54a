#pragma once
// A small PNG writer for screenshots: 8-bit RGB or RGBA, zlib-compressed, no interlacing.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace app::window {

struct PngImage {
    int width = 0;
    int height = 0;
    int channels = 4;             // 3 (RGB) or 4 (RGBA)
    std::vector<uint8_t> pixels;  // rows top to bottom, width * channels bytes each
};

// The whole file in memory; empty when the image is malformed (sizes, channel count, pixel count).
std::vector<uint8_t> EncodePng(const PngImage& image);

// Writes the file next to its final name first and renames it into place, so a crash or a full
// disk never leaves a torn picture under the requested name. `error` says what went wrong.
bool WritePng(const std::filesystem::path& path, const PngImage& image, std::string& error);

}  // namespace app::window
