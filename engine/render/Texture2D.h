#pragma once
// A picture: name, size and optional RGBA8 pixels (row 0 at the bottom). Content makes most of
// them procedurally; the window front end uploads pixels when version() changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Color.h"

namespace engine {

class Texture2D {
public:
    static constexpr int kMaxSize = 8192;

    // A size outside 1..kMaxSize is clamped into it (with a warning).
    Texture2D(std::string name, int width, int height);

    static std::shared_ptr<Texture2D> SolidColor(std::string name, Color color, int width = 4, int height = 4);
    static std::shared_ptr<Texture2D> Checker(std::string name, int width, int height, int cellSize, Color a, Color b);

    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool hasPixels() const { return !pixels_.empty(); }
    const std::vector<Color32>& pixels() const { return pixels_; }
    // Outside the picture, or without pixels: transparent black.
    Color32 GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color32 c);       // allocates the pixels (transparent) on first use
    bool SetPixels(std::vector<Color32> pixels);  // refused unless width * height entries
    uint64_t version() const { return version_; }

private:
    std::string name_;
    int width_, height_;
    std::vector<Color32> pixels_;
    uint64_t version_ = 1;
};

}  // namespace engine
