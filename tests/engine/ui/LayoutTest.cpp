/*
 * Checks where UI rectangles end up on screen, when the layout pass runs and what the draw list
 * contains. A ScreenRect query works out its answer when asked, whereas transforms are written by
 * the layout pass during Step or LayoutNow, so some tests read the one and some the other. Tests
 * compare the pass counter before and after a frame to see whether a change caused new layout and
 * whether a quiet frame caused none. Expected rectangles are given as left, bottom, width and
 * height in pixels, mostly on a 1280 x 720 screen with its centre at 640, 360.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/device/Screen.h"
#include "engine/ui/ScrollRect.h"
#include "tests/engine/ui/UiFixture.h"

namespace ui_test {
namespace {

// Compares within a thousandth of a pixel, because scaled and centred positions pass through float
// arithmetic. The what text is added to failure messages, which matters in tests that check
// several rectangles.
void ExpectRect(const Rect& got, const Rect& want, const char* what = "") {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.width, want.width, 1e-3f) << what;
    EXPECT_NEAR(got.height, want.height, 1e-3f) << what;
}

TEST_F(UiTest, RectAnchoredToTheRightEdgeMovesWithTheScreenWidth) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* coins = MakeRect("Coins", canvas, {}, {100, 50});
    // Anchor and pivot are both on the right edge, so the right side of the rect sits at 1280 - 20
    // = 1260 and the left at 1160. Vertically it is centred: 360 - 25 = 335.
    coins->SetAnchors({1, 0.5f}, {1, 0.5f});
    coins->SetPivot({1, 0.5f});
    coins->SetAnchoredPosition({-20, 0});
    Step();
    ExpectRect(coins->ScreenRect(), {1160, 335, 100, 50});

    Screen::SetResolution(1920, 1080, false);
    Step();
    // The layout pass keeps the transform itself in line, for systems that only read transforms.
    EXPECT_EQ(coins->transform()->position(), Vector3(1900, 540, 0));
    ExpectRect(coins->ScreenRect(), {1800, 515, 100, 50});
    EXPECT_EQ(coins->anchoredPosition(), Vector2(-20, 0));
}

TEST_F(UiTest, ScaleWithScreenSizeBlendsWidthAndHeight) {
    struct Case {
        int width, height;
        float match, scale;
    };
    // Match 0 takes the width ratio, 1920 / 1280 = 1.5, and match 1 the height ratio, 720 / 720 =
    // 1. In between the blend is geometric: at 0.5 the result is the square root of 1.5 * 1, about
    // 1.225, and not the average 1.25.
    const Case cases[] = {
        {1280, 720, 0.5f, 1}, {2560, 1440, 0.5f, 2},  {1920, 720, 0, 1.5f},
        {1920, 720, 1, 1},    {640, 360, 0.5f, 0.5f}, {1920, 720, 0.5f, std::sqrt(1.5f)},
    };
    auto* canvas = Make("Canvas")->AddComponent<Canvas>();  // scale with screen size, 1280 x 720 reference
    RectTransform* box = MakeRect("Box", canvas, {100, 0}, {100, 100});
    for (const Case& c : cases) {
        Screen::SetResolution(c.width, c.height, false);
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->EffectiveScaleFactor(), c.scale, 1e-5f) << c.width << "x" << c.height << " " << c.match;
        // No Step is needed after changing the resolution or the match value. Offsets scale along
        // with sizes: at 2560 x 1440 the centre is 1280 + 100 * 2 = 1480.
        Rect r = box->ScreenRect();
        EXPECT_NEAR(r.width, 100 * c.scale, 1e-3f);
        EXPECT_NEAR(r.center().x, c.width / 2.0f + 100 * c.scale, 1e-3f);
        EXPECT_NEAR(r.center().y, c.height / 2.0f, 1e-3f);
    }
}

TEST_F(UiTest, StretchedMarginsStayWhenTheScreenChanges) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* panel = MakeRect("Panel", canvas, {}, {0, 0});
    panel->SetAnchors({0, 0}, {1, 1});
    // With the anchors on opposite corners the offsets are margins, and the right and top ones are
    // negative. The width is 1280 - 10 - 30 = 1240 and the height 720 - 20 - 40 = 660.
    panel->SetOffsetMin({10, 20});
    panel->SetOffsetMax({-30, -40});
    ExpectRect(panel->ScreenRect(), {10, 20, 1240, 660});
    // The size delta is offsetMax minus offsetMin, here -30 - 10 = -40 and -40 - 20 = -60. The
    // anchored position lies midway between the offsets because the pivot is centred.
    EXPECT_EQ(panel->sizeDelta(), Vector2(-40, -60));
    EXPECT_EQ(panel->anchoredPosition(), Vector2(-10, -10));

    // Changing one side's margins keeps the other's.
    panel->SetOffsetMin({50, 20});
    EXPECT_EQ(panel->offsetMax(), Vector2(-30, -40));
    ExpectRect(panel->ScreenRect(), {50, 20, 1200, 660});

    Screen::SetResolution(1920, 1080, false);
    LayoutNow();
    ExpectRect(panel->ScreenRect(), {50, 20, 1840, 1020});

    // Size along one axis with the anchors as they are.
    panel->SetSizeWithCurrentAnchors(RectAxis::Horizontal, 300);
    EXPECT_NEAR(panel->rect().width, 300, 1e-3f);
}

TEST_F(UiTest, DirectTransformMovesBecomeTheAnchoredPosition) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* card = MakeRect("Card", canvas, {}, {100, 100});
    Step();
    // Something that only knows transforms (a world-axis tween) moves the card.
    card->transform()->SetPosition({100, 50, 0});
    // Worked back from the world position before any layout pass: 100 - 640 = -540 and 50 - 360 =
    // -310.
    EXPECT_EQ(card->anchoredPosition(), Vector2(-540, -310));
    // The pass has to accept the moved transform instead of putting the card back at its old
    // anchored position.
    Step();
    EXPECT_EQ(card->transform()->position(), Vector3(100, 50, 0));

    Screen::SetResolution(1920, 1080, false);
    Step();
    // The offset taken over from the move now applies to the new centre: 960 - 540 = 420 and 540 -
    // 310 = 230.
    EXPECT_EQ(card->position(), Vector3(420, 230, 0));

    // Re-parenting with the world position kept keeps the card where it is on screen.
    RectTransform* corner = MakeRect("Corner", canvas, {-500, -300}, {200, 200});
    card->transform()->SetParent(corner->transform(), true);
    Step();
    EXPECT_EQ(card->position(), Vector3(420, 230, 0));
    // Corner is centred at 460, 240 on this screen, so the card lies 40 to the left of it and 10
    // below.
    EXPECT_EQ(card->anchoredPosition(), Vector2(-40, -10));
}

TEST_F(UiTest, SetNativeSizeUsesTheSpritesPixels) {
    Sprites::Register("coin_icon", {64, 32}, Color::yellow, 7);
    Canvas* canvas = MakeCanvas("Canvas");
    Image* icon = MakeImage("Icon", canvas);
    // Stretched anchors make the case harder: the size would be added to that of the canvas unless
    // SetNativeSize also brings the anchors together.
    icon->rectTransform()->SetAnchors({0, 0}, {1, 1});
    icon->SetSprite("coin_icon");
    icon->SetNativeSize();
    EXPECT_EQ(icon->rectTransform()->anchorMax(), Vector2(0, 0));
    EXPECT_EQ(icon->rectTransform()->rect().size(), Vector2(64, 32));
    ASSERT_NE(icon->spriteInfo(), nullptr);
    EXPECT_EQ(icon->spriteInfo()->textureId, 7);

    icon->SetSprite("no_such_sprite");
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Sprite no_such_sprite is not registered (image Canvas/Icon)"));
    icon->SetNativeSize();  // nothing to size to: unchanged
    EXPECT_EQ(icon->rectTransform()->rect().size(), Vector2(64, 32));

    // Fill amounts outside 0 to 1 are clamped, not refused.
    icon->SetFillAmount(1.5f);
    EXPECT_EQ(icon->fillAmount(), 1.0f);
    icon->SetFillAmount(-0.5f);
    EXPECT_EQ(icon->fillAmount(), 0.0f);
}

// Layout fixture: a row with children A, B, C and D, where B starts inactive so that tests can see
// it skipped and later switched on. Widths and heights differ between the children to make a wrong
// order or alignment visible.
class LayoutGroupTest : public UiTest {
protected:
    // Goes through the group for the rect, so it works only after SetUp has assigned group. The
    // local variable row in SetUp hides this method there.
    RectTransform* row() { return group->GetComponent<RectTransform>(); }
    HorizontalLayoutGroup* group = nullptr;
    RectTransform* a = nullptr;
    RectTransform* c = nullptr;
    RectTransform* d = nullptr;
    void SetUp() override {
        Canvas* canvas = MakeCanvas("Canvas");
        RectTransform* row = MakeRect("Row", canvas, {}, {400, 100});  // spans x 440..840, y 310..410
        group = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
        group->spacing = 10;
        group->padding.left = 5;
        a = MakeRect("A", row, {}, {100, 40});
        MakeRect("B", row, {}, {70, 40})->gameObject()->SetActive(false);
        c = MakeRect("C", row, {}, {50, 20});
        d = MakeRect("D", row, {}, {80, 40});
    }
};

TEST_F(LayoutGroupTest, ActiveChildrenLineUpFromTheAlignedCorner) {
    Step();
    // A starts at 440 + 5 of padding = 445, C at 445 + 100 + 10 = 555 and D at 555 + 50 + 10 =
    // 615. B adds neither width nor spacing. Tops line up at 410, so the lower C has its bottom at
    // 390.
    ExpectRect(a->ScreenRect(), {445, 370, 100, 40}, "A");
    ExpectRect(c->ScreenRect(), {555, 390, 50, 20}, "C");
    ExpectRect(d->ScreenRect(), {615, 370, 80, 40}, "D");

    group->childAlignment = TextAnchor::MiddleCenter;
    Step();
    // The children need 100 + 50 + 80 and two gaps of 10, 250 in all. The padding leaves 395, and
    // half of the spare 145 is 72.5, so A starts at 445 + 72.5 = 517.5.
    ExpectRect(a->ScreenRect(), {517.5f, 340, 100, 40}, "A centred");
    ExpectRect(c->ScreenRect(), {627.5f, 350, 50, 20}, "C centred");
}

TEST_F(LayoutGroupTest, DisabledGroupLetsChildrenBeMoved) {
    Step();
    group->SetEnabled(false);
    a->SetAnchoredPosition(a->anchoredPosition() + Vector2(0, 300));
    Step();
    // Had the group still been at work, the bottom would be back at 370 instead of 670.
    ExpectRect(a->ScreenRect(), {445, 670, 100, 40}, "moved while off");
    group->SetEnabled(true);
    Step();
    ExpectRect(a->ScreenRect(), {445, 370, 100, 40}, "laid out again");
}

TEST_F(LayoutGroupTest, ChildTurnedOnOrOffIsLinedUpAndAQuietRowIsLeftAlone) {
    Step();
    UiSystem& ui = UiSystem::Get();
    // Taken after a first Step, so the pass that places the new row is not counted as a change.
    const uint64_t settled = ui.LayoutPassCount();
    Step();
    Step();
    EXPECT_EQ(ui.LayoutPassCount(), settled) << "nothing changed: no pass";
    SceneObject* b = row()->transform()->Find("B")->gameObject();
    b->SetActive(true);  // B (70 wide) now sits between A and C
    Step();
    EXPECT_GT(ui.LayoutPassCount(), settled);
    // A ends at 545, B takes 555 to 625, and C follows at 635.
    ExpectRect(c->ScreenRect(), {635, 390, 50, 20}, "C after B");
    ExpectRect(d->ScreenRect(), {695, 370, 80, 40}, "D after B");
    a->gameObject()->SetActive(false);
    Step();
    ExpectRect(b->GetComponent<RectTransform>()->ScreenRect(), {445, 370, 70, 40}, "B first once A is off");
}

// A canvas with a panel and a label anchored to the panel's top-right corner.
class LayoutPassTest : public UiTest {
protected:
    Canvas* canvas = nullptr;
    RectTransform* panel = nullptr;
    RectTransform* label = nullptr;
    void SetUp() override {
        canvas = MakeCanvas("Canvas");
        panel = MakeRect("Panel", canvas, {0, 0}, {200, 100});  // x 540..740, y 310..410
        label = MakeRect("Label", panel, {-10, -10}, {40, 20});
        label->SetAnchors({1, 1}, {1, 1});
        label->SetPivot({1, 1});
        // The label's top-right corner sits 10 inside the panel's corner at 740, 410. That puts it
        // at 730, 400 and the label's left and bottom at 690, 380.
        label->SetAnchoredPosition({-10, -10});
        // Lays the tree out once, so that tests begin with a settled pass count.
        Step();
    }
    uint64_t Passes() { return UiSystem::Get().LayoutPassCount(); }
};

TEST_F(LayoutPassTest, UnchangedInterfaceIsNotLaidOutAgainWhileTheWorldMoves) {
    ExpectRect(label->ScreenRect(), {690, 380, 40, 20});
    const uint64_t settled = Passes();
    // Objects outside the interface move every frame: the interface is not laid out for them.
    SceneObject* car = Make("Car");
    for (int i = 0; i < 10; ++i) {
        car->transform()->SetPosition({static_cast<float>(i), 0, 0});
        Step();
    }
    EXPECT_EQ(Passes(), settled);
    ExpectRect(label->ScreenRect(), {690, 380, 40, 20});
}

TEST_F(LayoutPassTest, MovedOrResizedParentRelaysItsChildren) {
    struct Case {
        const char* what;
        std::function<void(RectTransform&)> change;
        Rect labelRect;
    };
    // Label positions start from 690, 380. A wider panel grows evenly about its centre, so 100
    // more width moves the right edge by 50. The larger screen moves the centre by 320 and 180,
    // which gives 1010, 560.
    const Case cases[] = {
        {"anchored position", [](RectTransform& p) { p.SetAnchoredPosition({100, 50}); }, {790, 430, 40, 20}},
        {"size", [](RectTransform& p) { p.SetSizeDelta({300, 100}); }, {740, 380, 40, 20}},
        {"transform moved directly", [](RectTransform& p) { p.transform()->SetLocalPosition({-100, 0, 0}); },
         {590, 380, 40, 20}},
        {"screen resized", [](RectTransform&) { Screen::SetResolution(1920, 1080, false); }, {1010, 560, 40, 20}},
    };
    for (const Case& c : cases) {
        // Undoes what the previous row did to the screen and the panel, since all rows share one
        // fixture.
        Screen::SetResolution(1280, 720, false);
        panel->SetSizeDelta({200, 100});
        panel->SetAnchoredPosition({0, 0});
        // These frames absorb the passes caused by the reset, so that the count taken next is a
        // quiet one.
        Step();
        Step();
        const uint64_t before = Passes();
        Step();
        EXPECT_EQ(Passes(), before) << c.what << ": quiet before the change";
        c.change(*panel);
        Step();
        // Asks for at least one pass, not for an exact number.
        EXPECT_GT(Passes(), before) << c.what;
        // Read straight from the transform: what a pass wrote, not what a query would work out.
        const Vector3 corner = label->transform()->position();
        // The label's pivot is its top-right corner, so its position is compared with the far
        // corner of the expected rect.
        EXPECT_NEAR(corner.x, c.labelRect.x + c.labelRect.width, 1e-3f) << c.what;
        EXPECT_NEAR(corner.y, c.labelRect.y + c.labelRect.height, 1e-3f) << c.what;
    }
}

TEST_F(UiTest, DrawListFollowsCanvasOrderHierarchyAndOpacity) {
    Sprites::Register("panel_bg", {32, 32}, Color::white, 3);
    // The popup is created first but has the higher order, so it has to come last in the list:
    // items run from back to front.
    Canvas* popup = MakeCanvas("Popup", 2);
    Image* window = MakeImage("Window", popup, {}, {400, 300});
    window->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
    window->SetSprite("panel_bg");
    window->type = ImageType::Filled;
    window->SetFillAmount(0.25f);
    Canvas* hud = MakeCanvas("Hud", 0);
    Image* bar = MakeImage("Bar", hud, {0, 300}, {1280, 80});
    bar->color = Color(1, 0, 0, 0.8f);
    auto* title = Make("Title", bar->transform())->AddComponent<Text>();
    title->text = "Level 3";
    title->fontSize = 32;
    title->alignment = TextAnchor::MiddleCenter;
    // Neither of these two images may appear: six graphics are made and four are expected.
    MakeImage("Hidden", hud)->SetEnabled(false);
    MakeImage("Gone", hud)->gameObject()->SetActive(false);
    Button* buy = MakeButton("Buy", hud, {0, -300});
    buy->SetInteractable(false);

    std::vector<DrawItem> items;
    CollectDrawList(items);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].graphic, bar);
    EXPECT_EQ(items[1].graphic, title);
    EXPECT_EQ(items[2].graphic, buy->targetGraphic.get());
    EXPECT_EQ(items[3].graphic, window);

    EXPECT_EQ(items[0].color, Color(1, 0, 0, 0.8f));
    // The bar is centred 300 above the middle: 360 + 300 - 40 = 620.
    ExpectRect(items[0].screenRect, {0, 620, 1280, 80}, "bar");
    // Corner 2 is the top right one, 0 + 1280 and 620 + 80.
    EXPECT_EQ(items[0].corners[2], Vector2(1280, 700));
    EXPECT_EQ(items[1].kind, DrawKind::Text);
    EXPECT_EQ(items[1].text, "Level 3");
    EXPECT_EQ(items[1].fontSize, 32);
    EXPECT_EQ(items[1].alignment, TextAnchor::MiddleCenter);
    // A button that cannot be pressed shows the disabled tint.
    EXPECT_EQ(items[2].color, Color(0.78f, 0.78f, 0.78f, 0.5f));
    EXPECT_EQ(items[3].kind, DrawKind::Image);
    EXPECT_EQ(items[3].canvasSortingOrder, 2);
    // The group's alpha appears twice, as opacity and already worked into the alpha of the colour.
    EXPECT_FLOAT_EQ(items[3].opacity, 0.5f);
    EXPECT_FLOAT_EQ(items[3].color.a, 0.5f);
    EXPECT_EQ(items[3].sprite, "panel_bg");
    ASSERT_NE(items[3].spriteInfo, nullptr);
    EXPECT_EQ(items[3].spriteInfo->textureId, 3);
    EXPECT_EQ(items[3].imageType, ImageType::Filled);
    EXPECT_FLOAT_EQ(items[3].fillAmount, 0.25f);

    popup->gameObject()->SetActive(false);
    // The same vector is passed again and ends up with 3 items, not 7, so the old contents are
    // replaced.
    CollectDrawList(items);
    EXPECT_EQ(items.size(), 3u);
}

}  // namespace
}  // namespace ui_test
