/*
 * Runs one level from scene load to outcome: it reads the chosen mode and level, waits for the
 * city, starts the level, then switches screens, game time and the timer through one state value.
 * Button handlers, timers and outcome calls end in SetState, and UpdateGameplayState applies or
 * refuses the new state. Many flows pass through AfterInterstitial, so their second half may run
 * when the game has moved on; pending flags and state checks guard that gap. Win and fail exclude
 * each other through shared flags, and leaving means reloading the scene, with the next level
 * index kept in the setup asset.
 */
#include "game/gameplay/GameManager.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/MethodRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Text.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/tween/UiTweens.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"
#include "game/core/StoredCounters.h"
#include "game/flow/AssetLoader.h"
#include "game/flow/SoundManager.h"
#include "game/gameplay/LevelInfo.h"
#include "game/gameplay/TimerController.h"
#include "game/services/AdsWrapper.h"

using engine::Log;
using Tovrin::Advertisement::AdAction;
using Tovrin::Advertisement::AdsWrapper;
using Tovrin::Advertisement::OnEnterLeftSidedAd;
using Tovrin::Advertisement::OnExitLeftSidedAd;

namespace {
constexpr float kAdvertisementInterval = 60;  // seconds of unpaused play between runtime interstitials
// Game-time seconds the death screen stays up before DeathDelay turns the death into a fail.
constexpr float kDeathToFail = 5;
constexpr float kEngineStartSeconds = 1.5f;
constexpr float kFlashSeconds = 0.25f;

// Accepts an empty reference, so a screen or button left unset in the editor is skipped without a
// crash.
void SetActive(const engine::Ref<engine::SceneObject>& obj, bool on) {
    if (obj) obj->SetActive(on);
}

// The result may be null, so each use below tests it first; a scene without a sound manager plays
// on silently.
SoundManager* Sound() {
    return SoundManager::Instance();
}
}  // namespace

// Gives the state names used in log lines. The switch has no default, which lets a compiler warn
// when a new state is not listed; a value outside the enum falls through to "Unknown".
std::string_view GameplayScreensName(GameplayScreens s) {
    switch (s) {
        case GameplayScreens::None:
            return "None";
        case GameplayScreens::Resume:
            return "Resume";
        case GameplayScreens::Pause:
            return "Pause";
        case GameplayScreens::Win:
            return "Win";
        case GameplayScreens::Fail:
            return "Fail";
        case GameplayScreens::CutScene:
            return "CutScene";
        case GameplayScreens::AdsLoading:
            return "AdsLoading";
        case GameplayScreens::Loading:
            return "Loading";
        case GameplayScreens::Setting:
            return "Setting";
        case GameplayScreens::Death:
            return "Death";
        case GameplayScreens::CharacterSelection:
            return "CharacterSelection";
    }
    return "Unknown";
}

// ---------------------------------------------------------------- set-up

void GameManager::OnCreate() {
    // Frozen screens set the scale to 0, and OnRestartButton reloads the scene without touching
    // it, so each new manager sets normal speed itself.
    engine::Time::SetTimeScale(1);

    setupScriptable = engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup);
    if (!setupScriptable) {
        Log::Error(std::string("GameManager: the setup asset ") + AssetPaths::kSetup +
                   " is missing; the level is not set up");
        return;
    }
    // These indices are how a choice reaches a freshly loaded scene: OnNextButton writes the level
    // index here before it reloads, and a restart leaves it alone and so gets the same level
    // again.
    levelNumber = setupScriptable->sLevelIndex;
    selectedMode = setupScriptable->sModeIndex;
    vehicleNumber = setupScriptable->sVehicleIndex;

    const SetupSO& keys = *setupScriptable;
    controlIndex = engine::Prefs::GetInt(keys.controlPref);
    sfxVolume = engine::Prefs::GetFloat(keys.sFXVolumePref, 1.0f);
    musicVolume = engine::Prefs::GetFloat(keys.bGVolumePref, 1.0f);
    muteSound = engine::Prefs::GetInt(keys.muteAudioPref);
    musicMuteSound = engine::Prefs::GetInt(keys.musicMutePref, 1);  // 1 = audible, also when never stored
    sfxMuteSound = engine::Prefs::GetInt(keys.sFXMutePref, 1);

    if (modeLevelSetup.empty()) {
        Log::Error("GameManager: no mode is set up (modeLevelSetup is empty); the level is not set up");
        return;
    }
    // The fallback changes only this run's selectedMode. The asset keeps the bad index until
    // OnNextButton wraps after the last level and resets it.
    if (selectedMode < 0 || selectedMode >= static_cast<int>(modeLevelSetup.size())) {
        Log::Error(engine::Format("GameManager: mode {0} is not set up ({1} modes); mode 0 is played instead",
                                  selectedMode, static_cast<int>(modeLevelSetup.size())));
        selectedMode = 0;
    }
    const ModeLevelSetup& mode = modeLevelSetup[static_cast<size_t>(selectedMode)];
    environmentObj = mode.environmentObj;
    levelsParentObj = mode.levelsParentObj;
    vehiclesParentObj = mode.vehiclesParentObj;
    timeController = mode.timeController;
    levelWinReward = mode.levelWinReward;

    const std::string levelSelectPath = AssetPaths::LevelSelect(selectedMode);
    currentLevelSelectSO = engine::LoadDataAsset<LevelSelectSO>(levelSelectPath);
    if (!currentLevelSelectSO) {
        Log::Error("GameManager: the level-select asset " + levelSelectPath + " is missing; the level is not set up");
        return;
    }

    // The driving controls stay hidden until EngineStart has finished its wait.
    SetActive(controls, false);

    AssetLoader* loader = AssetLoader::instance();
    if (!loader) {
        Log::Error("GameManager: there is no AssetLoader; the level starts without the city environment");
        StartLevel();
        return;
    }
    // The load may finish after this manager is destroyed. The callback therefore holds a checked
    // reference and not a bare this, and tests it before use.
    engine::Ref<GameManager> self(this);
    engine::SceneObject* city = loader->InstantiateAsset_Index_Return(0, nullptr, [self](engine::SceneObject* arrived) {
        GameManager* gm = self.get();
        if (!gm) {
            // The scene this city was asked for is gone; it must not turn up in the next one.
            if (arrived) engine::Destroy(arrived);
            return;
        }
        gm->ContinueSetupWithCity(arrived);
    });
    // A city that is available at once comes back as the return value, and the level starts in the
    // same call. A null result means it has to be waited for, or that there is no asset to load,
    // which the next test tells apart.
    if (city) {
        selectedEnvironment = city;
        city->SetActive(true);
        StartLevel();
        return;
    }
    if (loader->AssetReferences.empty()) {
        Log::Error("GameManager: the AssetLoader names no asset 0; the level starts without the city environment");
        StartLevel();
        return;
    }
    // Never a level without its city: hold everything still behind the loading panel.
    waitingForCity_ = true;
    // The front entry belongs to index 0, the asset requested above. OnUpdate uses this label to
    // ask whether the load is still running, so the two must stay in step.
    cityLabel_ = loader->AssetReferences.front();
    Log::Info("GameManager: waiting for the city environment");
    HideAllScreens();
    ShowScreen(cityLoadingScreen, true);
    // Stops game time during the wait; the Resume state set in StartLevel brings it back to 1.
    engine::Time::SetTimeScale(0);
}

// Ends the wait once, called either by the loader's callback with the city or by OnUpdate with
// null after a failed load. Clearing waitingForCity_ first matters twice: a later call cannot
// start the level again, and UpdateGameplayState ignores states while the flag is set, so
// StartLevel's Resume would otherwise be lost.
void GameManager::ContinueSetupWithCity(engine::SceneObject* city) {
    if (!waitingForCity_) {
        if (city) engine::Destroy(city);  // a second copy nobody asked for
        return;
    }
    waitingForCity_ = false;
    ShowScreen(cityLoadingScreen, false);
    if (city) {
        selectedEnvironment = city;
        city->SetActive(true);
    }
    StartLevel();
}

// Picks and activates the level object, then switches to play. The early returns leave
// levelStarted_ false, and LevelWin and LevelFailed then ignore their calls, so a level that never
// began cannot pay or fail.
void GameManager::StartLevel() {
    if (!levelsParentObj) {
        Log::Error(
            engine::Format("GameManager: mode {0} has no levels parent; the level is not started", selectedMode));
        return;
    }
    levelsParentObj->SetActive(true);
    const int children = levelsParentObj->transform()->childCount();
    // The smaller of the asset's count and the objects really in the scene is used, so GetChild
    // below stays in range. With totalLevels 10, 8 children and levelNumber 12, total is 8 and
    // level 7 is played.
    const int total = currentLevelSelectSO ? std::min(currentLevelSelectSO->totalLevels, children) : children;
    if (total <= 0) {
        Log::Error(engine::Format("GameManager: mode {0} has no levels under {1}; the level is not started",
                                  selectedMode, levelsParentObj->name()));
        return;
    }
    if (levelNumber < 0 || levelNumber >= total) {
        const int clamped = std::clamp(levelNumber, 0, total - 1);
        Log::Warning(engine::Format("GameManager: level {0} is outside the {1} levels of mode {2}; level {3} is played",
                                    levelNumber, total, selectedMode, clamped));
        levelNumber = clamped;
    }
    engine::SceneObject* level = levelsParentObj->transform()->GetChild(levelNumber)->gameObject();
    selectedLevel = level;
    level->SetActive(true);
    levelInfo = level->GetComponent<LevelInfo>();
    if (levelInfo) {
        useTimer = levelInfo->useTimer;
    } else {
        Log::Error("GameManager: level " + level->name() + " has no LevelInfo");
        // Without a LevelInfo the level runs untimed, and LevelWin falls back to a delay of 5
        // seconds.
        useTimer = false;
    }
    if (!useTimer) SetActive(timerContainer, false);
    levelStarted_ = true;

    SetState(GameplayScreens::Resume);
    if (SoundManager* s = Sound()) s->PlayGameplayBG();
    StartRuntimeCommercial();
    if (AdsWrapper* ads = AdsWrapper::GetInstance()) {
        ads->HideAllBanners();
        ads->ShowSmallBannerTopLeft();
        ads->ShowSmallBannerTopRight();
    }
}

void GameManager::OnUpdate() {
    if (waitingForCity_) {
        // A load that failed (or a loader that went away) hands nothing over: start without the city
        // rather than hold the player on the loading panel for good.
        AssetLoader* loader = AssetLoader::instance();
        // Any status other than Loading ends the wait. A city that arrives after that is destroyed
        // by ContinueSetupWithCity, because the level has already started without it.
        if (!loader || loader->GetAssetStatus(cityLabel_) != AssetStatus::Loading) {
            Log::Error("GameManager: the city environment " + cityLabel_ +
                       " did not load; the level starts without it");
            ContinueSetupWithCity(nullptr);
        }
        return;
    }
    if (state != GameplayScreens::Loading) return;
    // The loading screen's own loader needs the game running whatever froze it before.
    if (useTimer) timeRunning = true;
    engine::Time::SetTimeScale(1);
}

void GameManager::OnDestroy() {
    // Leaving the scene: a countdown of ours must not stay on the facade's overlay.
    StopRoutine(runtimeInterstitial);
    runtimeInterstitial = {};
    // Cancels only a countdown this manager asked for; the flag is cleared when the countdown's
    // callback runs or when it is cancelled.
    if (countdownRequested_) {
        countdownRequested_ = false;
        if (AdsWrapper* ads = AdsWrapper::ExistingInstance()) ads->CancelLoadingCount();
    }
}

// ---------------------------------------------------------------- state switch

void GameManager::ShowScreen(const engine::Ref<engine::SceneObject>& screen, bool on) {
    SetActive(screen, on);
}

// Clears the way for the one screen the next state shows. The city loading panel is not in this
// list: OnCreate shows it after this call and ContinueSetupWithCity hides it. A new state screen
// must be added here or it will stay up under the next one.
void GameManager::HideAllScreens() {
    ShowScreen(failScreen, false);
    ShowScreen(winScreen, false);
    ShowScreen(adsLoadingScreen, false);
    ShowScreen(loadingScreen, false);
    ShowScreen(pauseScreen, false);
    ShowScreen(inGameScreen, false);
    ShowScreen(cutSceneScreen, false);
    ShowScreen(settingScreen, false);
    ShowScreen(deathScreen, false);
    ShowScreen(characterSelectionScreen, false);
}

// Decides which states may still be applied once the level is over; the order of the tests
// matters. A requested fail admits only Fail, an open win panel only Win, and the delay before
// that panel only None and Win. For example, a Resume that arrives during the win delay is
// refused, so the HUD does not return, while the Win that follows is let through.
bool GameManager::StateAllowedAfterOutcome(GameplayScreens s) const {
    if (s == GameplayScreens::Loading) return true;  // home from the win or fail screen
    if (failRequested_ || (showAds && !showWinPanel)) return s == GameplayScreens::Fail;
    if (showWinPanel) return s == GameplayScreens::Win;
    if (winDelayStarted_) return s == GameplayScreens::None || s == GameplayScreens::Win;
    return true;
}

// Stores the request before it is checked, so state may differ from what was asked when this
// returns. Callers must set their outcome flags first, since the check reads them.
void GameManager::SetState(GameplayScreens s) {
    state = s;
    UpdateGameplayState();
}

// Applies state to screens, time scale and timer. It first resets everything to running with all
// screens hidden, then shows one screen and freezes if needed, so no state has to undo what the
// previous one did.
void GameManager::UpdateGameplayState() {
    if (waitingForCity_) return;  // applied once the city is there and the level starts
    if (IsLevelOver() && !StateAllowedAfterOutcome(state)) {
        Log::Warning("GameManager: the level has its outcome; the " + std::string(GameplayScreensName(state)) +
                     " state is not applied");
        // Puts back the last state that was applied, so that state keeps matching the screen on
        // show; other methods compare against it.
        state = appliedState_;
        return;
    }
    appliedState_ = state;

    if (useTimer) timeRunning = true;
    engine::Time::SetTimeScale(1);
    if (dialogueCanvas && !dialogueCanvas->activeSelf()) dialogueCanvas->SetActive(true);

    HideAllScreens();

    // Pause, Win, Fail, AdsLoading and Setting freeze the game. Death and None must not, because
    // DeathDelay and WinDelay count game time and would never finish at scale 0.
    bool frozen = false;
    switch (state) {
        case GameplayScreens::None:
            SetActive(dialogueCanvas, false);
            break;
        case GameplayScreens::Resume:
            ShowScreen(inGameScreen, true);
            break;
        case GameplayScreens::Pause:
            ShowScreen(pauseScreen, true);
            frozen = true;
            break;
        case GameplayScreens::Win:
            ShowScreen(winScreen, true);
            frozen = true;
            break;
        case GameplayScreens::Fail:
            ShowScreen(failScreen, true);
            frozen = true;
            break;
        case GameplayScreens::CutScene:
            ShowScreen(cutSceneScreen, true);
            break;
        case GameplayScreens::AdsLoading:
            ShowScreen(adsLoadingScreen, true);
            frozen = true;
            break;
        case GameplayScreens::Loading:
            ShowScreen(loadingScreen, true);
            break;
        case GameplayScreens::Setting:
            ShowScreen(settingScreen, true);
            frozen = true;
            break;
        case GameplayScreens::Death:
            ShowScreen(deathScreen, true);
            break;
        case GameplayScreens::CharacterSelection:
            ShowScreen(characterSelectionScreen, true);
            break;
    }
    if (frozen) {
        engine::Time::SetTimeScale(0);
        if (useTimer) timeRunning = false;
    }
}

// ---------------------------------------------------------------- advertisement helpers

void GameManager::AfterInterstitial(std::function<void()> then) {
    AdsWrapper* ads = AdsWrapper::GetInstance();
    if (!ads) {
        // Quitting: no facade answers any more, and nothing is left to show.
        return;
    }
    ads->ShowInterstitialWithLoadingPanel(AdAction(this, std::move(then)), nullptr);
}

void GameManager::SendLevelEvent(const char* name) {
    if (AdsWrapper* ads = AdsWrapper::GetInstance())
        ads->AnalyticsLog(name, "Mode_" + std::to_string(selectedMode), "Level_" + std::to_string(levelNumber));
}

// Stops the old routine before starting a new one, so two timers never run side by side. Each
// resume therefore begins a full 60-second wait, whatever had already passed.
void GameManager::StartRuntimeCommercial() {
    StopRoutine(runtimeInterstitial);
    runtimeInterstitial = StartRoutine(RuntimeCommercial());
}

void GameManager::StopRuntimeCommercial() {
    StopRoutine(runtimeInterstitial);
    runtimeInterstitial = {};
    if (countdownRequested_) {
        // The countdown runs on game time: left alone on a frozen screen it would sit there for good.
        countdownRequested_ = false;
        if (AdsWrapper* ads = AdsWrapper::ExistingInstance()) ads->CancelLoadingCount();
    }
}

// Handles a single ad: it waits, asks for the countdown and ends. The callback starts the next
// round, so the interval is measured from the end of one ad and not from its start.
engine::Routine GameManager::RuntimeCommercial() {
    co_await engine::Seconds(kAdvertisementInterval);
    AdsWrapper* ads = AdsWrapper::GetInstance();
    if (!ads) co_return;
    // Set before the request, so a stop or scene change during the countdown knows there is
    // something to cancel.
    countdownRequested_ = true;
    ads->ShowInterstitialWithLoadingCount(AdAction(this, [this] {
        countdownRequested_ = false;
        StartRuntimeCommercial();
    }));
}

// ---------------------------------------------------------------- button flows

void GameManager::LevelPaused() {
    if (SoundManager* s = Sound()) s->PlayOnButtonSound();
    // One pending flag is shared by pause, back from settings, home and next, so a second press,
    // on the same button or another of these, is dropped while an ad is in progress.
    if (buttonFlowPending_ || IsLevelOver()) return;
    buttonFlowPending_ = true;
    // Remembered so the pause applies only to the situation it was asked in. If the player presses
    // pause in Resume and dies before the ad ends, state is Death by then and the pause is
    // dropped.
    const GameplayScreens askedFrom = state;
    AfterInterstitial([this, askedFrom] {
        buttonFlowPending_ = false;
        if (IsLevelOver()) {
            Log::Info("GameManager: pause skipped, the level has its outcome");
            return;
        }
        if (state != askedFrom) {
            Log::Info("GameManager: pause skipped, the game moved on to " + std::string(GameplayScreensName(state)));
            return;
        }
        SetState(GameplayScreens::Pause);
        StopRuntimeCommercial();
        Tovrin::Events::EventBus<OnEnterLeftSidedAd>::Raise({});
        SendLevelEvent("Level_Pause_");
    });
}

// Opens at once with no ad; the ad comes on the way back, in OnBackFromSetting. The ad timer is
// left alone because its wait is in game time, which this state freezes.
void GameManager::LevelSetting() {
    if (SoundManager* s = Sound()) s->PlayOnButtonSound();
    if (IsLevelOver()) return;
    SetState(GameplayScreens::Setting);
    SendLevelEvent("Level_Setting_");
}

void GameManager::OnBackFromSetting() {
    if (buttonFlowPending_) return;
    buttonFlowPending_ = true;
    AfterInterstitial([this] {
        buttonFlowPending_ = false;
        if (state != GameplayScreens::Setting) return;
        LevelResume();
    });
}

// Returns to play from pause or settings. It is ignored once the level is over, so a late resume
// cannot bring the HUD back over an outcome.
void GameManager::LevelResume() {
    if (SoundManager* s = Sound()) s->PlayOnButtonSound();
    if (IsLevelOver()) return;
    SetState(GameplayScreens::Resume);
    Tovrin::Events::EventBus<OnExitLeftSidedAd>::Raise({});
    StartRuntimeCommercial();
}

// Goes home through an ad. Unlike pause it does not test IsLevelOver, since the win and fail
// screens lead here too and StateAllowedAfterOutcome admits Loading in every case.
void GameManager::Loading() {
    if (buttonFlowPending_) return;
    buttonFlowPending_ = true;
    StopRuntimeCommercial();
    Tovrin::Events::EventBus<OnExitLeftSidedAd>::Raise({});
    const GameplayScreens askedFrom = state;
    AfterInterstitial([this, askedFrom] {
        buttonFlowPending_ = false;
        if (state != askedFrom) {
            Log::Info("GameManager: home skipped, the game moved on to " + std::string(GameplayScreensName(state)));
            return;
        }
        // From here OnUpdate holds the time scale at 1 on each frame while the loading screen is
        // up.
        SetState(GameplayScreens::Loading);
    });
}

void GameManager::OnRestartButton() {
    if (SoundManager* s = Sound()) s->PlayOnButtonSound();
    engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().buildIndex());
}

void GameManager::OnNextButton() {
    if (SoundManager* s = Sound()) s->PlayOnButtonSound();
    if (buttonFlowPending_) return;
    buttonFlowPending_ = true;
    if (useTimer) timeRunning = false;
    // Lifts the freeze of the win screen before the ad is requested.
    engine::Time::SetTimeScale(1);
    AfterInterstitial([this] {
        buttonFlowPending_ = false;
        levelNumber += 1;
        if (setupScriptable && currentLevelSelectSO) {
            // Level numbers start at 0. With totalLevels 10, finishing level 8 stores 9, while
            // finishing level 9 gives 10, which is out of range, and stores 0.
            if (levelNumber < currentLevelSelectSO->totalLevels) {
                setupScriptable->sLevelIndex = levelNumber;
            } else {
                // After the last level the same mode starts over from its first level.
                const int modes = static_cast<int>(modeLevelSetup.size());
                if (setupScriptable->sModeIndex < 0 || setupScriptable->sModeIndex >= modes)
                    setupScriptable->sModeIndex = 0;
                setupScriptable->sLevelIndex = 0;
            }
        }
        engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().buildIndex());
    });
}

// ---------------------------------------------------------------- outcomes

void GameManager::LevelWin() {
    if (!levelStarted_) {
        Log::Warning("GameManager: a win before the level started is ignored");
        return;
    }
    // The reward, the total and the next level's unlock reach the store together: a kill or a full
    // disk never leaves the coins paid with the level still locked.
    engine::PrefsBatch batch;
    // Kept in a local because addCoins turns true inside the block below, while the code after the
    // commit still has to know whether this call paid.
    const bool paying = !addCoins;
    if (paying) {
        if (SoundManager* s = Sound()) s->PlayLevelWinSound();
        StopRuntimeCommercial();
        if (setupScriptable) {
            const SetupSO& keys = *setupScriptable;
            // The level's coins are stored, read back and added to the win reward, and that sum
            // goes onto the total. With levelCoins 50, levelWinReward 200 and a stored total of
            // 1000, reward becomes 250 and the total 1250.
            engine::Prefs::SetInt(keys.levelCoinsPref, levelCoins);
            const int storedLevelCoins = StoredCounters::Read(keys.levelCoinsPref);
            reward = StoredCounters::AddClamped(storedLevelCoins, levelWinReward);
            engine::Prefs::SetInt(keys.totalCoinsPref,
                                  StoredCounters::AddClamped(StoredCounters::Read(keys.totalCoinsPref), reward));
        }
        if (carMainCamera && carMainCamera->transform()->childCount() > 0)
            carMainCamera->transform()->GetChild(0)->gameObject()->SetActive(true);
        addCoins = true;
    }

    if (currentLevelSelectSO) {
        const std::string& unlockKey = currentLevelSelectSO->prefName;
        const int unlocked = StoredCounters::Read(unlockKey);
        // Only a win on the newest open level moves the unlock. With 3 stored, winning level 3
        // stores 4, while replaying level 1 changes nothing because 3 is above 1.
        if (levelNumber < currentLevelSelectSO->totalLevels && unlocked <= levelNumber)
            engine::Prefs::SetInt(unlockKey, StoredCounters::AddClamped(unlocked, 1));
    }
    const bool saved = batch.Commit();
    if (paying && setupScriptable) {
        // After the commit: a failed batch is undone, and the player is shown what is really kept.
        totalReward = StoredCounters::Read(setupScriptable->totalCoinsPref);
        if (!saved)
            Log::Error("Level won, but the reward could not be saved; the balance stays " +
                       std::to_string(totalReward));
    }

    // One outcome per run: a win that comes after a fail, or a second win, only pays.
    if (showAds || failRequested_) return;
    // Silences the music but keeps the effects during the win delay; WinPanelStep restores the
    // music volume.
    if (SoundManager* s = Sound()) s->ChangeVolume(0, sfxVolume);
    if (winDelayStarted_) return;
    // Set before WinDelay starts, because from here on LevelFailed ignores its calls and only None
    // and Win pass the state check.
    winDelayStarted_ = true;
    StartRoutine(WinDelay(levelInfo ? levelInfo->winDelay : 5.0f));
}

// Clears the screen, lets the level run on for the delay, then goes through an ad to the panel.
// None keeps the time scale at 1, which the wait needs.
engine::Routine GameManager::WinDelay(float delay) {
    SetState(GameplayScreens::None);
    StopRuntimeCommercial();
    winPanelStateEnabled = true;
    co_await engine::Seconds(delay);
    AfterInterstitial([this] { WinPanelStep(); });
}

void GameManager::WinPanelStep() {
    // The step runs after an ad, so it checks again that no panel or fail got there first.
    if (!winPanelStateEnabled || showWinPanel || showAds) return;
    // Both flags must be set before SetState: showAds without showWinPanel reads as a fail in
    // StateAllowedAfterOutcome, and the Win state would be refused.
    showAds = showWinPanel = true;
    if (useTimer) timeRunning = false;
    engine::Time::SetTimeScale(1);
    SetState(GameplayScreens::Win);
    DeactivateLevelAndCity();
    if (SoundManager* s = Sound()) s->ChangeVolume(musicVolume, sfxVolume);
    Tovrin::Events::EventBus<OnEnterLeftSidedAd>::Raise({});
    SendLevelEvent("Level_Win_");
    Log::Info("Level won: mode " + std::to_string(selectedMode) + ", level " + std::to_string(levelNumber) +
              ", reward " + std::to_string(reward) + " coins, balance " + std::to_string(totalReward));
}

void GameManager::LevelFailed() {
    if (!levelStarted_) {
        Log::Warning("GameManager: a fail before the level started is ignored");
        return;
    }
    // The first outcome holds. A win still in its delay already counts, so a timeout or crash in
    // those seconds does not turn it into a fail.
    if (showAds || failRequested_ || winDelayStarted_) {
        Log::Info("GameManager: the level already has its outcome; the fail is ignored");
        return;
    }
    // Set before the ad, not after it, so a win that arrives while the ad is showing pays but
    // opens no win panel.
    failRequested_ = true;
    AfterInterstitial([this] { StartRoutine(FailRoutine()); });
}

// Shows the fail screen one frame after the ad has ended. showAds is taken before that wait, so a
// second run of this routine stops at its first line.
engine::Routine GameManager::FailRoutine() {
    if (showAds) co_return;
    showAds = true;
    StopRuntimeCommercial();
    co_await engine::NextFrame();
    SetState(GameplayScreens::Fail);
    DeactivateLevelAndCity();
    Tovrin::Events::EventBus<OnEnterLeftSidedAd>::Raise({});
    SendLevelEvent("Level_Failed_");
    Log::Info("Level failed: mode " + std::to_string(selectedMode) + ", level " + std::to_string(levelNumber));
}

// Switched off, not destroyed; both objects stay until the scene is reloaded.
void GameManager::DeactivateLevelAndCity() {
    SetActive(selectedLevel, false);
    SetActive(selectedEnvironment, false);
}

// Shows the death screen and lets it become a fail after a pause. deathPending_ is not cleared
// here or in DeathDelay, so one death is handled per scene load. The fail itself goes through
// LevelFailed, whose checks still apply if a win came in meanwhile.
void GameManager::OnDeath() {
    if (IsLevelOver() || deathPending_) return;
    deathPending_ = true;
    SetState(GameplayScreens::Death);
    StopRuntimeCommercial();
    StartRoutine(DeathDelay());
}

engine::Routine GameManager::DeathDelay() {
    co_await engine::Seconds(kDeathToFail);
    LevelFailed();
}

// ---------------------------------------------------------------- engine buttons

void GameManager::OnEngineStartButton() {
    if (SoundManager* s = Sound()) s->PlayOnButtonSound();
    StartRoutine(EngineStart());
}

// Hides the HUD while the start sound plays, then brings up the stop button, the HUD and the
// controls. If a win or fail arrives within the 1.5 seconds, the Resume at the end is refused and
// the outcome's screen stays.
engine::Routine GameManager::EngineStart() {
    SetState(GameplayScreens::None);
    SetActive(enginestartButton, false);
    if (SoundManager* s = Sound()) s->PlayEngineStartSound();
    co_await engine::Seconds(kEngineStartSeconds);
    SetActive(engineStopButton, true);
    SetActive(enginestartButton, false);
    if (canvasesAnimator) canvasesAnimator->Play("CanvasFadeAnimation");
    SetState(GameplayScreens::Resume);
    SetActive(controls, true);
}

void GameManager::OnEngineStopButton() {
    SetActive(controls, false);
    SetState(GameplayScreens::Resume);
    SetActive(enginestartButton, true);
    SetActive(engineStopButton, false);
}

// ---------------------------------------------------------------- objective text

bool GameManager::IsObjectivePanelOpen() const {
    return objectiveContainer && objectiveContainer->activeSelf();
}

// Closes an open panel first and shows the new text a frame later, so the panel really goes off
// and on again for each text. The close goes through the OK handler, click sound included.
void GameManager::DisplayDialogue(const std::string& dialogue) {
    if (IsObjectivePanelOpen()) OnObjectiveOKButton();
    StartRoutine(ShowDialogueNextFrame(dialogue));
}

// Takes the text by value: the routine goes on after the caller has returned, when a reference to
// the caller's string could be dangling.
engine::Routine GameManager::ShowDialogueNextFrame(std::string dialogue) {
    co_await engine::NextFrame();
    if (objectiveText) objectiveText->text = dialogue;
    SetActive(objectiveContainer, true);
    // The canvas may be off because the None state hides it; without this the text would be set
    // but not seen.
    if (dialogueCanvas && !dialogueCanvas->activeSelf()) dialogueCanvas->SetActive(true);
    ShowScreen(inGameScreen, false);
}

void GameManager::OnObjectiveOKButton() {
    if (SoundManager* s = Sound()) s->PlayOnButtonSound();
    if (!IsObjectivePanelOpen()) return;
    SetActive(objectiveContainer, false);
    // The HUD belongs to play only: closing a text over the pause or win screen must not bring it up.
    if (state == GameplayScreens::Resume) ShowScreen(inGameScreen, true);
}

// ---------------------------------------------------------------- effects and toggles

void GameManager::DisplayVintage(std::string _color) {
    if (!vintageImage || vintageImage->gameObject()->activeSelf()) return;
    if (SoundManager* s = Sound()) s->PlayCoinPickupSound();
    vintageImage->SetSprite(std::move(_color));
    vintageImage->gameObject()->SetActive(true);
    StartRoutine(HideVintage());
}

engine::Routine GameManager::HideVintage() {
    co_await engine::Seconds(kFlashSeconds);
    if (vintageImage) vintageImage->gameObject()->SetActive(false);
}

// Each call flips between black and clear; there is no way to ask for one of them directly.
// Starting from clear, the first call fades to 1, blocks input and stops the level timer, and the
// second undoes all three. The flip happens even with no black screen set, so the timer still
// follows it.
void GameManager::FadeScreen(float _fadeTime) {
    isFaded = !isFaded;
    if (blackScreenEffectCG) {
        engine::ui::CanvasGroup* cg = blackScreenEffectCG.get();
        // A fade still running would pull the alpha towards its old target, so it is ended before
        // the new one begins.
        engine::tween::KillTweensOf(cg);
        engine::tween::DoFade(cg, isFaded ? 1.0f : 0.0f, _fadeTime);
        cg->blocksRaycasts = isFaded;
        cg->interactable = isFaded;
        if (auto* img = cg->gameObject()->GetComponent<engine::ui::Image>()) img->raycastTarget = isFaded;
    }
    if (useTimer) timeRunning = !isFaded;
    engine::Time::SetTimeScale(1);
}

// Sets time and timer directly without changing state. The next state that is applied overwrites
// both.
void GameManager::TimeToggle(bool _timeState, float _timeScale) {
    if (useTimer) timeRunning = _timeState;
    engine::Time::SetTimeScale(_timeScale);
}

// Flips each listener from its own current setting, so with one on and one off the two trade
// places. The overload below gives them all the same setting.
void GameManager::ToggleAudioListeners() {
    for (auto& l : audioListeners)
        if (l) l->SetEnabled(!l->enabled());
}

void GameManager::ToggleAudioListeners(bool _state) {
    for (auto& l : audioListeners)
        if (l) l->SetEnabled(_state);
}

void GameManager::SetVehicleTransform(engine::Transform* _transform) {
    if (!selectedVehicle || !_transform) return;
    engine::Transform* v = selectedVehicle->transform();
    const engine::Vector3 target = _transform->position();
    // Keeps the vehicle's own height and takes only x and z from the target. A vehicle at (0, 1.2,
    // 0) sent to (10, 0, 5) ends at (10, 1.2, 5).
    v->SetPosition({target.x, v->position().y, target.z});
    v->SetRotation(engine::Quaternion::Euler(_transform->eulerAngles()));
}

// ---------------------------------------------------------------- named operations

void GameManager::RegisterMethods() {
    engine::RegisterMethod<GameManager>("OnPauseButton", &GameManager::OnPauseButton);
    engine::RegisterMethod<GameManager>("OnSettingButton", &GameManager::OnSettingButton);
    engine::RegisterMethod<GameManager>("OnResumeButton", &GameManager::OnResumeButton);
    engine::RegisterMethod<GameManager>("OnHomeButton", &GameManager::OnHomeButton);
    engine::RegisterMethod<GameManager>("OnBackFromSetting", &GameManager::OnBackFromSetting);
    engine::RegisterMethod<GameManager>("OnRestartButton", &GameManager::OnRestartButton);
    engine::RegisterMethod<GameManager>("OnNextButton", &GameManager::OnNextButton);
    engine::RegisterMethod<GameManager>("OnEngineStartButton", &GameManager::OnEngineStartButton);
    engine::RegisterMethod<GameManager>("OnEngineStopButton", &GameManager::OnEngineStopButton);
    engine::RegisterMethod<GameManager>("OnObjectiveOKButton", &GameManager::OnObjectiveOKButton);
    engine::RegisterMethod<GameManager>("OnDeath", &GameManager::OnDeath);
    engine::RegisterMethod<GameManager>("LevelWin", &GameManager::LevelWin);
    engine::RegisterMethod<GameManager>("LevelFailed", &GameManager::LevelFailed);
    engine::RegisterMethod<GameManager, float>("FadeScreen", &GameManager::FadeScreen);
    engine::RegisterMethod<GameManager, std::string>("DisplayVintage", &GameManager::DisplayVintage);
    // The method is overloaded, so a lambda chooses at call time: a bool argument sets all
    // listeners, anything else flips them.
    engine::RegisterMethod(std::type_index(typeid(GameManager)), "ToggleAudioListeners",
                           [](engine::Component& c, const engine::MethodArg& a) {
                               auto& gm = static_cast<GameManager&>(c);
                               if (auto* on = std::get_if<bool>(&a))
                                   gm.ToggleAudioListeners(*on);
                               else
                                   gm.ToggleAudioListeners();
                           });
    // Content may pass either a scene object or a transform. Any other argument leaves t null, and
    // SetVehicleTransform then does nothing.
    engine::RegisterMethod(std::type_index(typeid(GameManager)), "SetVehicleTransform",
                           [](engine::Component& c, const engine::MethodArg& a) {
                               engine::Transform* t = nullptr;
                               if (auto* ref = std::get_if<engine::Ref<engine::Object>>(&a)) {
                                   engine::Object* o = ref->get();
                                   if (auto* obj = dynamic_cast<engine::SceneObject*>(o))
                                       t = obj->transform();
                                   else
                                       t = dynamic_cast<engine::Transform*>(o);
                               }
                               static_cast<GameManager&>(c).SetVehicleTransform(t);
                           });
}
