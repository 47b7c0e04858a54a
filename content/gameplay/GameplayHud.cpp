// The gameplay scene's screens: the in-game HUD, the nine other full-screen panels of the
// gameplay controller, the city-loading panel, the cinematic bars, the black fade, the flash and
// the objective dialogue. Every panel starts hidden; the controller shows the one its state names.
#include <string>

#include "content/Content.h"
#include "content/gameplay/GameplayParts.h"
#include "content/hud/HudIcons.h"
#include "content/hud/HudLayout.h"
#include "content/hud/Minimap.h"
#include "content/sounds/SoundBank.h"
#include "content/ui/UiBuilder.h"
#include "content/world/CityLoadingProgress.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Curve.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/KeyShortcut.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/Loading.h"
#include "game/gameplay/CameraStateChanger.h"
#include "game/gameplay/CollectibleBehaviour.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/ItemDisplayHelper.h"
#include "game/gameplay/TimerController.h"
#include "game/gameplay/TypeWriterUI.h"
#include "packages/character/CharacterParts.h"

namespace content::gameplay {
using engine::Color;
using engine::SceneObject;
using engine::Vector2;
namespace ui = content::ui;

namespace {

// BarsController's curves rise to and fall from this height, so a change here moves the whole
// cinematic-bar animation at once.
constexpr float kBarHeight = 90;  // canvas units of each cinematic bar when fully in

// A click that reaches the scene's gameplay controller (never makes one).
void OnClick(engine::ui::Button* button, void (GameManager::*handler)()) {
    // The listener keeps only the handler and looks the manager up at each click. The buttons can
    // therefore be built before the GameManager object, which is made last, and a click with no
    // manager around does nothing.
    button->onClick.AddListener([handler] {
        if (GameManager* gm = GameManager::ExistingInstance()) (gm->*handler)();
    });
}

// Makes a panel that fills its parent and returns it already hidden, so callers add children and
// components to an inactive object. The default colour is fully transparent, for screens that must
// let the game show through.
SceneObject* Screen(const std::string& name, engine::Transform* parent, Color color = Color(0, 0, 0, 0)) {
    SceneObject* s = ui::Panel(name, parent, ui::Place::Fill(), color);
    s->SetActive(false);
    return s;
}

// y is the distance from the screen's middle to the button's. Buttons are 80 high, so a column
// stepped by 100, as on the pause screen (80, -20, -120), leaves gaps of 20, and the win screen's
// steps of 90 leave 10.
engine::ui::Button* CenterButton(const std::string& name, engine::Transform* parent, float y,
                                 const std::string& label) {
    return ui::Button(name, parent, ui::Place::At({0.5f, 0.5f}, {0, y}, {320, 80}), label);
}

void Title(engine::Transform* parent, const std::string& text, Color color = Color::white) {
    ui::Label("Title", parent, ui::Place::At({0.5f, 0.78f}, {0, 0}, {900, 90}), text, 56, color);
}

// Drives one number, barHeight, through three states. Coming in leads to the held state by itself,
// but no transition leads from there to OutCutSceneAnimation, so other code has to start that
// state by its name. The state names are therefore part of the contract.
std::shared_ptr<engine::AnimatorController> BarsController() {
    auto c = std::make_shared<engine::AnimatorController>();
    c->name = "CinematicBars";
    auto& layer = c->AddLayer();
    auto& in = layer.AddState("InCutSceneAnimation", 1.0f);
    // The height grows evenly from 0 to 90 over the state's length of 1, so it is 45 halfway
    // through.
    in.AddCurve("barHeight", engine::AnimationCurve::Linear(0, 0, 1, kBarHeight));
    // Zero blend time with an exit time of 1 means the change comes at the very end of the state,
    // when the height has already reached the value the next state holds.
    auto& toShown = in.AddTransition("CutSceneBarsShown", 0);
    toShown.hasExitTime = true;
    toShown.exitTime = 1;
    // Keeps writing the full height for as long as the cut scene lasts, since this state has no
    // way out of its own.
    layer.AddState("CutSceneBarsShown", 1.0f, true)
        .AddCurve("barHeight", engine::AnimationCurve::Constant(0, 1, kBarHeight));
    // The mirror of the way in, from 90 down to 0. It ends at the height where InCutSceneAnimation
    // begins, so the change between the two makes no visible jump.
    auto& out = layer.AddState("OutCutSceneAnimation", 1.0f);
    out.AddCurve("barHeight", engine::AnimationCurve::Linear(0, kBarHeight, 1, 0));
    // Ready to come in again for the level's next cut scene.
    auto& toIn = out.AddTransition("InCutSceneAnimation", 0);
    toIn.hasExitTime = true;
    toIn.exitTime = 1;
    return c;
}

// Idle has no curve and no transition out, so the fade runs only when something starts
// CanvasFadeAnimation by name. It then takes hudAlpha from 0 to 1 in half a second (0.5 at a
// quarter of a second) and falls back to Idle.
std::shared_ptr<engine::AnimatorController> CanvasFadeController() {
    auto c = std::make_shared<engine::AnimatorController>();
    c->name = "HudCanvases";
    auto& layer = c->AddLayer();
    layer.AddState("Idle", 1.0f, true);
    auto& fade = layer.AddState("CanvasFadeAnimation", 0.5f);
    fade.AddCurve("hudAlpha", engine::AnimationCurve::Linear(0, 0, 0.5f, 1));
    auto& back = fade.AddTransition("Idle", 0);
    back.hasExitTime = true;
    back.exitTime = 1;
    return c;
}

// Makes one black bar that spans its parent's width along the top or bottom edge. It starts with
// no height; the animator's barHeight opens it later.
engine::ui::RectTransform* Bar(const std::string& name, engine::Transform* parent, bool top) {
    engine::ui::Image* bar = ui::Image(name, parent, {}, Color::black);
    bar->raycastTarget = false;
    engine::ui::RectTransform* r = bar->gameObject()->GetComponent<engine::ui::RectTransform>();
    // Both anchors lie on the same edge, so the bar's height comes from the size delta alone: {0,
    // 90} gives the full width and a height of 90.
    r->SetAnchors({0, top ? 1.0f : 0.0f}, {1, top ? 1.0f : 0.0f});
    // The pivot sits on the same edge as the anchors, so the bar grows inwards. With a centred
    // pivot, half of it would open off the screen.
    r->SetPivot({0.5f, top ? 1.0f : 0.0f});
    r->SetSizeDelta({0, 0});
    r->SetAnchoredPosition({0, 0});
    return r;
}

// Fills in the in-game part of the Screens. The player must already be built with its components,
// because the camera button and the weapon icon look them up on its root here, once.
void BuildInGame(Screens& s, engine::Transform* hud, const Player& player) {
    s.inGame = Screen("InGameScreen", hud);
    engine::Transform* in = s.inGame->transform();
    auto* pause = ui::Button("PauseButton", in, ui::Place::At({1, 1}, {-80, hud::TopRowY(70)}, {120, 70}), "II [Esc]");
    pause->gameObject()->AddComponent<engine::ui::KeyShortcut>()->keys = {engine::KeyCode::Escape};
    OnClick(pause, &GameManager::OnPauseButton);
    OnClick(ui::Button("SettingButton", in, ui::Place::At({1, 1}, {-220, hud::TopRowY(70)}, {140, 70}), "Settings"),
            &GameManager::OnSettingButton);
    auto* camera = ui::Button("CameraButton", in, ui::Place::At({1, 0}, {-100, 320}, {170, 70}), "Camera [C]");
    camera->gameObject()->AddComponent<engine::ui::KeyShortcut>()->keys = {engine::KeyCode::C};
    // The listener holds a Ref and tests it, so a click does nothing if the player has no
    // CameraStateChanger or it has since been destroyed.
    engine::Ref<CameraStateChanger> changer(player.root->GetComponent<CameraStateChanger>());
    camera->onClick.AddListener([changer] {
        if (changer) changer->ChangeCamera();
    });

    // The countdown: one controller per mode shares the clock and the text; the mode being played
    // counts. The controllers live outside the HUD so the clock keeps going while a text covers it.
    s.timerContainer =
        ui::Panel("TimerContainer", in, ui::Place::At({0.5f, 1}, {0, -60}, {260, 70}), Color(0, 0, 0, 0.45f));
    engine::ui::Image* clock = ui::Image("ClockIcon", s.timerContainer->transform(),
                                         ui::Place::At({0, 0.5f}, {40, 0}, {48, 48}), Color(1, 0.85f, 0.2f, 1));
    engine::ui::Text* timerText = ui::Label("TimerText", s.timerContainer->transform(),
                                            ui::Place::At({0.5f, 0.5f}, {30, 0}, {180, 60}), "00:00", 40);
    // The image itself is made invisible and serves only as the holder of the drawn icon, which is
    // its child. The timers can then handle the whole clock through this one object.
    clock->color = Color(0, 0, 0, 0);
    hud::ClockIcon(clock->transform(), {0, 0}, 48);
    // The units must agree with useSeconds below: mode 0's 1.5 minutes are 90 seconds, while 60
    // and 75 are already seconds.
    const float modeTime[3] = {1.5f, 60, 75};  // mode 0 in minutes
    SceneObject* timers = SceneObject::Create("ModeTimers");
    for (int m = 0; m < 3; ++m) {
        SceneObject* o = SceneObject::Create("Mode" + std::to_string(m) + "Timer", timers->transform());
        auto* timer = o->AddComponent<TimerController>();
        timer->clockObj = clock->gameObject();
        timer->timerText = timerText;
        // False for mode 0 only. Were it true there, the 1.5 would be taken as seconds and the
        // clock would run out almost at once.
        timer->useSeconds = m != 0;
        timer->time = modeTime[m];
        s.modeTimers[m] = timer;
    }

    // The latest pick-up of each kind.
    SceneObject* pickups = ui::Panel("CollectiblesHud", in, ui::Place::At({0, 1}, {170, hud::TopRowY(90)}, {300, 90}));
    auto* source = pickups->AddComponent<engine::AudioSource>();
    // The source belongs to the pick-up sounds, so it must stay silent when the HUD first wakes.
    source->playOnAwake = false;
    auto* hudPickups = pickups->AddComponent<CollectibleBehaviour>();
    hudPickups->coin = {ui::Label("CoinText", pickups->transform(), ui::Place::At({0, 1}, {150, -20}, {300, 40}),
                                  "Coin: 0", 28, Color(1, 0.85f, 0.2f, 1)),
                        Sound("coin_pickup")};
    hudPickups->gem = {ui::Label("GemText", pickups->transform(), ui::Place::At({0, 1}, {150, -65}, {300, 40}),
                                 "Gem: 0", 28, Color(0.5f, 0.9f, 1, 1)),
                       Sound("star")};
    // The icons are placed to line up with the labels. In a panel 90 high, a label 20 below the
    // top is 45 - 20 = 25 above the middle, and one 65 below is at 45 - 65 = -20. Move a label and
    // its icon together.
    hud::CoinIcon(pickups->transform(), {-80, 25}, 32);
    hud::GemIcon(pickups->transform(), {-80, -20}, 34);

    // Armed or unarmed, as the character's equipment slot says.
    SceneObject* weapon = ui::Panel("WeaponIcon", in, ui::Place::At({1, 0}, {-100, 420}, {90, 90}));
    // Both icons fill the same square, so showing one means hiding the other.
    SceneObject* armed =
        ui::Image("ArmedIcon", weapon->transform(), ui::Place::Fill(), Color(0.9f, 0.3f, 0.2f, 1))->gameObject();
    SceneObject* unarmed =
        ui::Image("UnarmedIcon", weapon->transform(), ui::Place::Fill(), Color(0.6f, 0.6f, 0.6f, 1))->gameObject();
    auto* display = weapon->AddComponent<ItemDisplayHelper>();
    display->equipmentDisplay = player.root->GetComponent<character::EquipmentDisplay>();
    engine::Ref<SceneObject> armedRef(armed), unarmedRef(unarmed);
    // Each event sets both icons outright instead of toggling them, so a repeated event leaves the
    // display as it was.
    display->OnArmedEvent.AddListener([armedRef, unarmedRef] {
        if (armedRef) armedRef->SetActive(true);
        if (unarmedRef) unarmedRef->SetActive(false);
    });
    display->OnUnArmedEvent.AddListener([armedRef, unarmedRef] {
        if (armedRef) armedRef->SetActive(false);
        if (unarmedRef) unarmedRef->SetActive(true);
    });
    hud::BuildMinimap(in);

    // The driving side of the HUD: the vehicles show the start button once a car is entered.
    s.controls =
        ui::Panel("DrivingControls", in, ui::Place::At({0.5f, 0}, {0, 110}, {900, 180}), Color(0, 0, 0, 0.25f));
    // Start and Stop share one place and size, and both begin hidden; whoever shows one has to
    // hide the other. They are children of the in-game screen, not of DrivingControls, so hiding
    // that panel leaves them as they are.
    auto* start = ui::Button("EngineStartButton", in, ui::Place::At({1, 0}, {-120, 120}, {200, 90}), "Start",
                             Color(0.2f, 0.7f, 0.3f, 1));
    OnClick(start, &GameManager::OnEngineStartButton);
    s.engineStart = start->gameObject();
    s.engineStart->SetActive(false);
    auto* stop = ui::Button("EngineStopButton", in, ui::Place::At({1, 0}, {-120, 120}, {200, 90}), "Stop",
                            Color(0.8f, 0.25f, 0.2f, 1));
    OnClick(stop, &GameManager::OnEngineStopButton);
    s.engineStop = stop->gameObject();
    s.engineStop->SetActive(false);
}

// Builds the other nine screens as siblings of the in-game one. Their buttons only call the
// gameplay controller and never switch a panel themselves, so all changes of screen stay in one
// place.
void BuildPanels(Screens& s, engine::Transform* hud) {
    const Color dim(0, 0, 0, 0.7f);
    s.pause = Screen("PauseScreen", hud, dim);
    Title(s.pause->transform(), "Paused");
    // Escape pauses and, on the pause screen, resumes.
    auto* resume = CenterButton("ResumeButton", s.pause->transform(), 80, "Resume [Esc]");
    // The same key as the pause button's. The two do not compete as long as only one of their
    // screens is shown at a time.
    resume->gameObject()->AddComponent<engine::ui::KeyShortcut>()->keys = {engine::KeyCode::Escape};
    OnClick(resume, &GameManager::OnResumeButton);
    OnClick(CenterButton("RestartButton", s.pause->transform(), -20, "Restart"), &GameManager::OnRestartButton);
    OnClick(CenterButton("HomeButton", s.pause->transform(), -120, "Home"), &GameManager::OnHomeButton);

    s.fail = Screen("FailScreen", hud, Color(0.25f, 0, 0, 0.75f));
    Title(s.fail->transform(), "Level Failed", Color(1, 0.4f, 0.35f, 1));
    OnClick(CenterButton("RestartButton", s.fail->transform(), 40, "Restart"), &GameManager::OnRestartButton);
    OnClick(CenterButton("HomeButton", s.fail->transform(), -60, "Home"), &GameManager::OnHomeButton);

    s.win = Screen("WinScreen", hud, Color(0, 0.15f, 0.05f, 0.75f));
    Title(s.win->transform(), "Level Complete", Color(0.5f, 1, 0.5f, 1));
    s.winCoins = ui::Label("CoinText", s.win->transform(), ui::Place::At({0.5f, 0.62f}, {0, 0}, {600, 50}),
                           "Coins collected", 30);
    s.winTime = ui::Label("WinTimeText", s.win->transform(), ui::Place::At({0.5f, 0.56f}, {0, 0}, {600, 50}),
                          "Well driven!", 30);
    s.winTotal = ui::Label("TotalWinRewardText", s.win->transform(), ui::Place::At({0.5f, 0.5f}, {0, 0}, {600, 50}),
                           "Reward paid into your coins", 30);
    OnClick(CenterButton("NextButton", s.win->transform(), -60, "Next"), &GameManager::OnNextButton);
    OnClick(CenterButton("RestartButton", s.win->transform(), -150, "Restart"), &GameManager::OnRestartButton);
    OnClick(CenterButton("HomeButton", s.win->transform(), -240, "Home"), &GameManager::OnHomeButton);

    s.adsLoading = Screen("AdsLoadingScreen", hud, dim);
    Title(s.adsLoading->transform(), "Loading ad...");

    s.loading = Screen("LoadingScreen", hud, Color(0.05f, 0.06f, 0.1f, 1));
    Title(s.loading->transform(), "Back to the menu");
    auto* bar = ui::ProgressBar("ProgressBar", s.loading->transform(), ui::Place::At({0.5f, 0.4f}, {0, 0}, {800, 24}));
    auto* percent =
        ui::Label("Percent", s.loading->transform(), ui::Place::At({0.5f, 0.4f}, {0, 40}, {200, 40}), "0%", 24);
    auto* status = ui::Label("Status", s.loading->transform(), ui::Place::At({0.5f, 0.3f}, {0, 0}, {600, 36}), "", 20);
    // Added while the panel is still hidden, so the bar, the texts and the target scene are all
    // set before the screen is first shown.
    auto* loading = s.loading->AddComponent<Loading>();
    loading->loadingType = SceneLoadingType::Dynamic;
    loading->slider = bar;
    loading->progressText = percent;
    loading->loadingText = status;
    loading->sceneIndex = kMenuScene;

    // Left transparent, so the camera's shot stays visible between the bars.
    s.cutScene = Screen("CutSceneScreen", hud);
    engine::ui::RectTransform* topBar = Bar("TopBar", s.cutScene->transform(), true);
    engine::ui::RectTransform* bottomBar = Bar("BottomBar", s.cutScene->transform(), false);
    s.cutSceneBars = s.cutScene->AddComponent<engine::Animator>();
    s.cutSceneBars->SetRuntimeAnimatorController(BarsController());
    engine::Ref<engine::ui::RectTransform> topRef(topBar), bottomRef(bottomBar);
    // The name must match the curves in BarsController. One value sizes both bars, and the 0 for x
    // keeps them at the full width given by their anchors.
    s.cutSceneBars->BindProperty("barHeight", [topRef, bottomRef](float h) {
        if (topRef) topRef->SetSizeDelta({0, h});
        if (bottomRef) bottomRef->SetSizeDelta({0, h});
    });

    s.setting = Screen("SettingScreen", hud, dim);
    Title(s.setting->transform(), "Settings");
    OnClick(CenterButton("BackButton", s.setting->transform(), -120, "Back"), &GameManager::OnBackFromSetting);

    s.characterSelection = Screen("CharacterSelectionScreen", hud, dim);
    Title(s.characterSelection->transform(), "Choose your character");

    s.death = Screen("DeathScreen", hud, Color(0.2f, 0, 0, 0.6f));
    Title(s.death->transform(), "Wasted", Color(1, 0.3f, 0.3f, 1));
}

}  // namespace

// Builds three canvases whose orders decide what covers what: the HUD at 10, the dialogue at 20
// and the overlay at 40. The loading panel and the black fade therefore cover the objective text
// as well.
Screens BuildScreens(const Player& player) {
    Screens s;
    SceneObject* hud = ui::Canvas("GameplayHUD", 10);
    // The group sits on the HUD's root, so hudAlpha fades all ten screens together. The dialogue
    // and the overlay have canvases of their own and are not touched by it.
    auto* hudGroup = hud->AddComponent<engine::ui::CanvasGroup>();
    s.canvases = hud->AddComponent<engine::Animator>();
    s.canvases->SetRuntimeAnimatorController(CanvasFadeController());
    engine::Ref<engine::ui::CanvasGroup> groupRef(hudGroup);
    s.canvases->BindProperty("hudAlpha", [groupRef](float a) {
        if (groupRef) groupRef->alpha = a;
    });

    BuildInGame(s, hud->transform(), player);
    BuildPanels(s, hud->transform());

    // Above the HUD: the panel that holds the game still until the city is there.
    SceneObject* overlay = ui::Canvas("GameplayOverlay", 40);
    s.cityLoading = Screen("CityLoadingScreen", overlay->transform(), Color(0.05f, 0.06f, 0.1f, 1));
    Title(s.cityLoading->transform(), "Loading the city...");
    {
        // Filled in only while the city's navigation mesh is baked at load.
        auto* progress = overlay->AddComponent<CityLoadingProgress>();
        // The component lives on the overlay, which stays active, and not on the panel it reports
        // to, which starts hidden. Hiding the panel therefore does not switch the component off.
        progress->panel = s.cityLoading;
        progress->bar = ui::ProgressBar("NavBakeProgress", s.cityLoading->transform(),
                                        ui::Place::At({0.5f, 0.4f}, {0, 0}, {800, 24}));
        progress->status = ui::Label("NavBakeStatus", s.cityLoading->transform(),
                                     ui::Place::At({0.5f, 0.3f}, {0, 0}, {700, 36}), "", 22);
    }

    SceneObject* black = ui::Panel("BlackScreen", overlay->transform(), ui::Place::Fill(), Color::black);
    // The black sheet stays active and is faded through the group's alpha, starting at 0, where it
    // cannot be seen.
    s.blackScreen = black->AddComponent<engine::ui::CanvasGroup>();
    s.blackScreen->alpha = 0;
    // The sheet covers the whole screen above the HUD and the dialogue. If it took raycasts, it
    // would swallow their clicks even while invisible.
    s.blackScreen->blocksRaycasts = false;
    s.blackScreen->interactable = false;
    if (auto* img = black->GetComponent<engine::ui::Image>()) img->raycastTarget = false;

    // Shown by switching the object on and off, unlike the black sheet, and it lets clicks through
    // while it is up.
    s.vintage = ui::Image("VintageFlash", overlay->transform(), ui::Place::Fill(), Color(1, 1, 1, 0.6f));
    s.vintage->raycastTarget = false;
    s.vintage->gameObject()->SetActive(false);

    // The objective text, typed out letter by letter, with its OK button.
    s.dialogueCanvas = ui::Canvas("DialogueCanvas", 20);
    s.objectiveContainer =
        ui::Panel("ObjectiveContainer", s.dialogueCanvas->transform(),
                  ui::Place::At({0.5f, 0.22f}, {0, 0}, {1000, 200}), Color(0.05f, 0.08f, 0.14f, 0.9f));
    // Only the container is hidden; its canvas stays active. The text and the OK button are inside
    // the container, so they appear and vanish with it.
    s.objectiveContainer->SetActive(false);
    s.objectiveText = ui::Label("ObjectiveText", s.objectiveContainer->transform(),
                                ui::Place::At({0.5f, 0.6f}, {0, 0}, {940, 110}), "", 30);
    s.objectiveText->gameObject()->AddComponent<TypeWriterUI>()->timeBtwChars = 0.03f;
    OnClick(
        ui::Button("OKButton", s.objectiveContainer->transform(), ui::Place::At({0.5f, 0}, {0, 45}, {200, 64}), "OK"),
        &GameManager::OnObjectiveOKButton);
    return s;
}

}  // namespace content::gameplay
