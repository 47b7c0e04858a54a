// What the window reads from the UI model each frame: the model's draw list plus the facts drawing
// needs (scroll-view clipping, text size on screen, the caret of a focused field, sprite colours).
#include <gtest/gtest.h>

#include "app/window/UiCapture.h"
#include "engine/core/SceneObject.h"
#include "engine/device/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "tests/support/HeadlessWorld.h"

namespace app::window {
namespace {
using namespace engine;
using namespace engine::ui;

// Builds small UI trees in a headless world, then has CaptureUi write what it finds into a UiFrame
// and checks single items of it. A frame keeps its items in one vector and their strings in one
// shared text buffer, so an item names its text by start and length. The tests that build a UI
// step the world between changing it and capturing it.
class UiCaptureTest : public testing_support::WorldTest {
protected:
    Canvas* MakeCanvas(float scale) {
        auto* c = Make("Canvas")->AddComponent<Canvas>();
        c->scaleMode = CanvasScaleMode::ConstantPixelSize;
        c->scaleFactor = scale;
        return c;
    }
    RectTransform* MakeRect(const std::string& name, Component* parent, Vector2 position, Vector2 size) {
        auto* rt = Make(name, parent->transform())->AddComponent<RectTransform>();
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(position);
        return rt;
    }
    // An empty text matches the first item of that kind. The pointer leads into the frame's own
    // vector, so look the item up again after the next capture instead of keeping it.
    const UiItem* Find(const UiFrame& f, DrawKind kind, const std::string& text = {}) {
        for (const UiItem& it : f.items)
            if (it.kind == kind && (text.empty() || f.text.substr(it.textBegin, it.textLength) == text)) return &it;
        return nullptr;
    }
};

TEST_F(UiCaptureTest, TextSizeFollowsTheCanvasScaleAndScrollViewsClip) {
    Canvas* canvas = MakeCanvas(2);
    RectTransform* view = MakeRect("Scroll", canvas, {0, 0}, {200, 100});
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    RectTransform* content = MakeRect("Content", view, {0, 0}, {200, 400});
    scroll->content = content;
    Text* inside = MakeRect("Row", content, {0, 150}, {180, 40})->gameObject()->AddComponent<Text>();
    inside->text = "Row 1";
    inside->fontSize = 20;
    Text* outside = MakeRect("Title", canvas, {0, 300}, {400, 50})->gameObject()->AddComponent<Text>();
    outside->text = "Garage";
    outside->fontSize = 30;
    Step();

    UiFrame frame;
    CaptureUi(frame, Screen::width(), Screen::height());
    const UiItem* row = Find(frame, DrawKind::Text, "Row 1");
    const UiItem* title = Find(frame, DrawKind::Text, "Garage");
    ASSERT_TRUE(row && title);
    // The captured size is in screen pixels, not canvas units: font size 20 at scale 2 gives 40,
    // and 30 gives 60.
    EXPECT_FLOAT_EQ(row->fontPixels, 40.0f);
    EXPECT_FLOAT_EQ(title->fontPixels, 60.0f);
    EXPECT_FALSE(title->clipped);
    ASSERT_TRUE(row->clipped);
    // The row hangs two levels below the scroll view, yet its clip is the view's screen rectangle,
    // not that of the 400 unit high content.
    const Rect r = view->ScreenRect();
    EXPECT_FLOAT_EQ(row->clip.x, r.x);
    EXPECT_FLOAT_EQ(row->clip.y, r.y);
    EXPECT_FLOAT_EQ(row->clip.width, 400.0f);  // 200 canvas units at scale 2
    EXPECT_FLOAT_EQ(row->clip.height, 200.0f);
    EXPECT_EQ(frame.screenWidth, Screen::width());
}

TEST_F(UiCaptureTest, FocusedFieldShowsItsCaretAndSpritesTintImages) {
    Make("EventSystem")->AddComponent<EventSystem>();
    Canvas* canvas = MakeCanvas(1);
    RectTransform* fieldRect = MakeRect("Name", canvas, {0, 0}, {300, 60});
    fieldRect->gameObject()->AddComponent<Image>();
    auto* field = fieldRect->gameObject()->AddComponent<InputField>();
    Text* label = MakeRect("Text", fieldRect, {0, 0}, {280, 50})->gameObject()->AddComponent<Text>();
    field->textComponent = label;
    field->SetText("Driver");
    Sprites::Register("capture-test-badge", {64, 32}, Color(1, 0.5f, 0, 1));
    Image* badge = MakeRect("Badge", canvas, {0, 200}, {64, 32})->gameObject()->AddComponent<Image>();
    badge->SetSprite("capture-test-badge");
    // Sprite and image colours multiply per channel: green 0.5 x 1 = 0.5, blue 0 x 1 = 0, alpha 1
    // x 0.5 = 0.5.
    badge->color = Color(1, 1, 1, 0.5f);
    Step();

    UiFrame frame;
    CaptureUi(frame, 1280, 720);
    ASSERT_TRUE(Find(frame, DrawKind::Text, "Driver"));
    EXPECT_FALSE(Find(frame, DrawKind::Text, "Driver")->caret);

    // The same frame is captured before and after focusing, so the caret can only come from the
    // focus.
    field->ActivateInputField();
    Step();
    ASSERT_TRUE(field->isFocused());
    CaptureUi(frame, 1280, 720);
    ASSERT_TRUE(Find(frame, DrawKind::Text, "Driver"));
    EXPECT_TRUE(Find(frame, DrawKind::Text, "Driver")->caret);

    const UiItem* image = nullptr;
    // The field's background is an Image too, so the badge is picked out by its sprite width of
    // 64.
    for (const UiItem& it : frame.items)
        if (it.kind == DrawKind::Image && it.spriteSize.x == 64) image = &it;
    ASSERT_TRUE(image);
    EXPECT_FLOAT_EQ(image->color.g, 0.5f);
    EXPECT_FLOAT_EQ(image->color.b, 0.0f);
    EXPECT_FLOAT_EQ(image->color.a, 0.5f);
    EXPECT_FLOAT_EQ(image->spriteSize.y, 32.0f);
}

TEST_F(UiCaptureTest, NoUiMeansAnEmptyFrame) {
    UiFrame frame;
    // A frame is reused from one capture to the next, so leftovers are planted here: a capture
    // that finds no UI must still clear both the items and the text.
    frame.items.push_back({});
    frame.text = "stale";
    CaptureUi(frame, 1280, 720);
    EXPECT_TRUE(frame.items.empty());
    EXPECT_TRUE(frame.text.empty());
}

}  // namespace
}  // namespace app::window
