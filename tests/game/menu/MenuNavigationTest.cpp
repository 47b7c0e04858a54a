// Screens, menu buttons, the menu manager's switches and addresses.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/device/Device.h"
#include "game/menu/MenuButtonController.h"
#include "game/menu/MenuScreenSwitcher.h"
#include "tests/game/menu/MenuFixture.h"

namespace {
using engine::SceneObject;

// Builds a screen manager with one root per screen type and counts the visible roots. Counting
// catches both faults a switch can have, two screens at once or none at all, which looking at the
// target root alone would miss.
class MenuScreensTest : public menu_test::MenuTest {
protected:
    // One root per screen type, in enum order, under a manager made before them.
    void MakeScreens(int count = 9) {
        SceneObject* managerObj = Make("Screens");
        // The manager is activated after its list is complete, so its startup sees the whole set
        // of screens and can hide all but the main menu.
        managerObj->SetActive(false);
        screens = managerObj->AddComponent<MenuScreenManager>();
        for (int i = 0; i < count; ++i) {
            SceneObject* root = Make("Screen" + std::to_string(i));
            auto* c = root->AddComponent<MenuScreenController>();
            // The loop index is both the screen type and the position in roots. The tests rely on
            // this: roots[1] is Settings, roots[4] is ModeSelection and roots[7] is QuitGame. A
            // new value in the middle of the enum would shift them.
            c->screenType = static_cast<ScreenType>(i);
            screens->canvasControllerList.push_back(c);
            roots.push_back(root);
        }
        managerObj->SetActive(true);
    }
    int Visible() const {
        int n = 0;
        for (auto* r : roots) n += r->activeSelf() ? 1 : 0;
        return n;
    }
    MenuScreenManager* screens = nullptr;
    std::vector<SceneObject*> roots;
};

TEST_F(MenuScreensTest, OnlyTheMainMenuIsVisibleAfterCreationAndEverySwitchShowsExactlyOneScreen) {
    MakeScreens();
    EXPECT_EQ(Visible(), 1);
    EXPECT_TRUE(roots[0]->activeSelf());
    for (int i : {4, 5, 1, 2, 0, 7}) {
        screens->SwitchCanvas(static_cast<ScreenType>(i));
        EXPECT_EQ(Visible(), 1) << "after switching to " << i;
        EXPECT_TRUE(roots[i]->activeSelf());
    }
}

// The old screen is hidden before the lookup of the new one fails, which is why the count drops to
// 0. The second switch shows that the manager recovers from having no current screen.
TEST_F(MenuScreensTest, AMissingScreenWarnsAndLeavesNoneVisible) {
    MakeScreens(3);  // MainMenu, Settings, VehicleSelection only
    screens->SwitchCanvas(ScreenType::LevelSelection);
    EXPECT_EQ(Visible(), 0);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "The desired canvas was not found!"));
    screens->SwitchCanvas(ScreenType::Settings);
    EXPECT_EQ(Visible(), 1);
}

// The root is activated without SwitchCanvas, so the manager has to notice it and take it as the
// current screen. Otherwise the main menu would stay visible beside it, and the later switch to
// Settings would not know that roots[4] has to be hidden.
TEST_F(MenuScreensTest, ARootShownByAPanelHandOverHidesTheScreenBeforeIt) {
    MakeScreens();
    roots[4]->SetActive(true);  // a closing choreography activating its target directly
    EXPECT_EQ(Visible(), 1);
    EXPECT_TRUE(roots[4]->activeSelf());
    screens->SwitchCanvas(ScreenType::Settings);
    EXPECT_EQ(Visible(), 1);
    EXPECT_FALSE(roots[4]->activeSelf());
}

TEST_F(MenuScreensTest, TheScreenSwitcherSwitchesAtOnce) {
    MakeScreens();
    SceneObject* b = Make("Switcher");
    b->AddComponent<engine::ui::Button>();
    auto* sw = b->AddComponent<MenuScreenSwitcher>();
    sw->desiredScreenType = ScreenType::ModeSelection;
    // Gives the new components their first frame before the click. No frame follows the click, so
    // the switch has to happen inside OnButtonClicked.
    Step();
    sw->OnButtonClicked();
    EXPECT_TRUE(roots[4]->activeSelf());
    EXPECT_EQ(Visible(), 1);
}

struct ButtonCase {
    const char* name;
    bool online;
    bool showAdsLoading;
};

class MenuButtonTest : public MenuScreensTest, public ::testing::WithParamInterface<ButtonCase> {};

// The pause needs both a network and showAdsLoading; in the other two cases the screen changes
// within the click itself. During the pause the old screen stays visible, so the count at the end
// is 1 on either path.
TEST_P(MenuButtonTest, SwitchesWithOrWithoutTheAdLoadingPause) {
    const ButtonCase c = GetParam();
    engine::Device::SetInternetReachability(c.online ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                                                     : engine::NetworkReachability::NotReachable);
    MenuManager* manager = MakeMenuManager();
    SceneObject* adsScreen = Make("AdsLoading");
    // Assigned after the manager was activated but before its first frame, which is still in time
    // for that frame to hide it.
    manager->adsLoadingScreen = adsScreen;
    MakeScreens();
    Step();  // the manager's first frame hides the ad-loading screen
    EXPECT_FALSE(adsScreen->activeSelf());
    SceneObject* b = Make("Button");
    b->AddComponent<engine::ui::Button>();
    auto* ctl = b->AddComponent<MenuButtonController>();
    ctl->_buttonParam.screen = ScreenType::Settings;
    ctl->_buttonParam.showAdsLoading = c.showAdsLoading;
    Step();
    ctl->OnButtonClicked();
    const bool paused = c.online && c.showAdsLoading;
    EXPECT_EQ(adsScreen->activeSelf(), paused);
    // The pause stops game time, so its own 1.5 s have to be counted in unscaled time; a wait on
    // scaled time would not end.
    EXPECT_EQ(engine::Time::timeScale(), paused ? 0.0f : 1.0f);
    EXPECT_EQ(roots[1]->activeSelf(), !paused);
    if (paused) {
        // The two waits bracket the end of the pause: 1.3 s is still short of 1.5 s, and 1.3 + 0.3
        // = 1.6 s is past it.
        StepSeconds(1.3f);
        EXPECT_FALSE(roots[1]->activeSelf()) << "the pause lasts 1.5 s of real time";
        StepSeconds(0.3f);
        EXPECT_TRUE(roots[1]->activeSelf());
        EXPECT_FALSE(adsScreen->activeSelf());
        EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    }
    EXPECT_EQ(Visible(), 1);
}

INSTANTIATE_TEST_SUITE_P(Buttons, MenuButtonTest,
                         ::testing::Values(ButtonCase{"OfflineWithAdsLoading", false, true},
                                           ButtonCase{"OnlineWithAdsLoading", true, true},
                                           ButtonCase{"OnlinePlain", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuScreensTest, QuitYesStartsItsTransitionAndQuits) {
    MakeMenuManager();
    MakeScreens();
    SceneObject* b = Make("Yes");
    b->AddComponent<engine::ui::Button>();
    auto* ctl = b->AddComponent<MenuButtonController>();
    ctl->buttonType = ButtonType::Quit_Game_Yes;
    ctl->_buttonParam.screen = ScreenType::QuitGame;
    Step();
    // Both the quit request and the screen switch are expected straight from this call, with no
    // frame in between.
    ctl->OnButtonClicked();
    EXPECT_TRUE(engine().QuitRequested());
    EXPECT_TRUE(roots[7]->activeSelf());
}

// keptOtherKey tells whether a key unrelated to coins survives, which separates a full wipe from a
// reset of the coin total.
struct SwitchCase {
    const char* name;
    bool development;
    bool addCoins;
    bool clearData;
    int expectedCoins;
    bool keptOtherKey;
};

class MenuManagerSwitchTest : public menu_test::MenuTest, public ::testing::WithParamInterface<SwitchCase> {};

// The coins start at 120. Outside development the total and the other key stay as they are and a
// warning is logged. In development adding sets the total to 9999, not 120 + 9999. With both
// switches on, the total is 9999 and the other key is gone, so the wipe has to come before the
// coins are added.
TEST_P(MenuManagerSwitchTest, CheatAndWipeSwitchesActOnlyInADevelopmentRun) {
    const SwitchCase c = GetParam();
    // Replaces the mode set by the fixture, and has to come before the manager starts, because
    // that is when the switches are read.
    RunMode::Set(c.development, true);
    engine::Prefs::SetInt(setup().totalCoinsPref, 120);
    engine::Prefs::SetInt("Profile_Setup", 1);
    SceneObject* o = Make("Menu");
    // The switches are set while the object is inactive. No frame is stepped later, so they take
    // effect during SetActive(true).
    o->SetActive(false);
    auto* m = o->AddComponent<MenuManager>();
    m->addCoins = c.addCoins;
    m->clearData = c.clearData;
    o->SetActive(true);
    EXPECT_EQ(engine::Prefs::GetInt(setup().totalCoinsPref), c.expectedCoins);
    EXPECT_EQ(engine::Prefs::HasKey("Profile_Setup"), c.keptOtherKey);
    EXPECT_EQ(
        log().Contains(engine::LogLevel::Warning, "MenuManager: development switches ignored outside a --debug run"),
        !c.development);
}

INSTANTIATE_TEST_SUITE_P(Switches, MenuManagerSwitchTest,
                         ::testing::Values(SwitchCase{"ShippedRunIgnoresBoth", false, true, true, 120, true},
                                           SwitchCase{"DevelopmentAddsCoins", true, true, false, 9999, true},
                                           SwitchCase{"DevelopmentClearsThenAdds", true, true, true, 9999, false},
                                           SwitchCase{"DevelopmentClearsOnly", true, false, true, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The event is raised with default contents, so the label has to take its number from the stored
// total. That is why the preference is written before the event is raised.
TEST_F(MenuScreensTest, CoinsLabelFollowsEveryCharge) {
    MenuManager* m = MakeMenuManager();
    SceneObject* label = Make("Coins");
    m->coinsText = label->AddComponent<engine::ui::Text>();
    engine::Prefs::SetInt(setup().totalCoinsPref, 4321);
    Tovrin::Events::EventBus<OnCoinsCharged>::Raise({});
    EXPECT_EQ(m->coinsText->text, "4321");
}

struct UrlCase {
    const char* url;
    bool opened;
};

class OpenUrlTest : public menu_test::MenuTest, public ::testing::WithParamInterface<UrlCase> {};

// The opener is observed through its log line, which holds the address. An https address has to
// produce that line, while http, javascript and file addresses must not; on failure the whole log
// is printed.
TEST_P(OpenUrlTest, OnlySecureAddressesReachTheOpener) {
    MenuManager* m = MakeMenuManager();
    m->OpenURL(GetParam().url);
    EXPECT_EQ(log().Contains(engine::LogLevel::Info, std::string("Open URL: ") + GetParam().url), GetParam().opened)
        << ::testing::PrintToString(log().Lines());
}

// No name function is given, so the cases are numbered. The addresses themselves could not serve
// as names, since a test name takes only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Addresses, OpenUrlTest,
                         ::testing::Values(UrlCase{"https://citydrive.example/store", true},
                                           UrlCase{"http://citydrive.example/store", false},
                                           UrlCase{"javascript:alert(1)", false}, UrlCase{"file:///etc/passwd", false},
                                           UrlCase{"", false}));

TEST_F(MenuScreensTest, AnEmptyAddressIsAConfigurationError) {
    MenuManager* m = MakeMenuManager();
    m->OpenURL("");
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "MenuManager: no address configured for this button"));
}

}  // namespace

namespace {

// Follows one click through its whole sequence: CloseMenu is requested, a wait follows, OpenMenu
// starts together with the ad pause, and the screen changes when the pause ends.
TEST_F(MenuScreensTest, WithATransitionControllerTheOpenAnimationStartsBeforeTheAdPauseEnds) {
    engine::Device::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    auto controller = std::make_shared<engine::AnimatorController>();
    auto& layer = controller->AddLayer();
    // The three lengths differ so that the wait can be told apart. Idle gives 0.5 s and CloseMenu
    // 0.8 s, so OpenMenu being current after about 0.55 s proves that the length of Idle was used.
    layer.AddState("Idle", 0.5f, true);
    layer.AddState("CloseMenu", 0.8f);
    layer.AddState("OpenMenu", 0.6f);
    SceneObject* animated = Make("Transition");
    auto* animator = animated->AddComponent<engine::Animator>();
    animator->SetRuntimeAnimatorController(controller);
    MenuManager* manager = MakeMenuManager();
    manager->transitionAnimator = animator;
    manager->adsLoadingScreen = Make("AdsLoading");
    MakeScreens();
    SceneObject* b = Make("Button");
    b->AddComponent<engine::ui::Button>();
    auto* ctl = b->AddComponent<MenuButtonController>();
    // The two state names have to match the states added to the layer above, because the animator
    // is asked for them by name.
    ctl->_buttonParam = {ScreenType::Settings, "CloseMenu", "OpenMenu", true, false};
    Step(2);
    ctl->OnButtonClicked();
    Step();
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("CloseMenu"));
    // The wait is the length reported right after the request: the state that was still playing.
    StepSeconds(0.55f);
    EXPECT_TRUE(manager->adsLoadingScreen->activeSelf());
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("OpenMenu"));
    EXPECT_FALSE(roots[1]->activeSelf()) << "the screen switches when the pause ends";
    // The pause of 1.5 s had already begun at the previous check, so 1.6 s more is certain to pass
    // its end.
    StepSeconds(1.6f);
    EXPECT_TRUE(roots[1]->activeSelf());
    EXPECT_FALSE(manager->adsLoadingScreen->activeSelf());
    EXPECT_EQ(ctl->_currentState, "OpenMenu");
}

}  // namespace
