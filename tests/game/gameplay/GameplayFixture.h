/*
 * Replaces the process-wide services that gameplay code reaches through static calls with fresh
 * ones, and supplies helpers for putting a hand-wired GameManager on top of them. The constructor
 * attaches a new preference store first and then resets the services; the destructor detaches that
 * store before it is freed. MakeManagers supplies the ad facade and the asset loader, MakeGame
 * supplies the panels and levels, and the remaining helpers read back coins, visible screens and
 * analytics lines. The raw object pointers start out null, so a helper that goes through gm needs
 * a manager to have been made or found first.
 */
#pragma once
// A fresh gameplay world per test: an in-memory preference store, the real data assets, the
// advertisement facade with its overlay, analytics written to a temporary file, an asset loader
// serving a small stand-in city, and a GameManager over a few plain levels.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "content/services/ServicesScreens.h"
#include "engine/core/Addressables.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/device/Device.h"
#include "engine/persist/PreferenceStore.h"
#include "game/core/GameDataAssets.h"
#include "game/flow/AssetLoader.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LevelInfo.h"
#include "game/gameplay/TimerController.h"
#include "game/services/AdsWrapper.h"
#include "packages/ads/AdManager.h"
#include "packages/ads/AdSettings.h"
#include "packages/analytics/Analytics.h"
#include "tests/support/HeadlessWorld.h"

namespace gameplay_test {

inline constexpr const char* kCityLabel = "TestCity";

class GameplayTest : public testing_support::WorldTest {
protected:
    // The order matters: preferences point at the new store before anything else runs, and the
    // data asset types are registered before setup() loads one further down.
    GameplayTest() : store_(engine::PreferenceStore::OpenInMemory()) {
        engine::Prefs::Use(store_.get());
        RegisterGameDataAssetTypes();
        ads::ResetSettingsForTests();
        Tovrin::Advertisement::AdsWrapper::ResetForTests();
        GameManager::ResetForTests();
        engine::Addressables::ClearForTests();
        // Reachability is set through a static call, so it is set again for each test; one that
        // takes the device offline does not decide how the next one starts.
        engine::Device::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        engine::Addressables::Register(kCityLabel,
                                       engine::MakeTemplate("TestCity",
                                                            [this] {
                                                                // The builder writes to this fixture, so the
                                                                // template must not outlive it. That is why the
                                                                // destructor clears the registry.
                                                                ++citiesBuilt;
                                                                return engine::SceneObject::Create("TestCity");
                                                            }),
                                       cityLoadFrames);
        // The process id keeps test processes running side by side from sharing a file. Tests
        // within one process do get the same name, hence the removal before analytics opens it.
        analyticsFile =
            std::filesystem::temp_directory_path() / ("citydrive-gameplay-" + std::to_string(::getpid()) + ".jsonl");
        std::filesystem::remove(analyticsFile);
        analytics::Analytics::Instance().ResetForTests();
        analytics::Analytics::Instance().BeginInitialization(analyticsFile);
        analytics::Analytics::Instance().FinishInitialization();
        SetupSO* s = setup();
        s->sModeIndex = 0;
        s->sLevelIndex = 0;
        s->sVehicleIndex = 0;
    }
    // Preferences are switched to null in the body because store_ is destroyed right after it;
    // otherwise the static pointer would refer to a freed store.
    ~GameplayTest() override {
        analytics::Analytics::Instance().ResetForTests();
        std::filesystem::remove(analyticsFile);
        engine::Addressables::ClearForTests();
        ads::ResetSettingsForTests();
        engine::Prefs::Use(nullptr);
    }

    SetupSO* setup() { return engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup); }
    LevelSelectSO* levelSelect(int mode) { return engine::LoadDataAsset<LevelSelectSO>(AssetPaths::LevelSelect(mode)); }

    // The persistent managers the bootstrap would have made. With preload the city is loaded before
    // the gameplay scene starts, as it is after the menu.
    void MakeManagers(bool preloadCity = true) {
        facade = content::BuildAdsOverlay(false)->GetComponent<Tovrin::Advertisement::AdsWrapper>();
        engine::SceneObject* o = Make("AssetLoader");
        // The loader is added to an inactive object and given its label list before activation, so
        // whatever activation starts finds the list filled.
        o->SetActive(false);
        loader = o->AddComponent<AssetLoader>();
        loader->AssetReferences = {kCityLabel};
        o->SetActive(true);
        if (preloadCity) {
            loader->LoadAsset_Index(0);
            // Two frames more than the registered load time: with the default of 3 this steps 5
            // frames, after which the city should be ready.
            Step(cityLoadFrames + 2);
        }
    }

    // The values apply to every level of every mode, except reward, which is the base for mode 0
    // and grows from there.
    struct Options {
        int levels = 3;
        bool useTimer = false;
        float winDelay = 5;
        int reward = 1000;
        int modes = 3;
    };

    // Builds the panels and levels, wires a GameManager to them and wakes it up. The manager's
    // set-up runs at once, as it would when its scene finishes building.
    GameManager* MakeGame(const Options& opt) {
        // Stays open until the function returns, so all the wiring below happens inside it, down
        // to the last level.
        engine::BuildScope scope;
        auto panel = [&](const std::string& n) {
            engine::SceneObject* p = Make(n, hud->transform());
            p->SetActive(false);
            return engine::Ref<engine::SceneObject>(p);
        };
        // Has to precede the first panel call: the lambda captures hud by reference and parents
        // each panel to it.
        hud = Make("HUD");
        engine::SceneObject* gmObj = Make("GameManager");
        gm = gmObj->AddComponent<GameManager>();
        gm->inGameScreen = panel("InGame");
        gm->pauseScreen = panel("Pause");
        gm->failScreen = panel("Fail");
        gm->winScreen = panel("Win");
        gm->adsLoadingScreen = panel("AdsLoading");
        gm->loadingScreen = panel("Loading");
        gm->cutSceneScreen = panel("CutScene");
        gm->settingScreen = panel("Setting");
        gm->characterSelectionScreen = panel("CharacterSelection");
        gm->deathScreen = panel("Death");
        gm->cityLoadingScreen = panel("CityLoading");
        gm->dialogueCanvas = Make("DialogueCanvas");
        gm->objectiveContainer = Make("ObjectiveContainer", gm->dialogueCanvas->transform());
        gm->objectiveContainer->SetActive(false);
        gm->objectiveText =
            Make("ObjectiveText", gm->objectiveContainer->transform())->AddComponent<engine::ui::Text>();
        gm->timerContainer = Make("TimerContainer", hud->transform());
        gm->carMainCamera = Make("CarMainCamera");
        // The manager is handed no reference to the effect, just the camera it hangs from; tests
        // watch it through the fixture's own pointer.
        winEffect = Make("WinEffect", gm->carMainCamera->transform());
        winEffect->SetActive(false);
        gm->levelCoins = 0;
        for (int m = 0; m < opt.modes; ++m) {
            engine::SceneObject* parent = Make("Mode" + std::to_string(m) + "Levels");
            // The parent and its levels both start switched off, so a level becomes visible only
            // once both are on.
            parent->SetActive(false);
            GameManager::ModeLevelSetup mode;
            mode.levelsParentObj = parent;
            // Each mode pays a different amount, so a test can tell which mode's reward was used:
            // with the defaults, 1000, 1500 and 2000.
            mode.levelWinReward = opt.reward + 500 * m;
            engine::SceneObject* timerObj = Make("Mode" + std::to_string(m) + "Timer", gm->timerContainer->transform());
            auto* timer = timerObj->AddComponent<TimerController>();
            timer->time = 100;
            mode.timeController = timer;
            for (int i = 0; i < opt.levels; ++i) {
                engine::SceneObject* level = Make("Level" + std::to_string(i), parent->transform());
                level->SetActive(false);
                auto* info = level->AddComponent<LevelInfo>();
                info->useTimer = opt.useTimer;
                info->winDelay = opt.winDelay;
            }
            // The position in this vector is the mode number, and a level's child position is its
            // level number. LevelObject relies on both.
            gm->modeLevelSetup.push_back(mode);
        }
        return gm;
    }
    GameManager* MakeGame() { return MakeGame(Options{}); }

    // Indices are not checked, so they must lie within the modes and levels that were built.
    engine::SceneObject* LevelObject(int mode, int level) {
        return gm->modeLevelSetup[static_cast<size_t>(mode)]
            .levelsParentObj->transform()
            ->GetChild(level)
            ->gameObject();
    }
    // An empty reference counts as not shown, and a switched-off ancestor hides the object too.
    static bool Shown(const engine::Ref<engine::SceneObject>& o) { return o && o->activeInHierarchy(); }
    // The one panel of the ten that is up, by name; "" when none.
    std::string ShownScreen() const {
        // Looks at each panel's own flag, not its parents'. If several are up, their names are
        // joined with commas, so comparing with a single name also proves that no other listed
        // panel is up. The city loading screen is not among them.
        std::string shown;
        for (auto* p : {&gm->inGameScreen, &gm->pauseScreen, &gm->failScreen, &gm->winScreen, &gm->adsLoadingScreen,
                        &gm->loadingScreen, &gm->cutSceneScreen, &gm->settingScreen, &gm->characterSelectionScreen,
                        &gm->deathScreen})
            if (*p && (*p)->activeSelf()) shown += (shown.empty() ? "" : ",") + (*p)->name();
        return shown;
    }
    int Interstitials() { return ads::AdManager::Instance().interstitialsShown(); }
    // The interstitial with its loading panel takes 2 s of real time, its ad closes by itself.
    void FinishAdStep() { StepSeconds(2.1f); }
    // A file that does not exist gives an empty list, the same as one without events.
    std::vector<std::string> AnalyticsLines() {
        std::ifstream in(analyticsFile);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    int TotalCoins() { return engine::Prefs::GetInt(setup()->totalCoinsPref); }
    // Must match the logged line character for character, spaces included: Event("Level_Win_", 0,
    // 1) gives {"event": "Level_Win_", "params": {"Mode_0": "Level_1"}}.
    static std::string Event(const std::string& name, int mode, int level) {
        return R"({"event": ")" + name + R"(", "params": {"Mode_)" + std::to_string(mode) + R"(": "Level_)" +
               std::to_string(level) + R"("}})";
    }

    Tovrin::Advertisement::AdsWrapper* facade = nullptr;
    AssetLoader* loader = nullptr;
    GameManager* gm = nullptr;
    engine::SceneObject* hud = nullptr;
    engine::SceneObject* winEffect = nullptr;
    int citiesBuilt = 0;
    int cityLoadFrames = 3;
    std::filesystem::path analyticsFile;

private:
    std::unique_ptr<engine::PreferenceStore> store_;
};

}  // namespace gameplay_test
