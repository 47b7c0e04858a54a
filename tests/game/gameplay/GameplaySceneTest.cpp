// The gameplay scene as the game builds it: the real content, the real city from the asset loader,
// played with the keyboard and the HUD's buttons.
#include <gtest/gtest.h>

#include <set>

#include "content/Content.h"
#include "content/gameplay/GameplayContent.h"
#include "content/ui/UiBuilder.h"
#include "content/world/CityEnvironment.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Addressables.h"
#include "engine/core/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Camera.h"
#include "game/flow/Loading.h"
#include "game/city/Death.h"
#include "game/gameplay/Checkpoint.h"
#include "game/gameplay/CollectibleBehaviour.h"
#include "game/gameplay/Collectibles.h"
#include "game/gameplay/LineRendererPathDrawer.h"
#include "game/gameplay/ParkingCollectibles.h"
#include "game/gameplay/SimpleLevelWin.h"
#include "game/vehicles/DriveableEnterExit.h"
#include "packages/character/ThirdPersonCharacter.h"
#include "packages/vcam/CameraBrain.h"
#include "tests/game/gameplay/GameplayFixture.h"

namespace {

using engine::SceneObject;
using engine::Vector3;

// Takes the services and read-back helpers from the base fixture but not its hand-wired world:
// MakeManagers and MakeGame are not called here, so facade, loader, hud and winEffect stay null.
// Play fills gm and player from the built scene instead.
class GameplaySceneTest : public gameplay_test::GameplayTest {
protected:
    GameplaySceneTest() {
        // The real city is registered with a load time of 30 frames, which Play has to wait out
        // before a level can start.
        engine::Addressables::Register(content::kCityEnvironmentLabel, content::CityEnvironmentTemplate(), 30);
    }

    // Loads the gameplay scene for a mode and level and steps until the level has started.
    void Play(int mode, int level) {
        // The selection is written before the scene starts, because the manager picks its mode and
        // level from the setup asset while starting up. ASSERT_* compiles only in a function
        // returning void, so the results go into gm and player rather than being returned.
        setup()->sModeIndex = mode;
        setup()->sLevelIndex = level;
        world.StartScene(
            content::kGameplayScene,
            [] {
                content::BuildAdsOverlay(false);
                SceneObject* loader = SceneObject::Create("AssetLoader");
                loader->AddComponent<AssetLoader>()->AssetReferences = {content::kCityEnvironmentLabel};
                content::ui::EventSystem();
                content::BuildGameplayContent();
            },
            "Gameplay");
        gm = GameManager::ExistingInstance();
        ASSERT_NE(gm, nullptr);
        // Stops at the first frame on which the level has started. The limit of 120 frames is four
        // times the city's load time, so a level that never starts fails the assertion below
        // instead of hanging the test.
        for (int i = 0; i < 120 && !gm->IsLevelStarted(); ++i) Step();
        ASSERT_TRUE(gm->IsLevelStarted());
        Step();  // the level's first frame: spawn, objective text, opening cut scene
        player = engine::FindObjectByName("Player")->transform();
    }
    engine::InputSystem& Input() { return engine().GetOrAddSystem<engine::InputSystem>(); }
    // Sends a single key event. The key then counts as held through all later steps until
    // Hold(key, false) is called.
    void Hold(engine::KeyCode key, bool down = true) { Input().Apply(engine::InputEvent::KeyEvent(key, down)); }
    // The button is named by its path in the scene hierarchy. The step afterwards lets the click
    // be handled, so callers can check its effect at once.
    void Click(const std::string& path) {
        Input().Apply(engine::InputEvent::ClickEvent(path));
        Step();
    }
    // Puts the walker somewhere on the plaza, facing +z.
    void PlaceWalker(Vector3 at) { player->SetPositionAndRotation(at, engine::Quaternion::identity); }
    // Searches below the level being played and gives null when nothing has that name. A
    // switched-off child is still found, as the check on the guide line shows.
    SceneObject* InLevel(const std::string& name) {
        engine::Transform* t = gm->selectedLevel->transform()->Find(name);
        return t ? t->gameObject() : nullptr;
    }

    // Null until Play has run, and it refers to the walker of the scene that Play loaded.
    engine::Transform* player = nullptr;
};

// Follows one win from start to finish: walk through the gate, get paid, wait out the win delay,
// sit through the ad, see the win screen, then go on to the next level.
TEST_F(GameplaySceneTest, HoldingWWinsTheFirstLevelAndPaysTheCoinsOnce) {
    Play(0, 0);
    EXPECT_EQ(gm->state, GameplayScreens::Resume);
    ASSERT_TRUE(gm->selectedEnvironment);
    EXPECT_EQ(gm->selectedEnvironment->name(), "CityEnvironment");
    EXPECT_TRUE(gm->selectedEnvironment->activeInHierarchy());
    EXPECT_LT(Vector3::Distance(player->position(), {0, 0, 0}), 0.1f) << "placed at the spawn";
    EXPECT_EQ(engine::Camera::main(), engine::FindObjectByName("PlayerCamera")->GetComponent<engine::Camera>());
    Step();
    EXPECT_TRUE(gm->IsObjectivePanelOpen());

    Hold(engine::KeyCode::W);
    StepSeconds(6);
    EXPECT_GT(player->position().z, 10.5f);
    EXPECT_LT(std::abs(player->position().x), 0.2f) << "straight ahead";
    // The reward is already in the store while the win delay is still running; the win screen
    // comes later and must not add to it.
    EXPECT_EQ(TotalCoins(), 1000);
    EXPECT_EQ(gm->state, GameplayScreens::None) << "the win delay runs";
    auto* pickups = engine::FindObjectByPath("GameplayHUD/InGameScreen/CollectiblesHud", true)
                        ->GetComponent<CollectibleBehaviour>();
    EXPECT_EQ(pickups->coin.text->text, "Coin: 10");
    // Null means the coin has left the level, not merely been switched off, since the same lookup
    // still finds the inactive guide line below.
    EXPECT_EQ(InLevel("Coin0"), nullptr);
    EXPECT_EQ(InLevel("Coin1"), nullptr);
    EXPECT_FALSE(InLevel("GuideLine")->activeSelf()) << "the guide line ate itself up and switched off";

    // W is still down here, so the walker keeps moving during the win delay. The ad step follows
    // because the win screen appears only after the interstitial.
    StepSeconds(5.2f);
    FinishAdStep();
    EXPECT_EQ(gm->state, GameplayScreens::Win);
    EXPECT_TRUE(engine::FindObjectByPath("GameplayHUD/WinScreen")->activeSelf());
    EXPECT_FALSE(gm->selectedEnvironment->activeSelf());
    EXPECT_EQ(TotalCoins(), 1000) << "paid once, though the player kept walking through the gate";
    EXPECT_EQ(engine::Prefs::GetInt(levelSelect(0)->prefName), 1) << "level 1 unlocked";
    EXPECT_TRUE(engine::FindObjectByPath("CarMainCamera/WinConfetti")->activeSelf());
    // Comparing the whole list also proves that no second win and no other event was logged.
    EXPECT_EQ(AnalyticsLines(), std::vector<std::string>{Event("Level_Win_", 0, 0)});
    Hold(engine::KeyCode::W, false);

    // Next: the scene comes back with level 1 of the same mode.
    Click("GameplayHUD/WinScreen/NextButton");
    // The next level is also reached through an ad, so its time has to pass before the scene
    // reloads.
    FinishAdStep();
    Step();
    // The old manager goes away with its scene, so gm has to be fetched again. It may be null for
    // some frames during the reload, which is why the loop checks it and looks it up anew after
    // each step. The player pointer is not renewed and must not be used from here on.
    gm = GameManager::ExistingInstance();
    for (int i = 0; i < 60 && !(gm && gm->IsLevelStarted()); ++i) {
        Step();
        gm = GameManager::ExistingInstance();
    }
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->levelNumber, 1);
    EXPECT_EQ(gm->selectedLevel->name(), "Level1");
}

// Walking straight ahead from the spawn is enough to fail this level. The fail screen, like the
// win screen, is checked after the ad step, and the event carries level 1.
TEST_F(GameplaySceneTest, WalkingIntoTheRedZoneFailsTheLevel) {
    Play(0, 1);
    Hold(engine::KeyCode::W);
    StepSeconds(8);
    Hold(engine::KeyCode::W, false);
    FinishAdStep();
    Step();
    EXPECT_EQ(gm->state, GameplayScreens::Fail);
    EXPECT_TRUE(engine::FindObjectByPath("GameplayHUD/FailScreen")->activeSelf());
    EXPECT_EQ(TotalCoins(), 0);
    EXPECT_EQ(AnalyticsLines(), std::vector<std::string>{Event("Level_Failed_", 0, 1)});
}

TEST_F(GameplaySceneTest, TheGreyBayDoesNothingAndTheGreenBayWins) {
    Play(0, 1);
    // Same level as the red zone test, but starting at x = -8 avoids the zone straight ahead and
    // leads into the grey bay; x = 8 leads into the green one.
    PlaceWalker({-8, 0, 5});
    Hold(engine::KeyCode::W);
    StepSeconds(3);
    Hold(engine::KeyCode::W, false);
    // The extra second with the key released gives a late win the chance to show up before the
    // checks say that nothing happened.
    StepSeconds(1);
    EXPECT_EQ(TotalCoins(), 0);
    EXPECT_EQ(gm->state, GameplayScreens::Resume);
    PlaceWalker({8, 0, 5});
    Hold(engine::KeyCode::W);
    StepSeconds(3);
    EXPECT_EQ(TotalCoins(), 1000);
}

// The cut scene state is already set when Play returns, as Play steps one frame beyond the level's
// start.
TEST_F(GameplaySceneTest, TheOpeningFlyOverPlaysBetweenTheBarsThenPlayResumes) {
    Play(1, 0);
    EXPECT_EQ(gm->state, GameplayScreens::CutScene);
    EXPECT_TRUE(engine::FindObjectByPath("GameplayHUD/CutSceneScreen")->activeSelf());
    // Fetched while the level is fresh and kept, so the same object can be checked both during and
    // after the shot.
    SceneObject* shot = gm->selectedLevel->transform()->Find("CutSceneContainer/RouteFlyover")->gameObject();
    StepSeconds(1.2f);
    EXPECT_TRUE(shot->activeInHierarchy());
    // Together with the 1.2 s above this makes 5.2 s, by which time the shot must have ended and
    // handed control back.
    StepSeconds(4);
    EXPECT_FALSE(shot->activeInHierarchy());
    EXPECT_EQ(gm->state, GameplayScreens::Resume);
    EXPECT_EQ(gm->levelInfo->cutSceneCount, 1);
}

TEST_F(GameplaySceneTest, TheTimedLevelShowsOneMinuteThirtyAndCountsDown) {
    Play(0, 2);
    EXPECT_TRUE(gm->useTimer);
    EXPECT_TRUE(engine::FindObjectByPath("GameplayHUD/InGameScreen/TimerContainer")->activeSelf());
    auto* text =
        engine::FindObjectByPath("GameplayHUD/InGameScreen/TimerContainer/TimerText")->GetComponent<engine::ui::Text>();
    // The level allows 90 s, shown as minutes and seconds; ten seconds later 80 s are left, which
    // reads 01:20.
    EXPECT_EQ(text->text, "01:30");
    StepSeconds(10);
    EXPECT_EQ(text->text, "01:20") << "counting while the objective text is up too";
}

TEST_F(GameplaySceneTest, TheHudsPauseAndResumeButtonsWork) {
    Play(0, 0);
    Step();  // the objective text opens
    ASSERT_TRUE(gm->IsObjectivePanelOpen());
    // The objective text is dismissed first, and the in-game screen must be up, since the pause
    // button sits beneath it.
    Click("DialogueCanvas/ObjectiveContainer/OKButton");
    EXPECT_FALSE(gm->IsObjectivePanelOpen());
    ASSERT_TRUE(engine::FindObjectByPath("GameplayHUD/InGameScreen", true)->activeSelf());
    Click("GameplayHUD/InGameScreen/PauseButton");
    // Pausing goes through the ad step before the state changes, whereas resuming takes effect
    // within the click's own frame. That click also proves that buttons still respond at a time
    // scale of 0.
    FinishAdStep();
    EXPECT_EQ(gm->state, GameplayScreens::Pause);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
    Click("GameplayHUD/PauseScreen/ResumeButton");
    EXPECT_EQ(gm->state, GameplayScreens::Resume);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
}

// Plays one level merely to get the scene built, then inspects all modes and levels as they stand,
// without running them. Besides the checks on each level it collects the features found anywhere,
// so the content as a whole can be compared with a fixed list.
TEST_F(GameplaySceneTest, EveryModeHasItsLevelsAndTheObjectivesTheyNeed) {
    Play(0, 0);
    std::set<std::string> features;
    for (int m = 0; m < content::kGameplayModeCount; ++m) {
        SceneObject* parent = gm->modeLevelSetup[m].levelsParentObj.get();
        // The select asset's level count and the levels built in the scene are separate data and
        // have to agree, or the menu could offer a level that has no object.
        ASSERT_EQ(parent->transform()->childCount(), levelSelect(m)->totalLevels) << "mode " << m;
        EXPECT_EQ(gm->modeLevelSetup[m].levelWinReward, content::kModeWinReward[m]);
        EXPECT_TRUE(gm->modeLevelSetup[m].timeController);
        for (int l = 0; l < parent->transform()->childCount(); ++l) {
            SceneObject* level = parent->transform()->GetChild(l)->gameObject();
            auto* info = level->GetComponent<LevelInfo>();
            ASSERT_NE(info, nullptr) << m << "/" << l;
            EXPECT_TRUE(info->spawn) << m << "/" << l;
            ASSERT_NE(info->dialogueSO, nullptr) << m << "/" << l;
            EXPECT_FALSE(info->dialogueSO->startDialogue.empty()) << m << "/" << l;
            // A level can be won through a win trigger or through a parking spot of any type other
            // than None; one of the two is enough.
            bool winnable = !level->GetComponentsInChildren<SimpleLevelWin>(true).empty();
            for (auto* spot : level->GetComponentsInChildren<ParkingCollectibles>(true)) {
                features.insert(std::string("parking:") + std::string(ParkingTypeName(spot->parkingType)));
                winnable = winnable || spot->parkingType != ParkingType::None;
                // Such a spot needs a cut scene to play before the win, so the level must bring at
                // least one.
                if (spot->parkingType == ParkingType::WinAfterCutscene) {
                    EXPECT_FALSE(info->levelCutScenes.empty()) << m << "/" << l;
                }
            }
            EXPECT_TRUE(winnable) << m << "/" << l;
            if (info->useTimer) features.insert("timer");
            if (info->playLevelStartCS && !info->levelCutScenes.empty()) features.insert("opening cut scene");
            if (!level->GetComponentsInChildren<LineRendererPathDrawer>(true).empty()) features.insert("guide line");
            if (!level->GetComponentsInChildren<city::Death>(true).empty()) features.insert("forbidden zone");
            if (!level->GetComponentsInChildren<Collectibles>(true).empty()) features.insert("collectibles");
            if (!level->GetComponentsInChildren<SimpleLevelWin>(true).empty()) features.insert("win trigger");
        }
    }
    // The sets must be equal, so the test fails when a feature disappears and also when a new
    // parking type turns up that is not listed. Order and repetition do not matter, as a set sorts
    // and keeps one of each.
    EXPECT_EQ(features, (std::set<std::string>{"collectibles", "forbidden zone", "guide line", "opening cut scene",
                                               "parking:None", "parking:SimpleWin", "parking:WinAfterCutscene", "timer",
                                               "win trigger"}));
    auto* home = engine::FindObjectByPath("GameplayHUD/LoadingScreen", true)->GetComponent<Loading>();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->sceneIndex, content::kMenuScene);
}

// Checks that the main camera and the audio listener sit on an object of their own, apart from the
// third-person rig, so that switching the rig off leaves picture and sound in place.
TEST_F(GameplaySceneTest, TheMainCameraAndItsListenerOutliveTheThirdPersonRig) {
    Play(0, 0);
    auto* coordinator = DriveableEnterExit::ExistingInstance();
    ASSERT_NE(coordinator, nullptr);
    ASSERT_FALSE(coordinator->cameraCanvas.tps.empty());
    SceneObject* rig = coordinator->cameraCanvas.tps.front().get();
    ASSERT_NE(rig, nullptr);
    engine::Camera* main = engine::Camera::main();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->GetComponent<vcam::CameraBrain>(), nullptr);
    engine::AudioListener* ear = engine::AudioListener::active();
    ASSERT_NE(ear, nullptr);
    EXPECT_EQ(ear->gameObject(), main->gameObject());
    Step();
    EXPECT_NEAR(Vector3::Distance(main->transform()->position(), rig->transform()->position()), 0.0f, 1e-3f)
        << "the rig takes the picture";

    rig->SetActive(false);
    // Read before the next step, so it is the last position taken from the rig. The comparison a
    // second later is exact, because the camera must not drift at all without a rig.
    const Vector3 held = main->transform()->position();
    StepSeconds(1);
    EXPECT_EQ(engine::Camera::main(), main);
    EXPECT_TRUE(main->isActiveAndEnabled());
    EXPECT_EQ(engine::AudioListener::active(), ear);
    EXPECT_EQ(main->transform()->position(), held) << "the last picture holds";
    rig->SetActive(true);
    // Once the rig is back, the camera has half a second to return to within a thousandth of a
    // unit of it.
    StepSeconds(0.5f);
    EXPECT_NEAR(Vector3::Distance(main->transform()->position(), rig->transform()->position()), 0.0f, 1e-3f);
}

}  // namespace
