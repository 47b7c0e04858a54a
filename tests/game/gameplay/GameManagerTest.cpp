/*
 * Checks the life of a level in the GameManager: its set-up, the wait for the city, win, fail and
 * death, the pause and settings screens, and the coins it stores. A test stores mode and level in
 * the shared set-up, builds the game from Options, runs a frame and calls the same handlers as the
 * buttons. Many transitions pass through an advertisement step, so tests finish that step before
 * reading the new state. The first outcome to take effect decides which panel stays, and later
 * calls must not change it. Counters of coins, advertisements and analytics lines show that
 * nothing happens twice.
 */
#include <gtest/gtest.h>

#include <limits>

#include "content/gameplay/GameplayContent.h"
#include "content/scenes/LoadingTips.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/core/MethodRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"
#include "game/gameplay/GameManager.h"
#include "tests/game/gameplay/GameplayFixture.h"

namespace {

using engine::LogLevel;
using gameplay_test::GameplayTest;

// The managers are made in SetUp but the game is not, which leaves each test room to store a mode,
// a level or a balance first.
class GameManagerTest : public GameplayTest {
protected:
    void SetUp() override { MakeManagers(); }
    // Starts a level and lets its first frame run.
    GameManager* Start(Options opt = {}) {
        // Mode and level have to be stored before this call. MakeGame fills gm, and the step
        // afterwards lets the manager's first frame run.
        MakeGame(opt);
        Step();
        return gm;
    }
};

// ---------------------------------------------------------------- set-up

TEST_F(GameManagerTest, StartsTheChosenLevelWithItsCityInResumeWithBanners) {
    setup()->sModeIndex = 1;
    setup()->sLevelIndex = 2;
    Start();
    EXPECT_TRUE(gm->IsLevelStarted());
    EXPECT_EQ(gm->selectedMode, 1);
    EXPECT_EQ(gm->levelNumber, 2);
    EXPECT_EQ(gm->levelWinReward, 1500);
    EXPECT_EQ(gm->state, GameplayScreens::Resume);
    EXPECT_EQ(ShownScreen(), "InGame");
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    EXPECT_TRUE(Shown(gm->selectedLevel));
    // The third level of the second mode: both indices count from zero. The two checks after this
    // one cover a sibling level and the same index in another mode.
    EXPECT_EQ(gm->selectedLevel.get(), LevelObject(1, 2));
    EXPECT_FALSE(LevelObject(1, 0)->activeSelf());
    EXPECT_FALSE(LevelObject(0, 2)->activeSelf()) << "other modes' levels stay hidden";
    ASSERT_TRUE(gm->selectedEnvironment);
    EXPECT_EQ(gm->selectedEnvironment->name(), "TestCity");
    EXPECT_TRUE(gm->selectedEnvironment->activeInHierarchy());
    EXPECT_EQ(gm->levelInfo.get(), LevelObject(1, 2)->GetComponent<LevelInfo>());
    EXPECT_TRUE(ads::AdManager::Instance().IsBannerShown(1));
    EXPECT_TRUE(ads::AdManager::Instance().IsBannerShown(2));
    // Banners 1 and 2 belong to play; banner 0 has to stay hidden during a level.
    EXPECT_FALSE(ads::AdManager::Instance().IsBannerShown(0));
}

TEST_F(GameManagerTest, ALevelIndexOutsideTheModeIsClampedToItsLevels) {
    struct Case {
        int stored;
        int played;
    } cases[] = {{-1, 0}, {0, 0}, {2, 2}, {3, 2}, {7, 2}};
    for (const Case& c : cases) {
        // Every case builds a new GameManager, so what the class keeps between instances is reset
        // first.
        GameManager::ResetForTests();
        setup()->sLevelIndex = c.stored;
        Start();
        EXPECT_EQ(gm->levelNumber, c.played) << "stored " << c.stored;
        EXPECT_EQ(gm->selectedLevel.get(), LevelObject(0, c.played)) << "stored " << c.stored;
        // The warning is expected exactly when the index was changed. It names the stored number,
        // so a warning from an earlier case cannot be taken for this one.
        EXPECT_EQ(log().Contains(LogLevel::Warning, "GameManager: level " + std::to_string(c.stored) +
                                                        " is outside the 3 levels of mode 0; level " +
                                                        std::to_string(c.played) + " is played"),
                  c.stored != c.played);
        // The manager is destroyed and a frame is run, so that the next case does not meet the old
        // one.
        engine::Destroy(gm->gameObject());
        Step();
    }
}

TEST_F(GameManagerTest, AMissingLevelSelectAssetIsAConfigurationErrorAndNothingStarts) {
    setup()->sModeIndex = 3;  // a fourth mode is set up in the scene, but has no level-select asset
    // Four modes make index 3 valid in the scene. The missing asset is then the one thing wrong,
    // and the fallback for unknown modes does not come into play.
    Start(Options{.modes = 4});
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "GameManager: the level-select asset ScriptableObjects/LevelSelect/LevelSelect_3 is "
                               "missing; the level is not set up"));
    EXPECT_FALSE(gm->IsLevelStarted());
    EXPECT_FALSE(LevelObject(3, 0)->activeSelf());
    EXPECT_EQ(ShownScreen(), "");
    // Calls the win by hand, because a trigger could still fire in a scene whose level was never
    // set up.
    gm->LevelWin();
    EXPECT_EQ(TotalCoins(), 0) << "a manager that never started pays nothing";
}

TEST_F(GameManagerTest, AModeOutsideTheSetUpModesFallsBackToModeZero) {
    setup()->sModeIndex = 9;
    Start();
    EXPECT_TRUE(
        log().Contains(LogLevel::Error, "GameManager: mode 9 is not set up (3 modes); mode 0 is played instead"));
    // Unlike a wrong level, which goes to the nearest valid one, a wrong mode goes to mode 0.
    EXPECT_EQ(gm->selectedMode, 0);
    EXPECT_EQ(gm->selectedLevel.get(), LevelObject(0, 0));
}

TEST_F(GameManagerTest, ALevelWithoutTheTimerHidesTheTimerDisplayAndTheTimerNeverRuns) {
    Start(Options{.useTimer = false});
    EXPECT_FALSE(gm->timerContainer->activeSelf());
    EXPECT_FALSE(gm->timeRunning);
    // Opening the settings and resuming normally restarts the timer, so this pair is the likeliest
    // way for an unused timer to start by accident.
    gm->LevelSetting();
    gm->LevelResume();
    EXPECT_FALSE(gm->timeRunning);
    auto* timer = gm->timeController.get();
    const float before = timer->time;
    StepSeconds(2);
    EXPECT_FLOAT_EQ(timer->time, before);
}

TEST_F(GameManagerTest, OnlyTheCurrentModesTimerCountsDown) {
    setup()->sModeIndex = 1;
    Start(Options{.useTimer = true});
    EXPECT_TRUE(gm->timerContainer->activeSelf());
    EXPECT_TRUE(gm->timeRunning);
    StepSeconds(2);
    // Each mode has its own timer starting at 100. Two seconds bring the current one to about 98,
    // and the other two must not move.
    EXPECT_NEAR(gm->modeLevelSetup[1].timeController->time, 98, 0.1);
    EXPECT_FLOAT_EQ(gm->modeLevelSetup[0].timeController->time, 100);
    EXPECT_FLOAT_EQ(gm->modeLevelSetup[2].timeController->time, 100);
}

// ---------------------------------------------------------------- waiting for the city

class GameManagerCityTest : public GameplayTest {};

TEST_F(GameManagerCityTest, ALevelNeverStartsWithoutItsCityTheLoadingPanelHoldsTheGameStill) {
    cityLoadFrames = 12;
    // Clears the earlier registration first, so the city is loaded with the twelve frames set
    // here. The counter in the template shows how often a city is really built.
    engine::Addressables::ClearForTests();
    engine::Addressables::Register(gameplay_test::kCityLabel,
                                   engine::MakeTemplate("TestCity",
                                                        [this] {
                                                            ++citiesBuilt;
                                                            return engine::SceneObject::Create("TestCity");
                                                        }),
                                   cityLoadFrames);
    MakeManagers(false);
    Step();  // the loader starts its load of asset 0 before its first frame, as in the bootstrap
    MakeGame(Options{.useTimer = true});
    EXPECT_TRUE(gm->IsWaitingForCity());
    EXPECT_FALSE(gm->IsLevelStarted());
    EXPECT_TRUE(Shown(gm->cityLoadingScreen));
    EXPECT_EQ(ShownScreen(), "");
    // The game is frozen by the time scale while the loading panel is up, so nothing can move or
    // fall where the city is still missing.
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
    EXPECT_FALSE(LevelObject(0, 0)->activeSelf());
    EXPECT_TRUE(log().Contains(LogLevel::Info, "GameManager: waiting for the city environment"));
    // Three frames are fewer than the twelve the load takes, so the manager has to be waiting
    // still.
    Step(3);
    EXPECT_TRUE(gm->IsWaitingForCity());
    EXPECT_FALSE(LevelObject(0, 0)->activeSelf());
    EXPECT_FALSE(gm->timeRunning);

    // Twelve more frames take the total past the load time, and the level starts by itself without
    // another call.
    Step(cityLoadFrames);
    EXPECT_FALSE(gm->IsWaitingForCity());
    EXPECT_TRUE(gm->IsLevelStarted());
    ASSERT_TRUE(gm->selectedEnvironment);
    EXPECT_TRUE(gm->selectedEnvironment->activeInHierarchy());
    EXPECT_TRUE(LevelObject(0, 0)->activeInHierarchy());
    EXPECT_FALSE(Shown(gm->cityLoadingScreen));
    EXPECT_EQ(ShownScreen(), "InGame");
    EXPECT_EQ(gm->state, GameplayScreens::Resume);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    EXPECT_TRUE(gm->timeRunning);
    // The wait must not load a second copy: one city is built, and it is the one the manager
    // holds.
    EXPECT_EQ(citiesBuilt, 1);
    EXPECT_TRUE(gm->runtimeInterstitial.IsRunning());
}

TEST_F(GameManagerCityTest, ACityArrivingAfterTheSceneIsGoneIsNotLeftInTheNextScene) {
    cityLoadFrames = 20;
    engine::Addressables::ClearForTests();
    engine::Addressables::Register(gameplay_test::kCityLabel,
                                   engine::MakeTemplate("TestCity",
                                                        [this] {
                                                            ++citiesBuilt;
                                                            return engine::SceneObject::Create("TestCity");
                                                        }),
                                   cityLoadFrames);
    // An empty scene to move on to. Its root object proves later that the change of scene took
    // place.
    engine().RegisterScene({5, "Other", [] { engine::SceneObject::Create("OtherSceneRoot"); }});
    world.StartScene(4, [this] {
        MakeManagers(false);
        MakeGame();
    });
    Step();
    // The scene has to change while the load is still running, otherwise this would test an
    // ordinary unload.
    ASSERT_TRUE(gm->IsWaitingForCity());
    engine::SceneManager::LoadScene(5);
    // 25 frames are more than the 20 of the load, so the city arrives after its scene has gone.
    Step(cityLoadFrames + 5);
    // The city was built, so the load did finish late. Not finding it on the next line therefore
    // means it was removed, not that it never came.
    EXPECT_EQ(citiesBuilt, 1);
    EXPECT_EQ(engine::FindObjectByName("TestCity"), nullptr);
    EXPECT_NE(engine::FindObjectByName("OtherSceneRoot"), nullptr);
}

TEST_F(GameManagerCityTest, ACityThatFailsToLoadIsReportedAndTheLevelStartsWithoutIt) {
    MakeManagers(false);
    // Replaced before the first frame, because the loader starts its load there. No asset is
    // registered under this label.
    loader->AssetReferences = {"NoSuchCity"};
    Step();
    MakeGame();
    ASSERT_TRUE(gm->IsWaitingForCity());
    Step(10);
    EXPECT_TRUE(log().Contains(
        LogLevel::Error, "GameManager: the city environment NoSuchCity did not load; the level starts without it"));
    EXPECT_FALSE(gm->IsWaitingForCity());
    EXPECT_TRUE(gm->IsLevelStarted());
    // A failed load ends the wait like a finished one: the panel closes and time runs again, so
    // the player is not held at the loading screen.
    EXPECT_EQ(gm->state, GameplayScreens::Resume);
    EXPECT_FALSE(Shown(gm->cityLoadingScreen));
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
}

TEST_F(GameManagerCityTest, WithoutAnAssetLoaderTheLevelStartsWithoutACityAndSaysSo) {
    // MakeManagers is left out because it would bring a loader. The advertisement overlay is built
    // by hand, since the fail below goes through its step.
    facade = content::BuildAdsOverlay(false)->GetComponent<Tovrin::Advertisement::AdsWrapper>();
    MakeGame();
    Step();
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "GameManager: there is no AssetLoader; the level starts without the city environment"));
    EXPECT_TRUE(gm->IsLevelStarted());
    EXPECT_FALSE(gm->selectedEnvironment);
    // Win and fail deactivate the city; an empty one is skipped.
    gm->LevelFailed();
    FinishAdStep();
    Step();
    EXPECT_EQ(gm->state, GameplayScreens::Fail);
}

// ---------------------------------------------------------------- win

TEST_F(GameManagerTest, AWinPaysTheRewardOnceAndShowsTheWinPanelAfterTheDelayAndOneAd) {
    // A balance from earlier play shows that the reward is added to it and does not replace it:
    // 250 and 1000 give 1250.
    engine::Prefs::SetInt(setup()->totalCoinsPref, 250);
    Start(Options{.useTimer = true, .winDelay = 5});
    gm->LevelWin();
    // The coins are stored at once, before the delay and the advertisement, so leaving the level
    // early does not lose them.
    EXPECT_EQ(TotalCoins(), 1250);
    EXPECT_EQ(gm->reward, 1000);
    EXPECT_EQ(gm->totalReward, 1250);
    EXPECT_EQ(engine::Prefs::GetInt(setup()->levelCoinsPref), 0);
    EXPECT_TRUE(winEffect->activeSelf());
    // During the delay no screen is shown and the dialogue canvas is off, which leaves the view
    // free for the win effect.
    EXPECT_EQ(gm->state, GameplayScreens::None);
    EXPECT_EQ(ShownScreen(), "");
    EXPECT_FALSE(gm->dialogueCanvas->activeSelf());

    StepSeconds(1);
    gm->LevelWin();  // a second parking entry during the delay
    EXPECT_EQ(TotalCoins(), 1250) << "paid once";
    // With the second before it this makes 5.1 s, just past the delay of 5 s. The panel still
    // waits, because the advertisement step starts when the delay ends.
    StepSeconds(4.1f);
    EXPECT_EQ(gm->state, GameplayScreens::None) << "the ad step comes first";
    FinishAdStep();
    EXPECT_EQ(gm->state, GameplayScreens::Win);
    EXPECT_EQ(ShownScreen(), "Win");
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
    EXPECT_FALSE(gm->timeRunning);
    EXPECT_FALSE(gm->selectedLevel->activeSelf());
    EXPECT_FALSE(gm->selectedEnvironment->activeSelf());
    // A second round of the step gives a wrongly repeated advertisement the chance to appear
    // before they are counted.
    FinishAdStep();
    EXPECT_EQ(Interstitials(), 1) << "one outcome, one advertisement";
    EXPECT_EQ(AnalyticsLines(), std::vector<std::string>{Event("Level_Win_", 0, 0)});

    gm->LevelWin();  // after the panel: nothing more
    FinishAdStep();
    EXPECT_EQ(TotalCoins(), 1250);
    EXPECT_EQ(Interstitials(), 1);
    EXPECT_EQ(gm->state, GameplayScreens::Win);
}

TEST_F(GameManagerTest, AWinAddsTheStoredLevelCoinsToTheReward) {
    Start();
    // Set after the start and before the win, as coins collected while playing would be. 1000 and
    // 35 give a reward of 1035, and the 35 is stored on its own as well.
    gm->levelCoins = 35;
    gm->LevelWin();
    EXPECT_EQ(engine::Prefs::GetInt(setup()->levelCoinsPref), 35);
    EXPECT_EQ(gm->reward, 1035);
    EXPECT_EQ(TotalCoins(), 1035);
}

TEST_F(GameManagerTest, UnlockingRaisesTheStoredLevelOnlyFromTheCurrentOneAndNeverPastTheLastLevel) {
    struct Case {
        int level;
        int storedBefore;
        // Both values count unlocked progress: winning level 0 with 0 stored gives 1, while the
        // same win with 2 stored leaves 2, so replaying an old level does not take progress back.
        int storedAfter;
    } cases[] = {
        {0, 0, 1},             // first win of the first level
        {0, 2, 2},             // an earlier, already passed level
        {1, 1, 2}, {2, 2, 3},  // the last level: up to totalLevels, never beyond
        {2, 3, 3},
    };
    const std::string key = levelSelect(0)->prefName;
    for (const Case& c : cases) {
        GameManager::ResetForTests();
        engine::Prefs::SetInt(key, c.storedBefore);
        setup()->sLevelIndex = c.level;
        Start();
        gm->LevelWin();
        // The second win must not raise the stored level again. Without that guard the first case
        // would end at 2.
        gm->LevelWin();
        EXPECT_EQ(engine::Prefs::GetInt(key), c.storedAfter) << "level " << c.level << ", stored " << c.storedBefore;
        engine::Destroy(gm->gameObject());
        Step();
    }
}

TEST_F(GameManagerTest, NextReloadsTheSceneWithTheFollowingLevelAndAfterTheLastOneStartsTheModeOver) {
    struct Case {
        int mode, level, nextMode, nextLevel;
    } cases[] = {{0, 0, 0, 1}, {0, 1, 0, 2}, {0, 2, 0, 3}, {0, 3, 0, 4}, {0, 4, 0, 0}, {2, 2, 2, 3}, {2, 3, 2, 0}};
    for (const Case& c : cases) {
        setup()->sModeIndex = c.mode;
        setup()->sLevelIndex = c.level;
        // As many levels as the mode has in the game (the open world has one more than the others).
        Options opt;
        // The number of levels decides where a mode starts over: mode 0 has five, so level 4 leads
        // to 0, and mode 2 has four, so level 3 does.
        opt.levels = content::kLevelsInMode[c.mode];
        // The scene function runs again when Next reloads the scene, and MakeGame then points gm
        // to the new manager. The options are copied into it for that reason.
        world.StartScene(
            3, [this, opt] { MakeGame(opt); }, "Gameplay");
        Step();
        // Follows the old manager, since gm is about to change. It turns false once that object
        // has been destroyed.
        engine::Ref<GameManager> first(gm);
        gm->LevelWin();
        StepSeconds(5.1f);
        FinishAdStep();
        ASSERT_EQ(gm->state, GameplayScreens::Win);
        gm->OnNextButton();
        // Time runs again as soon as Next is pressed, before the advertisement step and the
        // reload, because the win panel had stopped it.
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
        FinishAdStep();
        EXPECT_EQ(setup()->sModeIndex, c.nextMode) << c.mode << "/" << c.level;
        EXPECT_EQ(setup()->sLevelIndex, c.nextLevel) << c.mode << "/" << c.level;
        EXPECT_FALSE(first) << "the scene was reloaded";
        Step();
        ASSERT_TRUE(gm->IsLevelStarted());
        EXPECT_EQ(gm->selectedMode, c.nextMode);
        EXPECT_EQ(gm->levelNumber, c.nextLevel);
        EXPECT_EQ(gm->state, GameplayScreens::Resume);
    }
}

TEST_F(GameManagerTest, RestartReloadsTheSameLevelWithNothingCarriedOver) {
    setup()->sLevelIndex = 1;
    world.StartScene(
        3, [this] { MakeGame(); }, "Gameplay");
    Step();
    gm->LevelWin();
    // Pressed during the win delay, so the old manager still has a win under way. Neither its flag
    // nor its delayed panel may reach the new level.
    gm->OnRestartButton();
    Step(2);
    EXPECT_EQ(gm->levelNumber, 1);
    EXPECT_FALSE(gm->addCoins);
    EXPECT_EQ(gm->state, GameplayScreens::Resume);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
}

// ---------------------------------------------------------------- fail and the outcome latch

TEST_F(GameManagerTest, AFailShowsTheFailScreenAfterOneAdAndAFrame) {
    Start(Options{.useTimer = true});
    gm->LevelFailed();
    // A fail has no delay like the win's, but its screen waits for the advertisement. Until then
    // the state remains Resume.
    EXPECT_EQ(gm->state, GameplayScreens::Resume) << "the ad step comes first";
    StepSeconds(1);
    // Comes while the first fail is still in its advertisement step. It must not start that step
    // over or count as another fail.
    gm->LevelFailed();  // a second entry into a death zone
    StepSeconds(1.1f);
    EXPECT_EQ(gm->state, GameplayScreens::Fail);
    EXPECT_EQ(ShownScreen(), "Fail");
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
    EXPECT_FALSE(gm->selectedLevel->activeSelf());
    EXPECT_FALSE(gm->selectedEnvironment->activeSelf());
    FinishAdStep();
    EXPECT_EQ(Interstitials(), 1);
    EXPECT_EQ(AnalyticsLines(), std::vector<std::string>{Event("Level_Failed_", 0, 0)});
    EXPECT_FALSE(gm->runtimeInterstitial.IsRunning());
}

TEST_F(GameManagerTest, AFailAfterTheWinPanelDoesNothing) {
    Start();
    gm->LevelWin();
    StepSeconds(5.1f);
    FinishAdStep();
    ASSERT_EQ(gm->state, GameplayScreens::Win);
    // The win panel is already up, so this fail has to leave no trace: no screen, no advertisement
    // and no analytics line.
    gm->LevelFailed();
    FinishAdStep();
    Step();
    EXPECT_EQ(gm->state, GameplayScreens::Win);
    EXPECT_EQ(ShownScreen(), "Win");
    EXPECT_EQ(Interstitials(), 1);
    EXPECT_EQ(AnalyticsLines(), std::vector<std::string>{Event("Level_Win_", 0, 0)});
}

TEST_F(GameManagerTest, AFailDuringTheWinDelayIsIgnoredTheWinGoesOn) {
    Start();
    gm->LevelWin();
    // Two of the five seconds have passed, so the outcome is decided although its panel is not up
    // yet. Together with the 3.1 s below the delay runs out as if nothing had come between.
    StepSeconds(2);
    gm->LevelFailed();
    EXPECT_TRUE(log().Contains(LogLevel::Info, "GameManager: the level already has its outcome; the fail is ignored"));
    StepSeconds(3.1f);
    FinishAdStep();
    EXPECT_EQ(gm->state, GameplayScreens::Win);
    EXPECT_EQ(AnalyticsLines(), std::vector<std::string>{Event("Level_Win_", 0, 0)});
}

TEST_F(GameManagerTest, AWinAfterTheFailScreenPaysButChangesNothingOnScreen) {
    Start();
    gm->LevelFailed();
    FinishAdStep();
    Step();
    ASSERT_EQ(gm->state, GameplayScreens::Fail);
    // Taken after the fail has had its advertisement, so that the later count isolates what the
    // win adds.
    const int adsBefore = Interstitials();
    // A win trigger sets the cut-scene state first, then wins.
    gm->SetState(GameplayScreens::CutScene);
    gm->LevelWin();
    EXPECT_EQ(TotalCoins(), 1000) << "the documented payment stays";
    EXPECT_EQ(gm->state, GameplayScreens::Fail);
    EXPECT_EQ(ShownScreen(), "Fail");
    // Waits past the win delay as well, because a panel wrongly scheduled by the win would appear
    // just now.
    StepSeconds(5.1f);
    FinishAdStep();
    EXPECT_EQ(gm->state, GameplayScreens::Fail);
    EXPECT_EQ(ShownScreen(), "Fail");
    EXPECT_EQ(Interstitials(), adsBefore) << "no second advertisement";
    EXPECT_EQ(AnalyticsLines(), std::vector<std::string>{Event("Level_Failed_", 0, 0)});
}

TEST_F(GameManagerTest, DeathShowsTheDeathScreenThenFailsFiveSecondsLater) {
    Start();
    gm->OnDeath();
    EXPECT_EQ(gm->state, GameplayScreens::Death);
    EXPECT_EQ(ShownScreen(), "Death");
    // Time keeps running on the death screen, so the five seconds to the fail can pass.
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    EXPECT_FALSE(gm->runtimeInterstitial.IsRunning());
    // Checks shortly before and shortly after the five seconds: 4.9 s is still the death screen,
    // 5.1 s is enough for the fail to begin.
    StepSeconds(4.9f);
    EXPECT_EQ(gm->state, GameplayScreens::Death);
    StepSeconds(0.2f);
    FinishAdStep();
    Step();
    EXPECT_EQ(gm->state, GameplayScreens::Fail);
}

// ---------------------------------------------------------------- pause, settings, resume, home

TEST_F(GameManagerTest, PauseFreezesTheGameAndTheTimerResumeRestoresBothAndRestartsTheAdTimer) {
    Start(Options{.useTimer = true});
    int enters = 0, exits = 0;
    // Counts the events sent when the game goes into and out of the pause, to show that one pause
    // sends one of each.
    Tovrin::Events::EventBinding<Tovrin::Advertisement::OnEnterLeftSidedAd> enter([&] { ++enters; });
    Tovrin::Events::EventBinding<Tovrin::Advertisement::OnExitLeftSidedAd> exit([&] { ++exits; });
    Tovrin::Events::EventBus<Tovrin::Advertisement::OnEnterLeftSidedAd>::Register(&enter);
    Tovrin::Events::EventBus<Tovrin::Advertisement::OnExitLeftSidedAd>::Register(&exit);

    // Half of the sixty seconds between advertisements. If a pause merely held that timer, the
    // next one would come 30 s after resuming.
    StepSeconds(30);
    gm->OnPauseButton();
    EXPECT_EQ(gm->state, GameplayScreens::Resume) << "the ad step comes first";
    FinishAdStep();
    EXPECT_EQ(gm->state, GameplayScreens::Pause);
    EXPECT_EQ(ShownScreen(), "Pause");
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
    EXPECT_FALSE(gm->timeRunning);
    EXPECT_FALSE(gm->runtimeInterstitial.IsRunning());
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(AnalyticsLines(), std::vector<std::string>{Event("Level_Pause_", 0, 0)});

    gm->OnResumeButton();
    EXPECT_EQ(gm->state, GameplayScreens::Resume);
    EXPECT_EQ(ShownScreen(), "InGame");
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    EXPECT_TRUE(gm->timeRunning);
    EXPECT_EQ(exits, 1);
    // The advertisement timer starts again from zero: the 30 s played before the pause are gone.
    StepSeconds(59.5f);
    EXPECT_FALSE(facade->IsCountdownRunning());
    StepSeconds(1);
    EXPECT_TRUE(facade->IsCountdownRunning());
}

TEST_F(GameManagerTest, EverySixtySecondsOfPlayTheCountdownAdComesAndTheTimerGoesOn) {
    Start();
    // Just past sixty seconds, so the countdown has begun but is not over. It takes about three
    // seconds, which the next step of 3.2 s covers.
    StepSeconds(60.2f);
    EXPECT_TRUE(facade->IsCountdownRunning());
    EXPECT_TRUE(Shown(facade->loadingCountPanel));
    StepSeconds(3.2f);
    EXPECT_FALSE(facade->IsCountdownRunning());
    EXPECT_EQ(Interstitials(), 1);
    StepSeconds(1);  // the interstitial closes by itself
    // The new sixty seconds count from the end of the countdown. With the second above, 60.5 s
    // have gone by since then and the next one is running.
    StepSeconds(59.5f);
    EXPECT_TRUE(facade->IsCountdownRunning()) << "the next one, 60 s after the first countdown ended";
}

TEST_F(GameManagerTest, PausingDuringTheAdCountdownCancelsItSoItNeverCoversThePauseScreen) {
    Start();
    StepSeconds(60.5f);
    ASSERT_TRUE(facade->IsCountdownRunning());
    gm->OnPauseButton();
    FinishAdStep();
    ASSERT_EQ(gm->state, GameplayScreens::Pause);
    EXPECT_FALSE(facade->IsCountdownRunning());
    EXPECT_FALSE(Shown(facade->loadingCountPanel));
    // Longer than the countdown would have lasted, so a cancelled one that was still ticking would
    // show itself here.
    StepSeconds(5);
    EXPECT_FALSE(Shown(facade->loadingCountPanel));
    gm->OnResumeButton();
    // Ten seconds are far short of a new sixty, so a countdown now could come just from the
    // cancelled one.
    StepSeconds(10);
    EXPECT_FALSE(facade->IsCountdownRunning()) << "the cancelled countdown's continuation never restarts a timer";
}

TEST_F(GameManagerTest, LeavingTheSceneDuringTheAdCountdownCancelsIt) {
    Start();
    StepSeconds(60.5f);
    ASSERT_TRUE(facade->IsCountdownRunning());
    // Destroying the manager stands for leaving the scene. The countdown runs in the advertisement
    // facade, which is still there, so it has to be cancelled explicitly.
    engine::Destroy(gm->gameObject());
    Step();
    EXPECT_FALSE(facade->IsCountdownRunning());
    EXPECT_FALSE(Shown(facade->loadingCountPanel));
}

TEST_F(GameManagerTest, APauseWhoseAdStepEndsAfterAFailLeavesTheFailScreenUp) {
    Start();
    gm->OnPauseButton();
    StepSeconds(0.5f);  // the loading panel is up, play goes on
    // The fail arrives while the pause waits for its advertisement. Both steps end within the next
    // three seconds, and the pause has to notice the outcome before it shows its screen.
    gm->LevelFailed();
    StepSeconds(3);
    Step();
    EXPECT_EQ(gm->state, GameplayScreens::Fail);
    EXPECT_EQ(ShownScreen(), "Fail");
    EXPECT_TRUE(log().Contains(LogLevel::Info, "GameManager: pause skipped, the level has its outcome"));
    EXPECT_EQ(AnalyticsLines(), std::vector<std::string>{Event("Level_Failed_", 0, 0)});
    // Resume has to respect the outcome as well, or the button would set a failed level running
    // again.
    gm->OnResumeButton();
    EXPECT_EQ(gm->state, GameplayScreens::Fail) << "a failed level cannot be resumed";
}

TEST_F(GameManagerTest, PressingPauseTwiceAsksForOneAd) {
    Start();
    gm->OnPauseButton();
    StepSeconds(1);
    gm->OnPauseButton();
    // Finishing the step twice would also bring out a second advertisement queued by the second
    // press.
    FinishAdStep();
    FinishAdStep();
    EXPECT_EQ(Interstitials(), 1);
    EXPECT_EQ(AnalyticsLines(), std::vector<std::string>{Event("Level_Pause_", 0, 0)});
}

TEST_F(GameManagerTest, SettingsOpenAtOnceAndBackResumesAfterTheAdStep) {
    Start(Options{.useTimer = true});
    // Opening the settings shows the panel at once. The advertisement step belongs to the way
    // back, so the state stays Setting until it is finished.
    gm->OnSettingButton();
    EXPECT_EQ(gm->state, GameplayScreens::Setting);
    EXPECT_EQ(ShownScreen(), "Setting");
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
    EXPECT_FALSE(gm->timeRunning);
    EXPECT_EQ(AnalyticsLines(), std::vector<std::string>{Event("Level_Setting_", 0, 0)});
    gm->OnBackFromSetting();
    EXPECT_EQ(gm->state, GameplayScreens::Setting);
    FinishAdStep();
    EXPECT_EQ(gm->state, GameplayScreens::Resume);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    EXPECT_TRUE(gm->timeRunning);
    EXPECT_TRUE(gm->runtimeInterstitial.IsRunning());
}

TEST_F(GameManagerTest, HomeShowsTheLoadingScreenAfterTheAdStepAndKeepsTheGameRunningWhileItLoads) {
    Start();
    gm->OnPauseButton();
    FinishAdStep();
    gm->OnHomeButton();
    EXPECT_FALSE(gm->runtimeInterstitial.IsRunning());
    FinishAdStep();
    EXPECT_EQ(gm->state, GameplayScreens::Loading);
    EXPECT_EQ(ShownScreen(), "Loading");
    // Freezes time on purpose: the loading state has to set the scale back to 1 in its next frame,
    // not just once on entry.
    engine::Time::SetTimeScale(0);  // whatever froze the game before
    Step();
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
}

TEST_F(GameManagerTest, HomeFromTheWinScreenStillLeaves) {
    Start();
    gm->LevelWin();
    StepSeconds(5.1f);
    FinishAdStep();
    // The win is final for fail and pause, but Home must still work, or the player could not leave
    // the win panel.
    gm->OnHomeButton();
    FinishAdStep();
    EXPECT_EQ(gm->state, GameplayScreens::Loading);
}

TEST_F(GameManagerTest, StateTableSetsTheTimeScaleAndTheTimer) {
    Start(Options{.useTimer = true});
    struct Case {
        GameplayScreens state;
        const char* shown;
        float timeScale;
        // The order of the cases matters: CutScene follows Pause and CharacterSelection follows
        // Setting, so these rows show a stopped timer and a frozen game being started again.
        bool timer;
    } cases[] = {
        {GameplayScreens::Resume, "InGame", 1, true},
        {GameplayScreens::Pause, "Pause", 0, false},
        {GameplayScreens::CutScene, "CutScene", 1, true},
        {GameplayScreens::AdsLoading, "AdsLoading", 0, false},
        {GameplayScreens::Setting, "Setting", 0, false},
        {GameplayScreens::CharacterSelection, "CharacterSelection", 1, true},
        {GameplayScreens::None, "", 1, true},
        {GameplayScreens::Death, "Death", 1, true},
    };
    for (const Case& c : cases) {
        gm->SetState(c.state);
        EXPECT_EQ(ShownScreen(), c.shown) << GameplayScreensName(c.state);
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), c.timeScale) << GameplayScreensName(c.state);
        EXPECT_EQ(gm->timeRunning, c.timer) << GameplayScreensName(c.state);
        // None is the one state here that hides the dialogue canvas; the others have to switch it
        // on, whatever came before.
        EXPECT_EQ(gm->dialogueCanvas->activeSelf(), c.state != GameplayScreens::None) << GameplayScreensName(c.state);
    }
}

// ---------------------------------------------------------------- objective text and effects

TEST_F(GameManagerTest, AnObjectiveTextShowsOneFrameLaterAndOkBringsTheHudBack) {
    Start();
    gm->DisplayDialogue("Reach the marker");
    EXPECT_FALSE(gm->IsObjectivePanelOpen());
    Step();
    EXPECT_TRUE(gm->IsObjectivePanelOpen());
    EXPECT_EQ(gm->objectiveText->text, "Reach the marker");
    EXPECT_FALSE(gm->inGameScreen->activeSelf());
    // Replacing an open text closes the panel first and opens it again a frame later, so callers
    // cannot count on the panel right after the call.
    gm->DisplayDialogue("Now park");  // replaces the open one
    EXPECT_FALSE(gm->IsObjectivePanelOpen());
    Step();
    EXPECT_EQ(gm->objectiveText->text, "Now park");
    gm->OnObjectiveOKButton();
    EXPECT_FALSE(gm->IsObjectivePanelOpen());
    EXPECT_TRUE(gm->inGameScreen->activeSelf());
}

TEST_F(GameManagerTest, ClosingAnObjectiveOverThePauseScreenLeavesTheHudHidden) {
    Start();
    gm->DisplayDialogue("Reach the marker");
    Step();
    gm->SetState(GameplayScreens::Pause);
    // OK normally brings the HUD back, but that belongs to play. Under the pause screen it closes
    // the text and leaves the HUD hidden.
    gm->OnObjectiveOKButton();
    EXPECT_FALSE(gm->IsObjectivePanelOpen());
    EXPECT_EQ(ShownScreen(), "Pause");
}

TEST_F(GameManagerTest, EngineStartShowsTheStopButtonAndTheControlsAfterOneAndAHalfSeconds) {
    MakeGame();
    // The button objects are assigned between MakeGame and the first step, so they are in place
    // when the manager's first frame runs.
    gm->controls = Make("Controls");
    gm->enginestartButton = Make("EngineStart");
    gm->engineStopButton = Make("EngineStop");
    gm->engineStopButton->SetActive(false);
    Step();
    gm->OnEngineStartButton();
    EXPECT_EQ(gm->state, GameplayScreens::None);
    EXPECT_FALSE(gm->enginestartButton->activeSelf());
    // The stop button is still hidden after 1.4 s and there after 1.6 s, which encloses the delay
    // of one and a half seconds.
    StepSeconds(1.4f);
    EXPECT_FALSE(gm->engineStopButton->activeSelf());
    StepSeconds(0.2f);
    EXPECT_TRUE(gm->engineStopButton->activeSelf());
    EXPECT_TRUE(gm->controls->activeSelf());
    EXPECT_EQ(gm->state, GameplayScreens::Resume);
    gm->OnEngineStopButton();
    EXPECT_FALSE(gm->controls->activeSelf());
    EXPECT_TRUE(gm->enginestartButton->activeSelf());
    EXPECT_FALSE(gm->engineStopButton->activeSelf());
}

TEST_F(GameManagerTest, TheFlashShowsItsPictureForAQuarterSecondAndIgnoresCallsMeanwhile) {
    MakeGame();
    engine::ui::Sprites::Register("flash_blue", {4, 4}, engine::Color::blue);
    engine::ui::Sprites::Register("flash_red", {4, 4}, engine::Color::red);
    gm->vintageImage = Make("Vintage")->AddComponent<engine::ui::Image>();
    gm->vintageImage->gameObject()->SetActive(false);
    Step();
    gm->DisplayVintage("flash_blue");
    EXPECT_TRUE(gm->vintageImage->gameObject()->activeSelf());
    // Comes while the first flash is showing. The picture has to stay blue, and the flash must
    // still end on its own time.
    gm->DisplayVintage("flash_red");
    EXPECT_EQ(gm->vintageImage->sprite(), "flash_blue");
    StepSeconds(0.3f);
    EXPECT_FALSE(gm->vintageImage->gameObject()->activeSelf());
}

TEST_F(GameManagerTest, FadeScreenTogglesTheBlackOverlayAndTheTimer) {
    MakeGame(Options{.useTimer = true});
    engine::SceneObject* black = Make("Black");
    gm->blackScreenEffectCG = black->AddComponent<engine::ui::CanvasGroup>();
    auto* img = black->AddComponent<engine::ui::Image>();
    gm->blackScreenEffectCG->alpha = 0;
    Step();
    // The same call fades in and out in turn, with isFaded remembering the side. While black, the
    // overlay catches clicks and the timer rests.
    gm->FadeScreen(0.5f);
    EXPECT_TRUE(gm->isFaded);
    EXPECT_FALSE(gm->timeRunning);
    EXPECT_TRUE(gm->blackScreenEffectCG->blocksRaycasts);
    EXPECT_TRUE(img->raycastTarget);
    // A little longer than the fade of 0.5 s, so the alpha has reached its end value and not just
    // come near it.
    StepSeconds(0.6f);
    EXPECT_FLOAT_EQ(gm->blackScreenEffectCG->alpha, 1);
    gm->FadeScreen(0.5f);
    EXPECT_TRUE(gm->timeRunning);
    EXPECT_FALSE(gm->blackScreenEffectCG->interactable);
    EXPECT_FALSE(img->raycastTarget);
    StepSeconds(0.6f);
    EXPECT_FLOAT_EQ(gm->blackScreenEffectCG->alpha, 0);
}

TEST_F(GameManagerTest, ListenerTogglesAndVehiclePlacement) {
    MakeGame();
    auto* a = Make("EarA")->AddComponent<engine::AudioListener>();
    auto* b = Make("EarB")->AddComponent<engine::AudioListener>();
    b->SetEnabled(false);
    // One listener is on, one is off, and the last entry is empty, so the toggle has to skip
    // entries without a listener.
    gm->audioListeners = {a, b, nullptr};
    gm->selectedVehicle = engine::SceneObject::Create("Car", engine::Vector3{1, 0.7f, 1});
    Step();
    // Without an argument each listener is flipped, so the two swap. With true both are switched
    // on, whatever they were.
    gm->ToggleAudioListeners();
    EXPECT_FALSE(a->enabled());
    EXPECT_TRUE(b->enabled());
    gm->ToggleAudioListeners(true);
    EXPECT_TRUE(a->enabled());
    EXPECT_TRUE(b->enabled());

    engine::SceneObject* target = engine::SceneObject::Create("Target", engine::Vector3{10, 5, -3});
    target->transform()->SetEulerAngles({0, 90, 0});
    // Position x and z and the rotation come from the target, but the height does not: the car
    // goes to (10, 0.7, -3), not to height 5.
    gm->SetVehicleTransform(target->transform());
    const engine::Vector3 p = gm->Vehicle()->transform()->position();
    EXPECT_FLOAT_EQ(p.x, 10);
    EXPECT_FLOAT_EQ(p.y, 0.7f) << "the vehicle keeps its own height";
    EXPECT_FLOAT_EQ(p.z, -3);
    EXPECT_NEAR(gm->Vehicle()->transform()->eulerAngles().y, 90, 1e-3);
}

TEST_F(GameManagerTest, HandlersAreCallableByName) {
    Start();
    // The name lookup needs the methods registered first. A true result means the handler was
    // found, and the state shows that it ran.
    GameManager::RegisterMethods();
    EXPECT_TRUE(engine::InvokeMethod(*gm, "OnSettingButton"));
    EXPECT_EQ(gm->state, GameplayScreens::Setting);
    EXPECT_TRUE(engine::InvokeMethod(*gm, "OnResumeButton"));
    EXPECT_EQ(gm->state, GameplayScreens::Resume);
}

}  // namespace

// ---------------------------------------------------------------- stored coins

TEST_F(GameManagerTest, CoinsSaturateAndANegativeStoredBalanceCountsAsNone) {
    // The largest int is where the sums have to stop. With a balance of kMax - 10, adding 1000
    // would overflow, so the total stays at kMax.
    constexpr int kMax = std::numeric_limits<int>::max();
    const struct {
        const char* what;
        int storedTotal;
        int levelCoins;
        int reward;
        // A negative balance counts as zero before the reward is added: -500 leads to 1000 and not
        // to 500. The smallest int covers the same rule at its extreme.
        int total;
    } cases[] = {
        {"plain win", 250, 35, 1035, 1285},
        {"balance near the limit", kMax - 10, 0, 1000, kMax},
        {"balance at the limit", kMax, 5, 1005, kMax},
        {"level coins at the limit", 0, kMax, kMax, kMax},
        {"negative stored balance", -500, 0, 1000, 1000},
        {"most negative stored balance", std::numeric_limits<int>::min(), 0, 1000, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Prefs::SetInt(setup()->totalCoinsPref, c.storedTotal);
        Start();
        gm->levelCoins = c.levelCoins;
        gm->LevelWin();
        // The reward saturates by itself, before it is added to the balance: with kMax level coins
        // it cannot grow by the usual 1000.
        EXPECT_EQ(gm->reward, c.reward);
        EXPECT_EQ(gm->totalReward, c.total);
        EXPECT_EQ(TotalCoins(), c.total);
        EXPECT_GE(TotalCoins(), 0);
        engine::Destroy(gm->gameObject());
        Step();
    }
}

TEST_F(GameManagerTest, AWinWhoseCoinsCannotBeSavedSaysSoAndShowsTheStoredBalance) {
    engine::Prefs::SetInt(setup()->totalCoinsPref, 250);
    engine::Prefs::DeleteKey(setup()->levelCoinsPref);
    // No room left in the store: the reward's batch cannot be written.
    engine::PreferenceStore& store = engine::Prefs::Current();
    ASSERT_TRUE(store.SetPageLimitForTests(1));
    int filler = 0;
    // Fills the store with ever smaller texts until even one character no longer fits. Large texts
    // alone would leave gaps in which a short number could still be written.
    for (size_t size : {2000u, 200u, 20u, 1u})
        while (store.SetString("filler" + std::to_string(filler++), std::string(size, 'f'))) {
        }
    // Read after the filling, because its loops end on failed writes which may have been counted
    // already.
    const int failuresBefore = store.FailedWriteCount();
    const std::string unlockKey = levelSelect(0)->prefName;
    const int unlockedBefore = engine::Prefs::GetInt(unlockKey);
    engine::LogCapture log;
    Start(Options{.winDelay = 1});
    gm->LevelWin();
    EXPECT_EQ(TotalCoins(), 250);
    EXPECT_EQ(engine::Prefs::GetInt(unlockKey), unlockedBefore) << "the unlock goes with the coins, or not at all";
    // The manager has to show what the store holds after the failed write, not the 1250 it tried
    // to save.
    EXPECT_EQ(gm->totalReward, 250) << "the balance the store really holds";
    EXPECT_GT(store.FailedWriteCount(), failuresBefore);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Level won, but the reward could not be saved; the balance stays 250"));
    StepSeconds(1.1f);
    FinishAdStep();
    // The failed save does not stop the win: the panel still comes after the delay, and the log
    // reports the unchanged balance.
    ASSERT_EQ(gm->state, GameplayScreens::Win);
    EXPECT_TRUE(log.Contains("Level won: mode 0, level 0, reward 1000 coins, balance 250"))
        << ::testing::PrintToString(log.Lines());
}

// ---------------------------------------------------------------- what the loading tips promise

// A timed level's countdown stops at zero; the level goes on (no fail, no panel). The loading
// tips must say no more than that.
TEST_F(GameManagerTest, WhenATimedLevelsClockRunsOutTheCountdownOnlyStops) {
    Start(Options{.useTimer = true});
    engine::LogCapture log;
    // The timer starts at 100, so 101 s run it out. The advertisement due on the way is finished
    // by the next line before anything is read.
    StepSeconds(101);
    FinishAdStep();
    // The time ends at exactly zero and does not go below it.
    EXPECT_FLOAT_EQ(gm->modeLevelSetup[0].timeController->time, 0);
    EXPECT_FALSE(gm->timeRunning);
    EXPECT_NE(gm->state, GameplayScreens::Fail);
    EXPECT_FALSE(log.Contains("Level failed: mode 0, level 0"));
    gm->LevelWin();  // the level can still be finished
    EXPECT_EQ(TotalCoins(), 1000);
}

TEST(LoadingTipsTest, NoTipSaysATimedLevelFailsWhenTheTimeRunsOut) {
    const std::vector<std::string> tips = content::LoadingTips();
    // An empty list would let the loop pass without having checked anything.
    ASSERT_FALSE(tips.empty());
    for (const std::string& tip : tips) {
        // A tip counts as being about time when it contains one of these two words. It may mention
        // time or failing, but not both in one tip.
        const bool aboutTime = tip.find("time") != std::string::npos || tip.find("clock") != std::string::npos;
        EXPECT_FALSE(aboutTime && tip.find("fail") != std::string::npos) << tip;
    }
}
