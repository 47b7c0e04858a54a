// The in-game HUD keeps clear of the advertisement banners shown during play and stays on screen,
// at a laptop's, a monitor's and a wide phone's resolution.
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/device/Screen.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "packages/ads/AdManager.h"
#include "tests/game/gameplay/RealSceneFixture.h"

namespace gameplay_test {
namespace {

// The comparisons are strict, so rectangles that merely share an edge do not overlap: with a
// ending at x = 10 and b starting at x = 10, 10 < 10 is false.
bool Overlap(engine::Rect a, engine::Rect b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Climbs the parents and puts each name in front, so a failure message reads from the root down. t
// must not be null.
std::string PathOf(engine::Transform* t) {
    std::string path = t->gameObject()->name();
    for (engine::Transform* p = t->parent(); p; p = p->parent()) path = p->gameObject()->name() + "/" + path;
    return path;
}

class HudPlacementTest : public RealSceneTest {};

TEST_F(HudPlacementTest, NothingOfTheHudSitsUnderTheBannersOrOffScreen) {
    Play(0, 0);
    Step();  // the objective text opens
    Click("DialogueCanvas/ObjectiveContainer/OKButton");
    ads::AdManager* ads = ads::AdManager::Existing();
    ASSERT_NE(ads, nullptr);
    ASSERT_TRUE(ads->IsBannerShown(1) && ads->IsBannerShown(2)) << "play shows the top corner banners";
    engine::SceneObject* hud = engine::FindObjectByPath("GameplayHUD/InGameScreen", true);
    ASSERT_NE(hud, nullptr);
    ASSERT_TRUE(hud->activeInHierarchy());
    const int sizes[][2] = {{1280, 720}, {1920, 1080}, {2400, 1080}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        engine::Screen::SetResolution(size[0], size[1], false);
        // A frame runs at the new size before the rectangles are read, so the measurements belong
        // to this resolution.
        Step();
        ASSERT_TRUE(hud->activeInHierarchy());
        std::vector<engine::Rect> banners;
        for (engine::ui::Graphic* g : ads->gameObject()->GetComponentsInChildren<engine::ui::Graphic>())
            if (g->gameObject()->name().rfind("Banner ", 0) == 0)
                banners.push_back(g->gameObject()->GetComponent<engine::ui::RectTransform>()->ScreenRect());
        // With no banners found, the overlap loop below would have nothing to compare and would
        // pass. y grows upwards, so a banner at the top ends at the screen's height.
        ASSERT_EQ(banners.size(), 2u);
        // The banners hug the top corners at every size: the test measures the real layout.
        for (const engine::Rect& b : banners) EXPECT_NEAR(b.y + b.height, static_cast<float>(size[1]), 1.0f);
        int checked = 0;
        for (engine::ui::Graphic* g : hud->GetComponentsInChildren<engine::ui::Graphic>()) {
            // Disabled and all but transparent graphics cover nothing the player can see, so their
            // place does not matter.
            if (!g->isActiveAndEnabled() || g->color.a <= 0.01f) continue;
            const engine::Rect r = g->gameObject()->GetComponent<engine::ui::RectTransform>()->ScreenRect();
            ++checked;
            for (const engine::Rect& b : banners)
                EXPECT_FALSE(Overlap(r, b)) << PathOf(g->transform()) << " under a banner";
            // Half a pixel of slack absorbs rounding in the layout: at 1280 wide, a right edge of
            // 1280.4 passes and 1280.6 fails.
            EXPECT_GE(r.x, -0.5f) << PathOf(g->transform());
            EXPECT_GE(r.y, -0.5f) << PathOf(g->transform());
            EXPECT_LE(r.x + r.width, static_cast<float>(size[0]) + 0.5f) << PathOf(g->transform());
            EXPECT_LE(r.y + r.height, static_cast<float>(size[1]) + 0.5f) << PathOf(g->transform());
        }
        // Guards against an empty pass: at least six visible graphics must have been measured at
        // this size.
        EXPECT_GT(checked, 5) << "the HUD's pieces were looked at";
    }
    // The resolution is static state, so it is put back for tests that run later in the same
    // process.
    engine::Screen::SetResolution(1280, 720, false);
}

}  // namespace
}  // namespace gameplay_test
