// The slide choreographies and the fader: input is off while any of them runs and always comes back.
#include <gtest/gtest.h>

#include "engine/device/Screen.h"
#include "engine/tween/Tween.h"
#include "game/menu/LevelUI.h"
#include "game/menu/MenuUI.h"
#include "game/menu/ModeUI.h"
#include "game/menu/PanelFader.h"
#include "game/menu/UIButtonEffectManager.h"
#include "game/services/AdsWrapper.h"
#include "tests/game/menu/MenuFixture.h"

namespace {
using engine::SceneObject;
using engine::Vector2;

// Provides the three sliding panels and a menu manager whose input switch can be watched. The
// builders wire a panel while it is inactive, because its opening starts when it is enabled and
// needs its references by then. A panel left inactive can serve as the target of a closing, whose
// activation then starts the opening.
class MenuPanelsTest : public menu_test::MenuTest {
protected:
    MenuPanelsTest() { MakeMenuManager(); }

    // Pass false to get a panel that has not opened yet, for use as a hand-over target. Button i
    // has its home at (10i, 5i), so the privacy button, at index 1, belongs at (10, 5).
    MenuUI* MakeMainMenu(bool active = true) {
        SceneObject* panel = Make("MainMenu", Canvas()->transform());
        panel->SetActive(false);
        panel->AddComponent<engine::ui::RectTransform>();
        auto* ui = panel->AddComponent<MenuUI>();
        ui->menu = panel;
        // The array holds the addresses of the component's own fields, so the loop fills the
        // fields themselves and not copies.
        engine::Ref<engine::ui::RectTransform>* slots[] = {&ui->playBtn,   &ui->privacyBtn, &ui->rateusBtn,
                                                           &ui->gamesBtn,  &ui->settingBtn, &ui->shopBtn,
                                                           &ui->rewardBtn, &ui->adBtn};
        int i = 0;
        for (auto* slot : slots) {
            *slot = RectAt("Button" + std::to_string(i), panel->transform(), {10.0f * i, 5.0f * i});
            ++i;
        }
        if (active) panel->SetActive(true);
        return ui;
    }
    // Returned inactive: the caller activates it, or a closing panel does so as its target.
    ModeUI* MakeModePanel() {
        SceneObject* panel = Make("Modes", Canvas()->transform());
        panel->SetActive(false);
        panel->AddComponent<engine::ui::RectTransform>();
        auto* ui = panel->AddComponent<ModeUI>();
        ui->mode = panel;
        ui->openWorldMode = RectAt("OpenWorld", panel->transform(), {-300, 0});
        ui->drivingChallenge = RectAt("Driving", panel->transform(), {0, 0});
        ui->gangsterChallenge = RectAt("Gangster", panel->transform(), {300, 0});
        return ui;
    }
    LevelUI* MakeLevelPanel() {
        SceneObject* panel = Make("Levels", Canvas()->transform());
        panel->SetActive(false);
        panel->AddComponent<engine::ui::RectTransform>();
        auto* ui = panel->AddComponent<LevelUI>();
        ui->level = panel;
        engine::Ref<engine::Transform>* slots[] = {&ui->level1, &ui->level2, &ui->level3, &ui->level4, &ui->level5};
        int i = 0;
        for (auto* slot : slots) {
            // Counted up before use, so the names and positions start at 1: level1 lies at x = 100
            // and level5 at x = 500.
            ++i;
            *slot = RectAt("Level" + std::to_string(i), panel->transform(), {100.0f * i, 0})->transform();
        }
        return ui;
    }
};

TEST_F(MenuPanelsTest, OpeningTwiceOnFirstShowKeepsOneSetOfSlidesAndGivesInputBackOnce) {
    int completions = 0;
    auto token = MenuUI::OnAllTweensComplete.AddListener([&] { ++completions; });
    // Tweens that already exist are subtracted later. One set is eight slides plus the fill, which
    // makes 9; if the first opening's slides were still alive, the difference would be at least
    // 16.
    const int before = engine::tween::ActiveTweenCount();
    MenuUI* menu = MakeMainMenu();  // enable opens it once
    Step();                         // and the first frame opens it again
    EXPECT_EQ(menu->slides.tweeners.size(), 8u);
    // The first opening's slides were killed: only the second set (and the fill) lives on.
    EXPECT_LE(engine::tween::ActiveTweenCount() - before, 9);
    // Input is switched off by hand, so that finding it on later proves that the end of the
    // opening gave it back.
    MenuInput::Set(false);
    StepSeconds(0.5f);
    EXPECT_FALSE(InputOn()) << "slides still running";
    StepSeconds(0.6f);
    EXPECT_TRUE(InputOn());
    EXPECT_EQ(completions, 1);
    // One more second gives a leftover slide from the first opening time to finish; the count has
    // to stay at 1.
    StepSeconds(1);
    EXPECT_EQ(completions, 1);
    // The event is static and the listener refers to a local variable, so it has to be removed
    // before the test returns.
    MenuUI::OnAllTweensComplete.RemoveListener(token);
}

TEST_F(MenuPanelsTest, ButtonsSlideInFromTheirOffsetsAndSettleAtHome) {
    MenuUI* menu = MakeMainMenu();
    Step();
    // The slide offsets are fractions of the screen width. The first check comes after a frame in
    // which the slide may already have moved, so it allows a fifth of the offset as tolerance.
    const float w = static_cast<float>(engine::Screen::width());
    // The privacy button (no delay) starts 0.3 W to the left of home.
    EXPECT_NEAR(menu->privacyBtn->anchoredPosition().x, menu->privacyBtnStart.x - 0.3f * w, 0.3f * w * 0.2f);
    StepSeconds(1.2f);
    EXPECT_NEAR(menu->privacyBtn->anchoredPosition().x, menu->privacyBtnStart.x, 0.01f);
    EXPECT_NEAR(menu->playBtn->anchoredPosition().y, menu->playBtnStart.y, 0.01f);
}

// The target must stay hidden while slides are still rewinding: at 0.75 s it is inactive and the
// event has not fired, and by 1.25 s the panels have changed places and the event has fired once.
// Input then stays off, because the mode panel's own opening is responsible for giving it back.
TEST_F(MenuPanelsTest, ClosingTheMainMenuShowsTheTargetOnlyAfterTheLastSlideRewinds) {
    MenuUI* menu = MakeMainMenu();
    ModeUI* modes = MakeModePanel();
    StepSeconds(1.2f);
    // Without this, the check that closing switches input off could pass merely because input had
    // not yet come on.
    ASSERT_TRUE(InputOn());
    int rewound = 0;
    auto token = MenuUI::OnAllReverseTweensComplete.AddListener([&] { ++rewound; });
    menu->CloseMenu(modes->gameObject());
    EXPECT_FALSE(InputOn());
    StepSeconds(0.75f);  // seven of the eight pops are out, 0.1 s apart; the slides take 0.5 s back
    EXPECT_FALSE(modes->gameObject()->activeSelf());
    EXPECT_EQ(rewound, 0);
    StepSeconds(0.5f);
    EXPECT_TRUE(modes->gameObject()->activeSelf());
    EXPECT_FALSE(menu->gameObject()->activeSelf());
    EXPECT_EQ(rewound, 1);
    EXPECT_FALSE(InputOn()) << "the mode panel's opening gives it back";
    StepSeconds(1.0f);
    EXPECT_TRUE(InputOn());
    MenuUI::OnAllReverseTweensComplete.RemoveListener(token);
}

// Five level buttons have to yield ten slides, and level3 is checked on both axes after the
// opening. For the closing, nine gaps of 0.1 s and a rewind of 0.5 s make 1.4 s, so the target is
// still hidden at 1.2 s and visible at 1.5 s.
TEST_F(MenuPanelsTest, LevelPanelBuildsTenSlidesAndClosesThemInReverseOrder) {
    LevelUI* levels = MakeLevelPanel();
    levels->gameObject()->SetActive(true);
    Step();
    ASSERT_EQ(levels->slides.tweeners.size(), 10u);
    MenuInput::Set(false);
    StepSeconds(1.0f);
    EXPECT_TRUE(InputOn());
    EXPECT_NEAR(levels->level3->localPosition().x, levels->level3Start.x, 0.01f);
    EXPECT_NEAR(levels->level3->localPosition().y, levels->level3Start.y, 0.01f);
    // A bare object with no panel component, so nothing on the target could switch input back on
    // after the closing.
    SceneObject* next = Make("Next", Canvas()->transform());
    next->SetActive(false);
    levels->ClosePanel(next);
    EXPECT_FALSE(InputOn());
    StepSeconds(1.2f);  // nine pops 0.1 s apart, the last one rewinds 0.5 s later
    EXPECT_FALSE(next->activeSelf());
    StepSeconds(0.3f);
    EXPECT_TRUE(next->activeSelf());
    EXPECT_FALSE(levels->gameObject()->activeSelf());
    // The target has no opening of its own: input comes back with it rather than never.
    EXPECT_TRUE(InputOn());
}

struct CloseCase {
    const char* name;
    int panel;  // 0 main menu, 1 modes, 2 levels
};

class EveryChoreographyTest : public MenuPanelsTest, public ::testing::WithParamInterface<CloseCase> {};

// Runs the same rule over the three panels: closing one and opening the next must look like a
// single stretch without input, even though two components share the work.
TEST_P(EveryChoreographyTest, InputIsOffDuringTheExitAndBackOnAfterTheNextOpening) {
    // The main menu opens here in its own case alone. In the others it stays inactive, so that its
    // opening cannot give input back during the exit under test.
    MenuUI* menu = MakeMainMenu(GetParam().panel == 0);
    ModeUI* modes = MakeModePanel();
    LevelUI* levels = MakeLevelPanel();
    if (GetParam().panel == 1) modes->gameObject()->SetActive(true);
    if (GetParam().panel == 2) levels->gameObject()->SetActive(true);
    StepSeconds(1.2f);
    ASSERT_TRUE(InputOn());
    // Each hands over to the next panel of the chain; the level panel hands back to the main menu.
    if (GetParam().panel == 0) menu->CloseMenu(modes->gameObject());
    if (GetParam().panel == 1) modes->CloseMode(levels->gameObject());
    if (GetParam().panel == 2) levels->ClosePanel(menu->gameObject());
    // Input is sampled on each frame, because a short flicker between the exit and the next
    // opening would be missed by a check at the end.
    bool sawOn = false;
    for (int f = 0; f < 60; ++f) {  // the first second: the exit and the start of the next opening
        Step();
        sawOn = sawOn || InputOn();
    }
    EXPECT_FALSE(sawOn);
    // Together with the first second this leaves three seconds for the exit and the opening, so
    // input that is still off here would be stuck.
    StepSeconds(2.0f);
    EXPECT_TRUE(InputOn());
}

INSTANTIATE_TEST_SUITE_P(Panels, EveryChoreographyTest,
                         ::testing::Values(CloseCase{"MainMenu", 0}, CloseCase{"Modes", 1}, CloseCase{"Levels", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuPanelsTest, FadeInBlocksInputUntilTheFadeEnds) {
    SceneObject* panel = Make("Settings", Canvas()->transform());
    panel->SetActive(false);
    auto* group = panel->AddComponent<engine::ui::CanvasGroup>();
    auto* fader = panel->AddComponent<PanelFader>();
    fader->settingsPanel = panel;
    fader->_canvasGroup = group;
    // Activation alone starts the fade: alpha is 0 and input is off before a frame has run. The
    // fade is still going at 0.3 s and has ended by 0.6 s.
    panel->SetActive(true);
    EXPECT_FALSE(InputOn());
    EXPECT_FLOAT_EQ(group->alpha, 0);
    StepSeconds(0.3f);
    EXPECT_FALSE(InputOn());
    StepSeconds(0.3f);
    EXPECT_TRUE(InputOn());
    EXPECT_NEAR(group->alpha, 1, 1e-4f);
}

// The fader refers to a separate, hidden object, so a fader that went on without its group would
// show itself by activating that object. Input has to stay on as well, since no fade would run to
// give it back.
TEST_F(MenuPanelsTest, AFaderWithoutCanvasGroupDoesNothing) {
    SceneObject* panel = Make("Settings", Canvas()->transform());
    panel->SetActive(false);
    SceneObject* other = Make("Other");
    auto* fader = panel->AddComponent<PanelFader>();
    fader->settingsPanel = other;
    other->SetActive(false);
    panel->SetActive(true);
    EXPECT_TRUE(InputOn());
    EXPECT_FALSE(other->activeSelf());
}

}  // namespace

namespace {

// The panel is opened in SetUpPanels rather than in a constructor, because the ASSERT macros
// return from the enclosing function and cannot be used in a constructor.
class FadeOutTest : public MenuPanelsTest {
protected:
    // A settings panel over the main menu, with the advertisement facade of a phone without network.
    void SetUpPanels() {
        engine::Device::SetInternetReachability(engine::NetworkReachability::NotReachable);
        ads = Make("AdsWrapper")->AddComponent<Tovrin::Advertisement::AdsWrapper>();
        panel = Make("Settings", Canvas()->transform());
        panel->SetActive(false);
        group = panel->AddComponent<engine::ui::CanvasGroup>();
        fader = panel->AddComponent<PanelFader>();
        fader->settingsPanel = panel;
        fader->_canvasGroup = group;
        panel->SetActive(true);
        // Lets the fade-in finish, so that a later change of input comes from the fade-out.
        StepSeconds(0.6f);
        // A failure here leaves this function alone; the calling test still goes on to its next
        // line.
        ASSERT_TRUE(InputOn());
    }
    Tovrin::Advertisement::AdsWrapper* ads = nullptr;
    SceneObject* panel = nullptr;
    engine::ui::CanvasGroup* group = nullptr;
    PanelFader* fader = nullptr;
};

// The faded-out event is expected within the FadeOut call, before a frame has run, while the
// panels change places by the end of the fade. The event therefore does not mean that the target
// is already visible.
TEST_F(FadeOutTest, OfflineTheFadeStillClosesThePanelAndInputComesBackWithTheTarget) {
    SetUpPanels();
    SceneObject* plain = Make("Plain", Canvas()->transform());
    plain->SetActive(false);
    int faded = 0;
    fader->OnFadedOutEvent.AddListener([&] { ++faded; });
    fader->FadeOut(plain);
    EXPECT_EQ(faded, 1);
    EXPECT_FALSE(InputOn()) << "the no-internet step switches input off";
    StepSeconds(0.6f);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_TRUE(plain->activeSelf());
    EXPECT_TRUE(InputOn()) << "a target without an opening of its own must not leave the menu locked";
}

TEST_F(FadeOutTest, ATargetWithItsOwnOpeningGivesInputBackWhenThatOpeningEnds) {
    SetUpPanels();
    // Built inactive, so its opening starts when the fader activates it. Input is still off when
    // the menu appears at 0.6 s and is back after another 1.2 s.
    MenuUI* menu = MakeMainMenu(false);
    fader->FadeOut(menu->gameObject());
    StepSeconds(0.6f);
    EXPECT_TRUE(menu->gameObject()->activeSelf());
    EXPECT_FALSE(InputOn());
    StepSeconds(1.2f);
    EXPECT_TRUE(InputOn());
}

TEST_F(FadeOutTest, WithoutTheFacadeThePanelStaysOpen) {
    SetUpPanels();
    // Both steps are needed: the object is destroyed and given a frame to go, and then the static
    // state of the facade is reset, so that FadeOut starts without one.
    engine::Destroy(ads->gameObject());
    Step();
    Tovrin::Advertisement::AdsWrapper::ResetForTests();
    fader->FadeOut(nullptr);
    StepSeconds(0.6f);
    // The fade has had its usual 0.6 s, so a panel that is still active shows that closing depends
    // on the facade.
    EXPECT_TRUE(panel->activeSelf());
}

}  // namespace

namespace {

// The handlers are called directly, so no pointer has to be simulated. Pressing grows the button
// from 1 to 1.1 within 0.15 s, and releasing brings both axes back to 1 in the same time.
TEST_F(MenuPanelsTest, APressedButtonPulsesUpAndBack) {
    engine::ui::Button* b = ButtonOn("Play", Canvas()->transform());
    auto* effect = b->gameObject()->AddComponent<UIButtonEffectManager>();
    engine::ui::PointerEventData data;
    data.pointerPress = b->gameObject();
    effect->OnPointerDown(data);
    StepSeconds(0.15f);
    EXPECT_NEAR(b->transform()->localScale().x, 1.1f, 1e-4f);
    effect->OnPointerUp(data);
    StepSeconds(0.15f);
    EXPECT_NEAR(b->transform()->localScale().x, 1.0f, 1e-4f);
    EXPECT_NEAR(b->transform()->localScale().y, 1.0f, 1e-4f);
}

}  // namespace
