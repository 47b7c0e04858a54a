/*
 * Runs UI tweens in a headless world whose frames last an eighth of a second and reads the tweened
 * properties back. Tests put UI components on scene objects, start tweens on them and advance the
 * fixture's world with Step, so the expected values follow from the number of frames run. One test
 * also changes the time scale, to tell tweens on game time from tweens on real time.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/tween/UiTweens.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using namespace engine::tween;

namespace {
class UiTweenTest : public ::testing::Test {
protected:
    testing_support::HeadlessWorld world{0.125f};
    void Step(int frames = 1) { world.Step(frames); }
};
}  // namespace

TEST_F(UiTweenTest, PanelFadesOnRealTimeWhilePausedAndFillFollowsGameTime) {
    SceneObject* panel = world.Make("Panel");
    auto* group = panel->AddComponent<ui::CanvasGroup>();
    auto* fill = world.Make("Fill", panel->transform())->AddComponent<ui::Image>();
    fill->SetFillAmount(0);
    DoFade(group, 0.0f, 0.5f).SetEase(Ease::Linear).SetUpdate(true);
    DoFillAmount(fill, 1.0f, 0.5f).SetEase(Ease::Linear);
    Time::SetTimeScale(0);
    // Two frames are 0.25 s, half of the fade, so alpha goes from 1 to 0.5 while the fill stands
    // still at time scale 0.
    Step(2);
    EXPECT_FLOAT_EQ(group->alpha, 0.5f);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.0f);
    Time::SetTimeScale(1);
    Step(4);
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 1.0f);
}

TEST_F(UiTweenTest, SlideFromAnOffsetStartsThereAndArrivesHome) {
    SceneObject* button = world.Make("Button");
    auto* rect = button->AddComponent<ui::RectTransform>();
    rect->SetAnchoredPosition({200, 50});
    Tween slide = DoAnchorPos(rect, {200, 50}, 0.5f).From(Vector2{-800, 50}).SetAutoKill(false);
    slide.Pause();
    // From moves the rect at once: no frame has run yet.
    EXPECT_EQ(rect->anchoredPosition(), Vector2(-800, 50));
    slide.Restart();
    Step(4);
    EXPECT_EQ(rect->anchoredPosition(), Vector2(200, 50));
    // Only y is tweened, so the x of 200 must survive.
    DoAnchorPosY(rect, 150, 0.25f);
    Step(2);
    EXPECT_EQ(rect->anchoredPosition(), Vector2(200, 150));
}

TEST_F(UiTweenTest, ImageFadeKeepsItsColourAndDiesWithTheImage) {
    SceneObject* icon = world.Make("Icon");
    auto* image = icon->AddComponent<ui::Image>();
    image->color = Color(1, 0, 0, 1);
    int done = 0;
    DoFade(image, 0.0f, 0.5f).SetEase(Ease::Linear).OnComplete([&] { ++done; });
    Step(2);
    EXPECT_EQ(image->color, Color(1, 0, 0, 0.5f));
    EXPECT_TRUE(IsTweening(icon));
    Destroy(icon);
    Step(4);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(ActiveTweenCount(), 0);
    EXPECT_FALSE(DoFillAmount(nullptr, 1, 1).IsActive());
    EXPECT_TRUE(
        world.log().Contains(LogLevel::Warning, "Tween: DoFillAmount on a missing UI element; nothing will change"));
}
