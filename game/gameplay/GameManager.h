#pragma once
// The gameplay scene's controller: reads the menu's selection from the setup asset, shows the city
// and the chosen level, owns the GameplayScreens state machine (which panel is up, whether the
// game and the level timer run) and runs the flows of pause, settings, resume, win, fail, death,
// restart, next level and home. It pays the win reward, unlocks the next level, shows objective
// texts, runs the 60-second advertisement timer and reports analytics events.
//
// Outcome rules (the latches): one outcome per level run. A fail is latched when it is asked for,
// a win when its delay starts; after that the other outcome asks for no advertisement and changes
// no state. A win after a fail still pays (and unlocks) but shows nothing. Every continuation that
// runs after an advertisement step first checks that the state is still the one it was asked from.
//
// While the city environment is still loading when the scene starts, the level is not started:
// the city-loading panel is shown with the game frozen (time scale 0) until the asset loader hands
// the instance over.
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/core/GameDataAssets.h"
#include "game/core/Singleton.h"
#include "game/gameplay/GameplayScreens.h"

namespace engine {
class Animator;
}

class LevelInfo;
class TimerController;

class GameManager final : public Tovrin::Singleton::Singleton<GameManager> {
public:
    // One per mode, set in the editor.
    struct ModeLevelSetup {
        engine::Ref<engine::SceneObject> environmentObj;     // not used: the city comes from the asset loader
        engine::Ref<engine::SceneObject> levelsParentObj;    // child i is level i
        engine::Ref<engine::SceneObject> vehiclesParentObj;  // not used
        engine::Ref<TimerController> timeController;
        int levelWinReward = 1000;
    };

    GameplayScreens state = GameplayScreens::None;
    // Editor data: the full-screen panels.
    engine::Ref<engine::SceneObject> inGameScreen, pauseScreen, failScreen, winScreen, adsLoadingScreen, loadingScreen,
        cutSceneScreen, settingScreen, characterSelectionScreen, deathScreen;
    engine::Ref<engine::SceneObject> dialogueCanvas;
    engine::Ref<engine::Animator> cutSceneBarsAnimator;
    engine::Ref<engine::Animator> canvasesAnimator;
    std::vector<engine::Ref<engine::AudioListener>> audioListeners;
    engine::Ref<TimerController> timeController;
    bool useTimer = false;
    engine::Ref<engine::SceneObject> timerContainer;
    bool timeRunning = false;
    std::vector<ModeLevelSetup> modeLevelSetup;
    engine::Ref<engine::SceneObject> environmentObj, levelsParentObj, vehiclesParentObj;
    engine::Ref<engine::SceneObject> selectedEnvironment;
    engine::Ref<engine::SceneObject> selectedLevel;
    SetupSO* setupScriptable = nullptr;
    int levelWinReward = 1000;
    int reward = 0;
    int totalReward = 0;
    int levelNumber = 0;
    int selectedMode = 0;
    int vehicleNumber = 0, controlIndex = 0, muteSound = 0, musicMuteSound = 0, sfxMuteSound = 0;
    int levelCoins = 0;  // editor data, stored as the level's coins at a win
    float sfxVolume = 0, musicVolume = 0;
    engine::Ref<LevelInfo> levelInfo;
    LevelSelectSO* currentLevelSelectSO = nullptr;
    bool showAds = false;   // the win panel or the fail screen has been committed to
    bool addCoins = false;  // the win reward has been paid
    bool winPanelStateEnabled = false, showWinPanel = false;
    engine::Ref<engine::SceneObject> carMainCamera;  // its first child is the win effect
    engine::Ref<engine::SceneObject> selectedVehicle;
    engine::Ref<engine::Transform> selectedVehicleLastTransform;  // not used by this controller
    float selectedVehicleIdleVolume = 0, selectedVehicleMinVolume = 0, selectedVehicleMaxVolume = 0;  // not used
    engine::Ref<engine::AudioListener> carAudioListener;                                              // not used
    bool hasEntered = false;                                                                          // not used
    engine::Ref<engine::SceneObject> controls;
    engine::Ref<engine::SceneObject> enginestartButton, engineStopButton;
    engine::Ref<engine::ui::CanvasGroup> blackScreenEffectCG;
    bool isFaded = false;
    engine::Ref<engine::ui::Image> vintageImage;
    std::string blueSplash, greenSplash, redSplash;  // sprite names offered to the flash hooks
    engine::Ref<engine::SceneObject> objectiveContainer;
    engine::Ref<engine::ui::Text> objectiveText;
    float counterDuration = 0.5f;                                             // not used
    engine::Ref<engine::ui::Text> totalWinRewardText, winTimeText, coinText;  // content's, never written here
    engine::RoutineHandle runtimeInterstitial;
    // Editor data: the panel shown while the city environment is still loading at start.
    engine::Ref<engine::SceneObject> cityLoadingScreen;

    engine::SceneObject* Vehicle() const { return selectedVehicle.get(); }

    // ---- editor-bound handlers ----
    void OnPauseButton() { LevelPaused(); }
    void OnSettingButton() { LevelSetting(); }
    void OnResumeButton() { LevelResume(); }
    void OnHomeButton() { Loading(); }
    void OnBackFromSetting();
    void OnRestartButton();
    void OnNextButton();
    void OnEngineStartButton();
    void OnEngineStopButton();
    void OnObjectiveOKButton();
    void OnDeath();
    void FadeScreen(float _fadeTime);
    void DisplayVintage(std::string _color);
    void TimeToggle(bool _timeState, float _timeScale);
    void ToggleAudioListeners();
    void ToggleAudioListeners(bool _state);
    void SetVehicleTransform(engine::Transform* _transform);

    // ---- called by the level's components ----
    void LevelWin();
    void LevelFailed();
    void DisplayDialogue(const std::string& dialogue);
    // Applies `state` (written just before by the caller) to the panels, the time scale and the timer.
    void UpdateGameplayState();
    // Writes the state and applies it.
    void SetState(GameplayScreens s);

    void LevelPaused();
    void LevelSetting();
    void LevelResume();
    void Loading();
    void StartRuntimeCommercial();
    void StopRuntimeCommercial();

    // A win or a fail is under way or shown: the level run has its outcome.
    bool IsLevelOver() const { return showAds || failRequested_ || winDelayStarted_; }
    // Set-up is waiting for the city environment.
    bool IsWaitingForCity() const { return waitingForCity_; }
    // Set-up found its data and started the level.
    bool IsLevelStarted() const { return levelStarted_; }
    bool IsObjectivePanelOpen() const;

    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

    // Makes the editor-bound handlers callable by name (buttons, timeline signals, animation events).
    static void RegisterMethods();

private:
    void ContinueSetupWithCity(engine::SceneObject* city);
    void StartLevel();
    bool StateAllowedAfterOutcome(GameplayScreens s) const;
    void ShowScreen(const engine::Ref<engine::SceneObject>& screen, bool on);
    void HideAllScreens();
    // The facade's interstitial with its loading panel, then `then` (skipped once this manager is gone).
    void AfterInterstitial(std::function<void()> then);
    void SendLevelEvent(const char* name);
    void DeactivateLevelAndCity();
    engine::Routine RuntimeCommercial();
    engine::Routine WinDelay(float delay);
    void WinPanelStep();
    engine::Routine FailRoutine();
    engine::Routine DeathDelay();
    engine::Routine EngineStart();
    engine::Routine ShowDialogueNextFrame(std::string dialogue);
    engine::Routine HideVintage();

    GameplayScreens appliedState_ = GameplayScreens::None;
    bool failRequested_ = false;
    bool winDelayStarted_ = false;
    bool countdownRequested_ = false;  // our advertisement countdown runs on the facade
    bool buttonFlowPending_ = false;   // a pause, back, home or next waits for its advertisement step
    bool waitingForCity_ = false;
    std::string cityLabel_;
    bool levelStarted_ = false;
    bool deathPending_ = false;
};
