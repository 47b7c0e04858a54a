#pragma once
// Draws a captured UI frame over the world with Dear ImGui's draw lists and its OpenGL 3 backend.
// ImGui is only the brush here: no ImGui widget holds game state, and no input goes through it.
#include <string>
#include <vector>

#include "app/window/UiCapture.h"
#include "app/window/UiLayout.h"

struct ImFont;
struct ImDrawList;

namespace app::window {

struct OverlayStats {
    double frameMs = 0;  // last presented frame, wall clock
    double worstMs = 0;  // worst over the last second
    double fps = 0;
    int64_t gameFrame = 0;
    int cameras = 0, meshItems = 0, drawCalls = 0;
    // The engine's frame parts over the recent frames (median, p99 in ms) and heap allocations.
    struct Part {
        const char* name = "";
        double medianMs = 0, p99Ms = 0;
    };
    std::vector<Part> parts;
    double allocationsLastFrame = -1;  // < 0: not counted
    double allocationsMedian = 0;
};

class UiPainter {
public:
    UiPainter();
    ~UiPainter();
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    // Needs the OpenGL context current. Fonts come from the system's DejaVu fonts when they are
    // there, else ImGui's built-in font.
    bool Init(std::string& error);
    void Shutdown();

    // Draws the frame into the current framebuffer of `width` x `height` pixels. `seconds` is the
    // wall clock (for the caret's blink); the overlay is drawn when given.
    void Draw(const UiFrame& frame, int width, int height, double seconds, const OverlayStats* overlay);

private:
    void DrawImage(ImDrawList& dl, const UiItem& item, float sx, float sy, float height);
    void DrawText(ImDrawList& dl, const UiFrame& frame, const UiItem& item, float sx, float sy, float height,
                  double seconds);
    // Each face is rasterised twice, for small and for large text, so neither is scaled far.
    struct Face {
        ImFont* small = nullptr;
        ImFont* large = nullptr;
        ImFont* For(float pixels) const { return pixels > kSmallFacePixels * 1.4f && large ? large : small; }
    };
    static constexpr float kSmallFacePixels = 32.0f;
    static constexpr float kLargeFacePixels = 96.0f;
    bool ready_ = false;
    Face regular_, bold_, italic_;
    std::vector<TextLine> lines_;
    std::vector<engine::Vector2> fill_;
};

}  // namespace app::window
