/*
 * Stores a picture as one row-by-row array that may stay empty until something is written. The
 * size is fixed at construction and is at least 1 x 1, and pixels, once present, always number
 * width * height; the index arithmetic relies on this. Edits raise the version, while the factory
 * functions fill a new picture directly and leave it at its starting version.
 */
#include "engine/render/Texture2D.h"

#include "engine/core/Log.h"

namespace engine {

Texture2D::Texture2D(std::string name, int width, int height) : name_(std::move(name)) {
    width_ = Mathf::Clamp(width, 1, kMaxSize);
    height_ = Mathf::Clamp(height, 1, kMaxSize);
    if (width_ != width || height_ != height)
        Log::Warning("Texture '" + name_ + "' size " + std::to_string(width) + "x" + std::to_string(height) +
                     " is out of range; using " + std::to_string(width_) + "x" + std::to_string(height_));
}

std::shared_ptr<Texture2D> Texture2D::SolidColor(std::string name, Color color, int width, int height) {
    auto t = std::make_shared<Texture2D>(std::move(name), width, height);
    // Uses the texture's own size, not the arguments, which the constructor may have clamped.
    t->pixels_.assign(static_cast<size_t>(t->width_) * t->height_, color.ToColor32());
    return t;
}

std::shared_ptr<Texture2D> Texture2D::Checker(std::string name, int width, int height, int cellSize, Color a, Color b) {
    auto t = std::make_shared<Texture2D>(std::move(name), width, height);
    // A cell size of zero or less becomes 1, avoiding a division by zero below.
    const int cell = cellSize > 0 ? cellSize : 1;
    const Color32 ca = a.ToColor32(), cb = b.ToColor32();
    t->pixels_.resize(static_cast<size_t>(t->width_) * t->height_);
    // Cell column plus cell row picks the colour: with cells of 2, pixel (3, 0) has 1 + 0, odd, so
    // `b`; pixel (3, 2) has 1 + 1, even, so `a`.
    for (int y = 0; y < t->height_; ++y)
        for (int x = 0; x < t->width_; ++x)
            t->pixels_[static_cast<size_t>(y) * t->width_ + x] = ((x / cell + y / cell) % 2 == 0) ? ca : cb;
    return t;
}

Color32 Texture2D::GetPixel(int x, int y) const {
    if (pixels_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return Color32(0, 0, 0, 0);
    return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Texture2D::SetPixel(int x, int y, Color32 c) {
    // Writes outside the picture are dropped before anything is allocated, and the version stays
    // as it was.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    if (pixels_.empty()) pixels_.assign(static_cast<size_t>(width_) * height_, Color32(0, 0, 0, 0));
    pixels_[static_cast<size_t>(y) * width_ + x] = c;
    ++version_;
}

bool Texture2D::SetPixels(std::vector<Color32> pixels) {
    // An empty list is refused too, so this cannot take a picture's pixels away.
    if (pixels.size() != static_cast<size_t>(width_) * height_) {
        Log::Error("Texture '" + name_ + "': " + std::to_string(pixels.size()) + " pixels given for " +
                   std::to_string(width_) + "x" + std::to_string(height_) + "; ignored");
        return false;
    }
    pixels_ = std::move(pixels);
    ++version_;
    return true;
}

}  // namespace engine
