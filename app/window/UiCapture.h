#pragma once
// A copy of the UI model's draw list, made inside the tick (the render phase) and drawn after it.
// The UI model stays the only truth: this holds nothing from one frame to the next, and each entry
// is what engine::ui::CollectDrawList reported, plus the few facts drawing needs that the list
// leaves to the renderer (the scroll view a graphic is clipped by, the pixel size of its text, an
// input field's caret).
#include <array>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector.h"
#include "engine/ui/UiSystem.h"

namespace app::window {

struct UiItem {
    engine::ui::DrawKind kind = engine::ui::DrawKind::Image;
    std::array<engine::Vector2, 4> corners{};  // screen pixels, origin bottom-left: BL, TL, TR, BR
    engine::Rect screenRect;
    engine::Color color;  // graphic colour x tint (x sprite colour for images), alpha x canvas groups
    // Text
    size_t textBegin = 0, textLength = 0;  // in UiFrame::text
    float fontPixels = 0;                  // font size x the canvas and element scale
    engine::ui::TextAnchor alignment = engine::ui::TextAnchor::UpperLeft;
    engine::ui::FontStyle fontStyle = engine::ui::FontStyle::Normal;
    bool caret = false;  // the text of a focused input field: draw the caret after it
    // Image
    engine::ui::ImageType imageType = engine::ui::ImageType::Simple;
    engine::ui::FillMethod fillMethod = engine::ui::FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1;
    bool preserveAspect = false;
    engine::Vector2 spriteSize;  // zero without a sprite
    // Scroll views above the graphic show it only inside their viewports.
    bool clipped = false;
    engine::Rect clip;
};

struct UiFrame {
    std::vector<UiItem> items;  // back to front
    std::string text;           // every label's characters, one after the other
    int screenWidth = 0, screenHeight = 0;
    void Clear() {
        items.clear();
        text.clear();
    }
};

// Reads the current engine's UI (nothing when it has none).
void CaptureUi(UiFrame& out, int screenWidth, int screenHeight);

}  // namespace app::window
