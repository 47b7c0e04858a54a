/*
 * Drives the menu's navigation: whether touches count, which root screen is visible, and how a
 * button leads from one screen to the next. A click goes through MenuButtonController::Transition,
 * which plays animations, holds an ad-loading pause or goes straight to
 * MenuScreenManager::SwitchCanvas. A root switched on by other code reports itself from OnEnable
 * to NoteShown, so lastActiveCanvas follows both routes. Buttons look the managers up in OnStart
 * and rely on their instances being set by then.
 */
#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/persist/PreferenceStore.h"
#include "game/core/GameDataAssets.h"
#include "game/flow/SoundManager.h"
#include "game/menu/MenuBackgroundMusic.h"
#include "game/menu/MenuButtonController.h"
#include "game/menu/MenuInput.h"
#include "game/menu/MenuManager.h"
#include "game/menu/MenuScreenManager.h"
#include "game/menu/MenuScreenSwitcher.h"
#include "game/menu/PanelSwitchAnimator.h"
#include "game/menu/RunMode.h"
#include "game/services/AdsWrapper.h"

using Tovrin::Advertisement::AdsWrapper;

namespace {
// Both flags stay false until Set is called, so MenuManager's development switches are refused by
// default.
bool developmentRun = false;
bool logsRead = false;
}  // namespace

bool RunMode::Development() {
    return developmentRun;
}
bool RunMode::KeepsLogs() {
    return logsRead;
}
void RunMode::Set(bool development, bool keepsLogs) {
    developmentRun = development;
    logsRead = keepsLogs;
}

void MenuInput::Set(bool on) {
    MenuManager* m = MenuManager::ExistingInstance();
    if (m && m->eventSystem) m->eventSystem->SetActive(on);
}

// Input counts as on when there is no manager or event object, since Set could not have turned it
// off in that case.
bool MenuInput::IsOn() {
    MenuManager* m = MenuManager::ExistingInstance();
    return !m || !m->eventSystem || m->eventSystem->activeSelf();
}

void MenuInput::AfterPanelShown(engine::SceneObject* panel) {
    if (!panel) {
        Set(true);
        return;
    }
    // One marked component is enough: its opening turns input on when it ends, and doing it here
    // would let touches through during the animation.
    for (auto* c : panel->GetComponentsInChildren<engine::Component>(false))
        if (dynamic_cast<IReenablesMenuInput*>(c)) return;
    Set(true);
}

void MenuInput::PlayButtonSound() {
    if (auto* sm = SoundManager::Instance()) sm->PlayOnButtonSound();
}

// ---- MenuManager ----

void MenuManager::OnCreate() {
    if (!instance) instance = this;
    engine::Time::SetTimeScale(1);
    setupScriptable = engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup);
    if (clearData || addCoins) {
        if (!RunMode::Development()) {
            engine::Log::Warning("MenuManager: development switches ignored outside a --debug run");
        } else {
            // Clearing comes before the coin grant, so with both switches on the granted total
            // survives.
            if (clearData) {
                engine::Log::Warning("MenuManager: clearing every stored preference (development switch)");
                engine::Prefs::DeleteAll();
            }
            if (addCoins && setupScriptable) {
                engine::Log::Warning("MenuManager: total coins set to " + std::to_string(addCoinsAmount) +
                                     " (development switch)");
                engine::Prefs::SetInt(setupScriptable->totalCoinsPref, addCoinsAmount);
            }
        }
    }
    UpdateTotalCoins();
    if (garage) garage->SetActive(true);
}

void MenuManager::OnEnable() {
    Tovrin::Events::EventBus<OnCoinsCharged>::Register(&coinsChargedEventBinding);
}
void MenuManager::OnDisable() {
    Tovrin::Events::EventBus<OnCoinsCharged>::Deregister(&coinsChargedEventBinding);
}

void MenuManager::OnStart() {
    if (transitionAnimator) {
        transitionAnimator->gameObject()->SetActive(true);
        transitionAnimator->Play(openAnimation);
    }
    if (adsLoadingScreen) adsLoadingScreen->SetActive(false);
    if (auto* ads = AdsWrapper::ExistingInstance()) {
        ads->HideAllBanners();
        ads->ShowSmallBannerTopLeft();
        ads->ShowSmallBannerTopRight();
        ads->AnalyticsLog("Main_Menu");
    }
}

// Reads the stored preference, not the event, so the new total must be saved before OnCoinsCharged
// is raised or the label keeps the old number.
void MenuManager::UpdateTotalCoins() {
    if (!coinsText || !setupScriptable) return;
    coinsText->text = std::to_string(engine::Prefs::GetInt(setupScriptable->totalCoinsPref));
}

void MenuManager::OnExitEnterButton() {
    Tovrin::Events::EventBus<Tovrin::Advertisement::OnEnterLeftSidedAd>::Raise({});
}
void MenuManager::OnExitNoButton() {
    Tovrin::Events::EventBus<Tovrin::Advertisement::OnExitLeftSidedAd>::Raise({});
}

// The prefix test matches at position 0 and is case-sensitive, so an address that merely contains
// the scheme further on, or spells it in capitals, is refused before the device is asked.
void MenuManager::OpenURL(const std::string& _url) {
    MenuInput::PlayButtonSound();
    if (_url.empty()) {
        engine::Log::Error("MenuManager: no address configured for this button");
        return;
    }
    // Addresses come from content; only secure web pages (the store's included) may leave the game.
    if (_url.rfind("https://", 0) != 0 || !engine::Device::IsOpenableUrl(_url)) {
        engine::Log::Warning("MenuManager: refused to open address: " + _url);
        return;
    }
    engine::Device::OpenURL(_url);
}

// ---- MenuScreenManager ----

void MenuScreenManager::OnCreate() {
    if (!instance) instance = this;
    for (auto& c : canvasControllerList)
        if (c) c->gameObject()->SetActive(false);
    SwitchCanvas(ScreenType::MainMenu);
}

void MenuScreenController::OnEnable() {
    if (MenuScreenManager* m = MenuScreenManager::ExistingInstance()) m->NoteShown(this);
}

// Follows a root that was switched on without SwitchCanvas, such as the target of a closing panel.
// It also runs during SwitchCanvas, from the new root's OnEnable, but then finds the previous root
// already off.
void MenuScreenManager::NoteShown(MenuScreenController* shown) {
    if (!shown || lastActiveCanvas.get() == shown) return;
    // Only a root this manager knows takes part; the first switch decides what is shown.
    if (std::find(canvasControllerList.begin(), canvasControllerList.end(), engine::Ref<MenuScreenController>(shown)) ==
        canvasControllerList.end())
        return;
    engine::Ref<MenuScreenController> previous = lastActiveCanvas;
    lastActiveCanvas = shown;
    if (previous && previous->gameObject()->activeSelf()) previous->gameObject()->SetActive(false);
}

// The old root goes off before the search, so asking for the screen already shown switches it off
// and on again. The first entry with the type wins; later duplicates are left alone.
void MenuScreenManager::SwitchCanvas(ScreenType type) {
    if (lastActiveCanvas) lastActiveCanvas->gameObject()->SetActive(false);
    for (auto& c : canvasControllerList) {
        if (c && c->screenType == type) {
            c->gameObject()->SetActive(true);
            lastActiveCanvas = c;
            return;
        }
    }
    // The old root is already hidden here, and the empty record keeps the next switch from
    // touching it.
    lastActiveCanvas.reset();
    engine::Log::Warning("The desired canvas was not found!");
}

// ---- MenuScreenSwitcher ----

void MenuScreenSwitcher::OnStart() {
    _button = GetComponent<engine::ui::Button>();
    if (!menuCanvasManager) menuCanvasManager = MenuScreenManager::ExistingInstance();
    if (_button) token_ = _button->onClick.AddListener([this] { OnButtonClicked(); });
}

void MenuScreenSwitcher::OnDestroy() {
    if (_button) _button->onClick.RemoveListener(token_);
}

void MenuScreenSwitcher::OnButtonClicked() {
    if (menuCanvasManager) menuCanvasManager->SwitchCanvas(desiredScreenType);
}

// ---- MenuButtonController ----

void MenuButtonController::OnStart() {
    button = GetComponent<engine::ui::Button>();
    if (button) clickToken_ = button->onClick.AddListener([this] { OnButtonClicked(); });
    canvasManager = MenuScreenManager::ExistingInstance();
    menuManager = MenuManager::ExistingInstance();
    if (menuManager) animator = menuManager->transitionAnimator;
}

void MenuButtonController::OnDestroy() {
    if (button) button->onClick.RemoveListener(clickToken_);
}

void MenuButtonController::OnEnable() {
    Tovrin::Events::EventBus<OnSwitchPanel>::Register(&panelSwitchEventBinding);
}
void MenuButtonController::OnDisable() {
    Tovrin::Events::EventBus<OnSwitchPanel>::Deregister(&panelSwitchEventBinding);
}

void MenuButtonController::SwitchCanvas(ScreenType type) {
    if (canvasManager) canvasManager->SwitchCanvas(type);
}

void MenuButtonController::OnButtonClicked() {
    MenuInput::PlayButtonSound();
    Transition(_buttonParam);
    if (buttonType == ButtonType::Quit_Game_Yes) engine::Application::Quit();
}

// The last request is remembered per component, so the same state is not restarted. Nothing is
// remembered without an animator, and a state requested by another button is not seen here.
void MenuButtonController::PlayState(const std::string& state) {
    if (!animator || state == _currentState) return;
    animator->Play(state);
    _currentState = state;
}

// Three routes: with an animator, the routine decides about the ad pause after the close
// animation; without one, an ad button that is online pauses at once; otherwise the screen changes
// within this call.
void MenuButtonController::Transition(ButtonParam p) {
    if (menuManager && menuManager->transitionAnimator) {
        StartRoutine(AnimatedTransition(p));
        return;
    }
    if (p.showAdsLoading && AdsWrapper::IsOnline()) {
        if (menuManager && menuManager->adsLoadingScreen) menuManager->adsLoadingScreen->SetActive(true);
        StartRoutine(AdsLoadingPause(p, false));
        return;
    }
    SwitchCanvas(p.screen);
}

engine::Routine MenuButtonController::AnimatedTransition(ButtonParam p) {
    PlayState(p.closeAnimation);
    // A play request applies at the controller's next update, so this is the state now playing.
    const float length = animator ? animator->GetCurrentAnimatorStateInfo(0).length : 0.0f;
    auto wait = engine::Seconds(length);
    co_await wait;
    // The connection is checked after the animation, so one lost in the meantime leads to the
    // plain switch.
    if (p.showAdsLoading && AdsWrapper::IsOnline()) {
        if (menuManager && menuManager->adsLoadingScreen) menuManager->adsLoadingScreen->SetActive(true);
        StartRoutine(AdsLoadingPause(p, true));
    } else {
        SwitchCanvas(p.screen);
    }
    PlayState(p.openAnimation);
}

// Holds the loading screen for 1.0 + 0.5 = 1.5 real seconds. The waits must be RealSeconds because
// a wait in game time would not end while the scale is 0.
engine::Routine MenuButtonController::AdsLoadingPause(ButtonParam p, bool animated) {
    engine::Time::SetTimeScale(0);
    auto first = engine::RealSeconds(1.0f);
    co_await first;
    auto second = engine::RealSeconds(0.5f);
    co_await second;
    // Sets 1, not the scale found on entry, and does so before the switch so the new screen opens
    // in running time.
    engine::Time::SetTimeScale(1);
    if (menuManager && menuManager->adsLoadingScreen) menuManager->adsLoadingScreen->SetActive(false);
    SwitchCanvas(p.screen);
    if (animated) PlayState(p.openAnimation);
}

// ---- PanelSwitchAnimator ----

void PanelSwitchAnimator::ToggleObjectAnimation(const std::string& anim, engine::SceneObject* enable,
                                                engine::SceneObject* disable) {
    StartRoutine(Toggle(anim, enable, disable));
}

// The name is taken by value and the objects as Refs because the routine uses them after the
// caller's arguments are gone.
engine::Routine PanelSwitchAnimator::Toggle(std::string anim, engine::Ref<engine::SceneObject> enable,
                                            engine::Ref<engine::SceneObject> disable) {
    if (animator && anim != _currentState) {
        animator->Play(anim);
        _currentState = anim;
    }
    // Without an animator the wait is 0 seconds and the objects are still swapped.
    const float length = animator ? animator->GetCurrentAnimatorStateInfo(0).length : 0.0f;
    auto wait = engine::Seconds(length);
    co_await wait;
    // The new object comes on before the old one goes off; if both are the same object, it ends up
    // off.
    if (enable) enable->SetActive(true);
    if (disable) disable->SetActive(false);
}

void MenuBackgroundMusic::OnStart() {
    if (auto* sm = SoundManager::Instance()) sm->PlayMenuBG();
}
