/*
 * Builds the whole menu scene: helper functions make one screen each and return the pieces that
 * need wiring, and BuildMenuScene calls them in order and connects the buttons. A screen is a root
 * from ScreenRoot whose MenuScreenController carries its ScreenType, and BuildMenuScene lists the
 * roots in MenuScreenManager. The main, mode and level screens move on by passing the next root to
 * CloseMenu, CloseMode or ClosePanel, while other buttons carry a MenuButtonController naming an
 * action and a target screen. Managers are made first and filled in as the screens appear.
 */
#include <string>

#include "content/Content.h"
#include "content/menu/MenuParts.h"
#include "content/scenes/Scenes.h"
#include "content/services/ServicesScreens.h"
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollRect.h"
#include "game/core/GameDataAssets.h"
#include "game/flow/Loading.h"
#include "game/flow/SoundManager.h"
#include "game/menu/AttentionPulse.h"
#include "game/menu/LevelSelect.h"
#include "game/menu/LevelUI.h"
#include "game/menu/MenuBackgroundMusic.h"
#include "game/menu/MenuButtonController.h"
#include "game/menu/MenuInput.h"
#include "game/menu/MenuManager.h"
#include "game/menu/MenuScreenManager.h"
#include "game/menu/MenuUI.h"
#include "game/menu/ModeSelect.h"
#include "game/menu/ModeUI.h"
#include "game/menu/PanelFader.h"
#include "game/menu/PlaySelectionCheck.h"
#include "game/menu/PlayerProfile.h"
#include "game/menu/RunMode.h"
#include "game/menu/SelectionSummary.h"
#include "game/menu/UIButtonEffectManager.h"
#include "game/menu/VehicleSelection.h"

namespace content {
using engine::Color;
using engine::SceneObject;
using engine::Transform;
using engine::Vector2;
using ui::Place;
namespace pal = menu::palette;

namespace menu {

// A null button is skipped, so a GetComponent result can be passed straight in. The handler is
// added to those already on the button and replaces none, so wiring the same button twice runs
// both.
void OnClick(engine::ui::Button* button, std::function<void()> fn) {
    if (button) button->onClick.AddListener(std::move(fn));
}

// The type travels as an int so that MenuParts.h need not include the enum. It is cast back
// unchecked, so pass a real ScreenType value, as in static_cast<int>(ScreenType::Loading).
SceneObject* ScreenRoot(const std::string& name, Transform* canvas, int screenType) {
    SceneObject* root = ui::Panel(name, canvas, Place::Fill());
    root->AddComponent<MenuScreenController>()->screenType = static_cast<ScreenType>(screenType);
    return root;
}

// The returned back button has no action yet; each caller attaches its own.
engine::ui::Button* Header(Transform* screen, const std::string& title) {
    // The anchors stretch the bar across the top edge, so the width of 0 means nothing is added to
    // the full width. The bar is 84 high and the back button starts at 96, which leaves 12 units
    // between them. That button is a child of the screen, not of the bar.
    SceneObject* bar = ui::Panel("Header", screen, {{0, 1}, {1, 1}, {0, 0}, {0, 84}, {0.5f, 1}}, pal::kCard);
    ui::Label("Title", bar->transform(), Place::Fill(), title, 38, pal::kText);
    // Below the top-left banner.
    auto* back = ui::Button("Back", screen, {{0, 1}, {0, 1}, {24, -96}, {150, 56}, {0, 1}}, "< Back", pal::kMuted, 26);
    return back;
}

}  // namespace menu

namespace {
using menu::OnClick;

// A loading screen with real asynchronous progress into `sceneIndex`; shown when its root opens.
void FillLoadingScreen(SceneObject* screen, int sceneIndex, const std::string& heading) {
    // Fully opaque and made first, so the showroom does not show through and the later pieces lie
    // over it.
    ui::Panel("Backdrop", screen->transform(), Place::Fill(), Color(0.05f, 0.06f, 0.1f, 1));
    ui::Label("Heading", screen->transform(), Place::At({0.5f, 0.62f}, {0, 0}, {900, 80}), heading, 48);
    auto* bar = ui::ProgressBar("ProgressBar", screen->transform(), Place::At({0.5f, 0.42f}, {0, 0}, {760, 24}));
    // Shares the bar's anchor and sits 44 units higher, so the number stays just above the bar at
    // any screen height.
    auto* percent = ui::Label("Percent", screen->transform(), Place::At({0.5f, 0.42f}, {0, 44}, {200, 40}), "0%", 26);
    auto* status =
        ui::Label("Status", screen->transform(), Place::At({0.5f, 0.3f}, {0, 0}, {700, 36}), "", 22, pal::kDimText);
    auto* tips =
        ui::Label("Tip", screen->transform(), Place::At({0.5f, 0.16f}, {0, 0}, {1000, 40}), "", 22, pal::kDimText);
    // Added ahead of Loading on the same object. Keep this order, because the player's choice is
    // to be checked before loading takes over.
    screen->AddComponent<PlaySelectionCheck>();
    auto* loading = screen->AddComponent<Loading>();
    loading->loadingType = SceneLoadingType::Dynamic;
    loading->slider = bar;
    loading->progressText = percent;
    loading->loadingText = status;
    loading->tipsText = tips;
    loading->tips = {"Tip: buy faster cars in the garage with the coins your wins pay.",
                     "Tip: lower the quality in the settings if the city feels slow.",
                     "Tip: parking spots and collectibles are shown by the guide line."};
    // Both loading screens pass kGameplayScene here; they differ only in their heading and in the
    // route that opens them.
    loading->sceneIndex = sceneIndex;
}

struct MainMenuParts {
    SceneObject* root;
    MenuUI* ui;
};

// The x offset changes sign with the side, so both columns mirror each other. Measured to the
// button's centre, 130 with a width of 220 leaves 20 units to the screen edge.
engine::ui::Button* SideButton(const std::string& name, Transform* parent, bool left, float y, const std::string& text,
                               Color color) {
    const Vector2 anchor{left ? 0.0f : 1.0f, 0.5f};
    Place p{anchor, anchor, {left ? 130.0f : -130.0f, y}, {220, 62}};
    auto* b = ui::Button(name, parent, p, text, color, 24);
    b->gameObject()->AddComponent<UIButtonEffectManager>();
    return b;
}

// The object names are a contract: BuildMenuScene looks up PlayButton, GarageButton,
// SettingsButton and others by name and uses most results directly, and input files click by path.
// Rename one only together with its users.
MainMenuParts BuildMainMenu(Transform* canvas) {
    SceneObject* root = menu::ScreenRoot("MainMenu", canvas, static_cast<int>(ScreenType::MainMenu));
    Transform* t = root->transform();
    ui::Panel("Shade", t, Place::Fill(), Color(0.02f, 0.03f, 0.06f, 0.35f));
    ui::Label("Title", t, {{0.5f, 1}, {0.5f, 1}, {0, -70}, {900, 96}}, "CITY DRIVE", 84, pal::kText);
    ui::Label("Subtitle", t, {{0.5f, 1}, {0.5f, 1}, {0, -134}, {900, 36}}, "Open-world driving", 26, pal::kDimText);
    auto* fill = ui::Image("TitleBar", t, {{0.5f, 1}, {0.5f, 1}, {0, -160}, {520, 6}}, pal::kAccent);
    // Filled horizontally, so the bar can be drawn in part; MenuUI receives it as fillImage.
    fill->type = engine::ui::ImageType::Filled;
    fill->fillMethod = engine::ui::FillMethod::Horizontal;

    // The rows are 80 apart, and a button is 62 high, so 18 units stay free between neighbours.
    // The right column uses the same rows.
    auto* privacy = SideButton("PrivacyButton", t, true, 90, "Privacy", pal::kMuted);
    auto* rate = SideButton("RateButton", t, true, 10, "Rate us", pal::kMuted);
    auto* games = SideButton("MoreGamesButton", t, true, -70, "More games", pal::kMuted);
    auto* settings = SideButton("SettingsButton", t, true, -150, "Settings", pal::kBlue);
    auto* reward = SideButton("RewardButton", t, false, 10, "Daily reward", pal::kAccent);
    auto* profile = SideButton("ProfileButton", t, false, -70, "Profile", pal::kMuted);
    auto* play = ui::Button("PlayButton", t, {{0.5f, 0}, {0.5f, 0}, {150, 90}, {260, 92}}, "PLAY", pal::kGreen, 40);
    play->gameObject()->AddComponent<UIButtonEffectManager>();
    auto* shop = ui::Button("GarageButton", t, {{0.5f, 0}, {0.5f, 0}, {-150, 90}, {260, 92}}, "GARAGE", pal::kBlue, 36);
    shop->gameObject()->AddComponent<UIButtonEffectManager>();
    auto* summary = ui::Label("Selection", t, {{0.5f, 0}, {0.5f, 0}, {0, 30}, {900, 30}}, "", 22, pal::kDimText);
    auto* sel = root->AddComponent<SelectionSummary>();
    sel->label = summary;
    // The names are copied in index order, so entry 0 is Open World, matching the order of the
    // mode buttons and of modeLevels.
    sel->modeNames.assign(std::begin(menu::kModeNames), std::end(menu::kModeNames));
    // Set on this screen only; the level screen's summaries get no vehicle names.
    sel->showVehicle = true;
    sel->vehicleNames.assign(std::begin(menu::kCarNames), std::end(menu::kCarNames));

    auto* mui = root->AddComponent<MenuUI>();
    mui->menu = root;
    mui->fillImage = fill;
    // MenuUI works on the rectangles of the buttons, not on their Button components.
    auto rect = [](engine::ui::Button* b) { return b->gameObject()->GetComponent<engine::ui::RectTransform>(); };
    mui->playBtn = rect(play);
    mui->privacyBtn = rect(privacy);
    mui->rateusBtn = rect(rate);
    mui->gamesBtn = rect(games);
    mui->settingBtn = rect(settings);
    mui->shopBtn = rect(shop);
    mui->rewardBtn = rect(reward);
    // The adBtn slot is given the Profile button, so whatever MenuUI does with that slot happens
    // to Profile.
    mui->adBtn = rect(profile);
    return {root, mui};
}

SceneObject* BuildQuitScreen(Transform* canvas) {
    SceneObject* root = menu::ScreenRoot("QuitGame", canvas, static_cast<int>(ScreenType::QuitGame));
    ui::Panel("Shade", root->transform(), Place::Fill(), Color(0, 0, 0, 0.6f));
    SceneObject* card = ui::Panel("Card", root->transform(), Place::Center({0, 0}, {620, 300}), pal::kCard);
    ui::Label("Question", card->transform(), Place::Center({0, 70}, {580, 60}), "Leave City Drive?", 40, pal::kText);
    ui::Label("Note", card->transform(), Place::Center({0, 20}, {580, 36}), "Your progress is saved.", 24,
              pal::kDimText);
    auto* yes = ui::Button("Yes", card->transform(), Place::Center({-130, -80}, {200, 70}), "Quit", pal::kRed, 30);
    auto* no = ui::Button("No", card->transform(), Place::Center({130, -80}, {200, 70}), "Stay", pal::kGreen, 30);
    // Yes has no click handler here, so quitting rests entirely on this controller and its button
    // type. No gets a controller and a handler as well.
    auto* yesCtl = yes->gameObject()->AddComponent<MenuButtonController>();
    yesCtl->buttonType = ButtonType::Quit_Game_Yes;
    yesCtl->_buttonParam.screen = ScreenType::MainMenu;
    auto* noCtl = no->gameObject()->AddComponent<MenuButtonController>();
    noCtl->buttonType = ButtonType::Quit_Game_No;
    noCtl->_buttonParam.screen = ScreenType::MainMenu;
    // The manager is looked up when the button is clicked, not captured while building, and the
    // click does nothing more if there is none.
    OnClick(no, [] {
        if (auto* m = MenuManager::ExistingInstance()) m->OnExitNoButton();
    });
    return root;
}

SceneObject* BuildCustomizationScreen(Transform* canvas) {
    SceneObject* root = menu::ScreenRoot("Customization", canvas, static_cast<int>(ScreenType::VehicleCustomization));
    auto* back = menu::Header(root->transform(), "Paint shop");
    ui::Label("Note", root->transform(), Place::Center({0, 0}, {900, 40}), "Paint and wheels are not for sale yet.", 28,
              pal::kDimText);
    // Back leads to the garage, not to the main menu, because the target screen is
    // VehicleSelection.
    auto* ctl = back->gameObject()->AddComponent<MenuButtonController>();
    ctl->buttonType = ButtonType::Back_From_Customization;
    ctl->_buttonParam.screen = ScreenType::VehicleSelection;
    return root;
}

struct ModeParts {
    SceneObject* root;
    ModeUI* ui;
    ModeSelect* select;
    engine::ui::Button* back;
    engine::ui::Button* modes[3];
    engine::ui::Button* quickPlay;
};

ModeParts BuildModeScreen(Transform* canvas) {
    // The braces set the pointers to null until each piece is made.
    ModeParts p{};
    p.root = menu::ScreenRoot("ModeSelection", canvas, static_cast<int>(ScreenType::ModeSelection));
    Transform* t = p.root->transform();
    ui::Panel("Shade", t, Place::Fill(), Color(0.02f, 0.03f, 0.06f, 0.55f));
    p.back = menu::Header(t, "Choose a mode");
    // These are object names used in paths, kept apart from the titles in kModeNames, so a title
    // can be reworded without breaking a path.
    const char* names[3] = {"OpenWorld", "DrivingChallenge", "GangsterChallenge"};
    const char* blurbs[3] = {"Roam the city at your own pace", "Beat the clock through the streets",
                             "Jobs for the city's rough crowd"};
    const Color colors[3] = {Color(0.16f, 0.5f, 0.36f, 1), Color(0.18f, 0.38f, 0.72f, 1), Color(0.55f, 0.2f, 0.22f, 1)};
    // One index picks the object name, blurb, colour and title, so the four arrays must stay in
    // the same order. The centres are at -390, 0 and 390, and a card width of 340 leaves gaps of
    // 50.
    for (int i = 0; i < 3; ++i) {
        auto* b = ui::Button(names[i], t, Place::Center({-390.0f + 390.0f * i, -10}, {340, 300}), "", colors[i]);
        Transform* bt = b->transform();
        ui::Label("Number", bt, Place::Center({0, 90}, {300, 60}), "MODE " + std::to_string(i + 1), 26, pal::kDimText);
        ui::Label("Name", bt, Place::Center({0, 30}, {320, 60}), menu::kModeNames[i], 32, pal::kText);
        ui::Label("Blurb", bt, Place::Center({0, -40}, {300, 70}), blurbs[i], 20, pal::kDimText);
        ui::Label("Levels", bt, Place::Center({0, -110}, {300, 40}), "3 levels", 22, pal::kAccent);
        p.modes[i] = b;
    }
    p.quickPlay = ui::Button("QuickPlay", t, {{0.5f, 0}, {0.5f, 0}, {0, 60}, {380, 64}}, "Quick play: Open World",
                             pal::kAccent, 24);
    p.ui = p.root->AddComponent<ModeUI>();
    p.ui->mode = p.root;
    auto rect = [](engine::ui::Button* b) { return b->gameObject()->GetComponent<engine::ui::RectTransform>(); };
    // The fields are named by mode, so this mapping must follow the order of the names array
    // above.
    p.ui->openWorldMode = rect(p.modes[0]);
    p.ui->drivingChallenge = rect(p.modes[1]);
    p.ui->gangsterChallenge = rect(p.modes[2]);
    return p;
}

struct LevelParts {
    SceneObject* root;
    LevelUI* ui;
    engine::ui::Button* back;
    engine::ui::Button* play;
};

// One level button; its children sit at the level data's child indices: 0 number, 1 lock badge,
// 2 current marker, 3 completed marker.
engine::ui::Button* LevelButton(Transform* content, int level) {
    // The level number is zero-based here and shown one higher: level 0 becomes Level1 with the
    // label 1. The image is the button's own graphic, so it adds no child and the indices above
    // start with Number.
    engine::ui::Image* face =
        ui::Image("Level" + std::to_string(level + 1), content, Place::Center({0, 0}, {190, 190}), pal::kCardLight);
    auto* b = face->gameObject()->AddComponent<engine::ui::Button>();
    b->targetGraphic = face;
    Transform* bt = b->transform();
    ui::Label("Number", bt, Place::Center({0, 10}, {180, 90}), std::to_string(level + 1), 64, pal::kText);
    // The padlock pieces are children of Lock, so they do not shift the indices. A new direct
    // child belongs after Completed.
    SceneObject* lock = ui::Panel("Lock", bt, Place::Fill(), Color(0.05f, 0.05f, 0.08f, 0.82f));
    ui::Panel("Shackle", lock->transform(), Place::Center({0, 26}, {54, 40}), Color(0.7f, 0.72f, 0.78f, 1));
    // Painted in the colour of the dark cover, it cuts the middle out of the shackle and leaves
    // two sides 12 units wide.
    ui::Panel("Hole", lock->transform(), Place::Center({0, 32}, {30, 30}), Color(0.05f, 0.05f, 0.08f, 1));
    ui::Panel("Body", lock->transform(), Place::Center({0, -14}, {80, 60}), Color(0.85f, 0.66f, 0.2f, 1));
    ui::Label("Locked", lock->transform(), Place::Center({0, -70}, {180, 30}), "Locked", 20, pal::kDimText);
    // Current and Completed occupy the same place, so at most one of them should be shown. Both
    // start hidden while Lock starts visible, which means a fresh button looks locked until its
    // state is applied.
    SceneObject* current = ui::Panel("Current", bt, Place::Center({0, -72}, {150, 30}), pal::kAccent);
    ui::Label("Label", current->transform(), Place::Fill(), "PLAY NEXT", 18, Color(0.1f, 0.08f, 0.02f, 1));
    SceneObject* done = ui::Panel("Completed", bt, Place::Center({0, -72}, {150, 30}), pal::kGreen);
    ui::Label("Label", done->transform(), Place::Fill(), "COMPLETED", 18, pal::kText);
    current->SetActive(false);
    done->SetActive(false);
    // Added switched off, so a button does not pulse until something enables it.
    b->gameObject()->AddComponent<AttentionPulse>()->SetEnabled(false);
    return b;
}

// Besides building the screen, this fills the modeLevels of the given LevelSelect, so that
// component must exist first.
LevelParts BuildLevelScreen(Transform* canvas, LevelSelect* select) {
    LevelParts p{};
    p.root = menu::ScreenRoot("LevelSelection", canvas, static_cast<int>(ScreenType::LevelSelection));
    Transform* t = p.root->transform();
    ui::Panel("Shade", t, Place::Fill(), Color(0.02f, 0.03f, 0.06f, 0.6f));
    p.back = menu::Header(t, "Choose a level");
    auto* modeLabel = ui::Label("ModeName", t, {{0.5f, 1}, {0.5f, 1}, {0, -120}, {900, 44}}, "", 30, pal::kAccent);
    SceneObject* grids = ui::Panel("Grids", t, Place::Center({0, 0}, {1000, 240}));
    auto* fill = ui::Image("Progress", t, Place::Center({0, -150}, {640, 8}), pal::kAccent);
    fill->type = engine::ui::ImageType::Filled;
    fill->fillMethod = engine::ui::FillMethod::Horizontal;
    p.play = ui::Button("PlayButton", t, {{0.5f, 0}, {0.5f, 0}, {0, 80}, {300, 84}}, "PLAY", pal::kGreen, 38);
    p.play->gameObject()->AddComponent<UIButtonEffectManager>();
    auto* summary = ui::Label("Selection", t, {{0.5f, 0}, {0.5f, 0}, {0, 150}, {900, 32}}, "", 24, pal::kDimText);
    auto* sel = p.root->AddComponent<SelectionSummary>();
    sel->label = summary;
    sel->modeNames.assign(std::begin(menu::kModeNames), std::end(menu::kModeNames));
    // A second summary on the same root drives the heading with the mode name, while the first
    // drives the line above the play button.
    auto* modeSel = p.root->AddComponent<SelectionSummary>();
    modeSel->label = modeLabel;
    modeSel->modeNames.assign(std::begin(menu::kModeNames), std::end(menu::kModeNames));
    (void)modeSel;

    // Sized once before the loop, because d below is a reference into it and growing the vector
    // later would leave that reference dangling.
    select->modeLevels.resize(3);
    for (int m = 0; m < 3; ++m) {
        // The three views fill the same rectangle, so only one should be visible at a time. The
        // almost clear image gives the view an area of its own without darkening the showroom.
        auto* view =
            ui::Image("Mode" + std::to_string(m + 1), grids->transform(), Place::Fill(), Color(0, 0, 0, 0.01f));
        auto* scroll = view->gameObject()->AddComponent<engine::ui::ScrollRect>();
        // Levels run in one row, so only sideways scrolling is left on.
        scroll->vertical = false;
        SceneObject* content = ui::Panel("Content", view->transform(), Place::Fill());
        // The layout group positions the buttons, which is why LevelButton places each at 0, 0.
        // Five buttons of 190 with four gaps of 40 need 1110 units, more than the 1000 of the grid
        // area, so the full row has to scroll.
        auto* row = content->AddComponent<engine::ui::HorizontalLayoutGroup>();
        row->spacing = 40;
        row->childAlignment = engine::ui::TextAnchor::MiddleCenter;
        scroll->content = content->GetComponent<engine::ui::RectTransform>();
        LevelDetails& d = select->modeLevels[m];
        d.scrollRect = scroll;
        d.contentRectTransfrom = content->GetComponent<engine::ui::RectTransform>();
        d.scrollViewRectTransform = view->gameObject()->GetComponent<engine::ui::RectTransform>();
        // Buttons are added in level order, so a position in this list is the zero-based level
        // number.
        for (int L = 0; L < 5; ++L) d.buttons.push_back(LevelButton(content->transform(), L));
        engine::Ref<LevelSelect> selRef(select);
        scroll->onValueChanged.AddListener([selRef](Vector2) {
            if (selRef) selRef->ScrollRectSound();
        });
    }
    p.ui = p.root->AddComponent<LevelUI>();
    p.ui->level = p.root;
    p.ui->fillImage = fill;
    // The numbered slots run in a set order: mode name, grids, summary, play, back. Swapping two
    // makes LevelUI treat one piece as the other.
    p.ui->level1 = modeLabel->transform();
    p.ui->level2 = grids->transform();
    p.ui->level3 = summary->transform();
    p.ui->level4 = p.play->transform();
    p.ui->level5 = p.back->transform();
    return p;
}

}  // namespace

// Build index 2: the menu. Screens under one canvas (exactly one shown at a time), the 3-D showroom
// behind them, the profile editor, daily reward and rating prompt above them.
void BuildMenuScene() {
    // Comes before any builder, since later ones ask for sprites by name.
    menu::RegisterMenuSprites();
    SceneObject* eventSystem = ui::EventSystem();
    // The managers come first in scene order, so they wake before the screens they switch.
    SceneObject* managers = SceneObject::Create("Menu");
    // The components share one object, and their pointers are kept because the builders below fill
    // them in: levelSelect gets its grids, modeSelect its buttons and manager its labels.
    auto* screens = managers->AddComponent<MenuScreenManager>();
    auto* levelSelect = managers->AddComponent<LevelSelect>();
    auto* modeSelect = managers->AddComponent<ModeSelect>();
    auto* manager = managers->AddComponent<MenuManager>();
    managers->AddComponent<MenuBackgroundMusic>();
    manager->eventSystem = eventSystem;
    // Development runs (--debug) start with money to try the garage; a normal run never does.
    manager->addCoins = false;
    manager->clearData = false;

    // Needed before the garage screen, which takes the finished showroom as an argument.
    menu::Showroom showroom = menu::BuildShowroom();
    manager->garage = showroom.root;

    SceneObject* canvas = ui::Canvas("MenuCanvas");
    Transform* c = canvas->transform();
    // Built before the settings screen, which is given the main menu's root.
    MainMenuParts main = BuildMainMenu(c);
    SceneObject* settings = menu::BuildSettingsScreen(c, main.root->transform(), managers);
    SceneObject* garage = menu::BuildGarageScreen(c, showroom);
    SceneObject* custom = BuildCustomizationScreen(c);
    ModeParts mode = BuildModeScreen(c);
    LevelParts level = BuildLevelScreen(c, levelSelect);
    // The two loading roots serve different routes: the level screen's play button opens this one
    // and quick play opens VerticalLoading.
    SceneObject* loading = menu::ScreenRoot("Loading", c, static_cast<int>(ScreenType::Loading));
    FillLoadingScreen(loading, kGameplayScene, "Driving into the city");
    SceneObject* quit = BuildQuitScreen(c);
    SceneObject* vertical = menu::ScreenRoot("VerticalLoading", c, static_cast<int>(ScreenType::VerticalLoading));
    FillLoadingScreen(vertical, kGameplayScene, "Heading out to roam");

    // Coins and the quit button sit above every screen.
    SceneObject* top = ui::Panel("TopBar", c, Place::Fill());
    SceneObject* coins =
        ui::Panel("Coins", top->transform(), {{1, 1}, {1, 1}, {-130, -92}, {210, 52}, {0.5f, 0.5f}}, pal::kCard);
    ui::Panel("Coin", coins->transform(), Place::Center({-78, 0}, {30, 30}), pal::kAccent);
    manager->coinsText =
        ui::Label("Amount", coins->transform(), Place::Center({14, 0}, {150, 44}), "0", 28, pal::kText);
    auto* quitButton =
        ui::Button("QuitButton", top->transform(), {{1, 1}, {1, 1}, {-270, -92}, {52, 52}}, "X", pal::kRed, 26);
    auto* quitCtl = quitButton->gameObject()->AddComponent<MenuButtonController>();
    quitCtl->buttonType = ButtonType::Quit_Game;
    quitCtl->_buttonParam.screen = ScreenType::QuitGame;
    OnClick(quitButton, [] {
        if (auto* m = MenuManager::ExistingInstance()) m->OnExitEnterButton();
    });

    // The garage and the manager write to the same label, so there is a single coin display. The
    // garage root must carry a VehicleSelection, as the result is used directly.
    garage->GetComponent<VehicleSelection>()->coinsText = manager->coinsText;
    // The settings window is modal: the coins and the quit button step aside while it is open.
    engine::Ref<SceneObject> topRef(top);
    // BuildSettingsScreen has to put a PanelFader on the root it returns. The two events form a
    // pair: dropping the second would leave the bar hidden after the settings close.
    auto* fader = settings->GetComponent<PanelFader>();
    fader->OnFadedInEvent.AddListener([topRef] {
        if (topRef) topRef->SetActive(false);
    });
    fader->OnFadedOutEvent.AddListener([topRef] {
        if (topRef) topRef->SetActive(true);
    });

    SceneObject* adsLoading = ui::Panel("AdsLoading", c, Place::Fill(), Color(0, 0, 0, 0.8f));
    ui::Label("Text", adsLoading->transform(), Place::Center({0, 0}, {600, 60}), "Loading...", 36);
    manager->adsLoadingScreen = adsLoading;

    // A new screen must be added here or the screen manager will not know it. Each root needs its
    // MenuScreenController, because the lookup result goes into the list unchecked.
    for (SceneObject* root : {main.root, settings, garage, custom, mode.root, level.root, loading, quit, vertical})
        screens->canvasControllerList.push_back(root->GetComponent<MenuScreenController>());

    // Main menu buttons.
    Transform* mt = main.root->transform();
    engine::Ref<MenuUI> mainUi(main.ui);
    // The handlers below outlive this function, so they capture Refs by value and not the local
    // structs. Each tests its UI component before using it.
    engine::Ref<SceneObject> modeRoot(mode.root), garageRoot(garage), levelRoot(level.root), loadingRoot(loading),
        verticalRoot(vertical), mainRoot(main.root);
    // The handler does not show the next screen itself; it hands the root to CloseMenu, which
    // takes the change from there.
    OnClick(mt->Find("PlayButton")->gameObject()->GetComponent<engine::ui::Button>(), [mainUi, modeRoot] {
        if (mainUi) mainUi->CloseMenu(modeRoot.get());
    });
    OnClick(mt->Find("GarageButton")->gameObject()->GetComponent<engine::ui::Button>(), [mainUi, garageRoot] {
        if (mainUi) mainUi->CloseMenu(garageRoot.get());
    });
    // Settings goes through a controller instead of CloseMenu, so it needs no click handler here.
    auto* settingsCtl = mt->Find("SettingsButton")->gameObject()->AddComponent<MenuButtonController>();
    settingsCtl->buttonType = ButtonType::Settings;
    settingsCtl->_buttonParam.screen = ScreenType::Settings;
    // Privacy: what the game keeps, said in the game itself.
    SceneObject* privacy = ui::Panel("Privacy", c, Place::Fill(), Color(0, 0, 0, 0.7f));
    SceneObject* privacyCard = ui::Panel("Card", privacy->transform(), Place::Center({0, -20}, {900, 420}), pal::kCard);
    ui::Label("Title", privacyCard->transform(), Place::Center({0, 160}, {800, 56}), "Privacy", 38, pal::kText);
    const char* privacyLines[] = {"Your progress, coins, cars, settings and profile stay on this device.",
                                  "Nothing you type into your profile leaves the game.",
                                  "Menu and level visits are counted in a file in the same folder.",
                                  "Clearing the game's data folder removes everything it kept."};
    // The bound of 4 must follow the number of privacy lines. The rows fall at 80, 30, -20 and
    // -70, clear of the button, whose top edge is at -130.
    for (int i = 0; i < 4; ++i)
        ui::Label("Line" + std::to_string(i), privacyCard->transform(),
                  Place::Center({0, 80.0f - 50.0f * i}, {860, 40}), privacyLines[i], 22, pal::kDimText);
    auto* privacyClose =
        ui::Button("Close", privacyCard->transform(), Place::Center({0, -160}, {200, 60}), "OK", pal::kGreen, 28);
    // Starts hidden, and the handlers switch it directly because it is an overlay and not a
    // screen.
    privacy->SetActive(false);
    engine::Ref<SceneObject> privacyRef(privacy);
    OnClick(privacyClose, [privacyRef] {
        MenuInput::PlayButtonSound();
        if (privacyRef) privacyRef->SetActive(false);
    });
    OnClick(mt->Find("PrivacyButton")->gameObject()->GetComponent<engine::ui::Button>(), [privacyRef] {
        MenuInput::PlayButtonSound();
        if (privacyRef) privacyRef->SetActive(true);
    });
    OnClick(mt->Find("MoreGamesButton")->gameObject()->GetComponent<engine::ui::Button>(), [] {
        if (auto* m = MenuManager::ExistingInstance()) m->OpenURL(kStorePageAddress);
    });

    // Mode panel: a mode opens its level grid; quick play skips the grid; back returns.
    engine::Ref<ModeUI> modeUi(mode.ui);
    // The position in this list is the mode's index and must match modeLevels and kModeNames:
    // entry 1 is the Driving Challenge in all three.
    modeSelect->modeButtons = {mode.modes[0], mode.modes[1], mode.modes[2]};
    modeSelect->skipLevelSelectionButtons = {mode.quickPlay};
    // These handlers carry no mode number and only change screens. Which mode was pressed is known
    // by the button's place in modeButtons.
    for (auto* b : mode.modes)
        OnClick(b, [modeUi, levelRoot] {
            if (modeUi) modeUi->CloseMode(levelRoot.get());
        });
    // Goes straight to VerticalLoading, so the player never sees the level grid on this route.
    OnClick(mode.quickPlay, [modeUi, verticalRoot] {
        if (modeUi) modeUi->CloseMode(verticalRoot.get());
    });
    OnClick(mode.back, [modeUi, mainRoot] {
        if (modeUi) modeUi->CloseMode(mainRoot.get());
    });

    // Level panel: play checks the choice once more, then the loading screen takes over.
    engine::Ref<LevelUI> levelUi(level.ui);
    OnClick(level.play, [levelUi, loadingRoot] {
        if (levelUi) levelUi->ClosePanel(loadingRoot.get());
    });
    // Back goes up one step to the mode screen, not to the main menu.
    OnClick(level.back, [levelUi, modeRoot] {
        if (levelUi) levelUi->ClosePanel(modeRoot.get());
    });

    // Overlays above the screens: the profile editor, the daily reward, the rating prompt.
    SceneObject* profilePanel = menu::BuildProfilePanel(managers->transform());
    // Needs both the main menu, where it looks for ProfileButton, and the finished panel, which
    // its clicks open.
    menu::BuildProfileCard(mt, profilePanel);
    SceneObject* reward = BuildDailyRewardScreen();
    SceneObject* rate = BuildRateUsScreen();
    rate->SetActive(false);
    // The close button is attached to the child named Card, so BuildRateUsScreen must keep that
    // name.
    auto* closeRate =
        ui::Button("Close", rate->transform()->Find("Card"), Place::Center({350, 120}, {56, 56}), "X", pal::kRed, 24);
    engine::Ref<SceneObject> rateRef(rate), rewardRef(reward);
    OnClick(closeRate, [rateRef] {
        if (rateRef) rateRef->SetActive(false);
    });
    OnClick(mt->Find("RateButton")->gameObject()->GetComponent<engine::ui::Button>(), [rateRef] {
        MenuInput::PlayButtonSound();
        if (rateRef) rateRef->SetActive(true);
    });
    // Unlike the rating prompt, the reward root itself is not switched: only its child
    // DailyRewardPanel is turned on. If no child has that name, the click just plays its sound.
    OnClick(mt->Find("RewardButton")->gameObject()->GetComponent<engine::ui::Button>(), [rewardRef] {
        MenuInput::PlayButtonSound();
        if (!rewardRef) return;
        if (engine::Transform* panel = rewardRef->transform()->Find("DailyRewardPanel"))
            panel->gameObject()->SetActive(true);
    });
    BuildHaptics(managers->transform());
}

}  // namespace content
