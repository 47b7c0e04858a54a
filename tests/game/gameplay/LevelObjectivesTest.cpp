/*
 * Runs a level frame by frame and checks what opens, interrupts, times and ends it: the opening
 * text, cut scenes, the countdown, pick-ups, parking spots, the win trigger and checkpoints. The
 * fixture builds the managers in SetUp; a test that needs a game makes it afterwards, so level
 * fields can be set between MakeGame and the first Step. Triggers are crossed by a capsule moved
 * in small steps, or their handler is called directly. Outcomes are read from the game manager's
 * state, the coin total, the log and static events.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/SphereCollider.h"
#include "game/gameplay/Checkpoint.h"
#include "game/gameplay/CollectibleBehaviour.h"
#include "game/gameplay/Collectibles.h"
#include "game/gameplay/Collector.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LevelInfo.h"
#include "game/gameplay/ParkingBehaviour.h"
#include "game/gameplay/ParkingCollectibles.h"
#include "game/gameplay/SimpleLevelWin.h"
#include "game/gameplay/TimerController.h"
#include "packages/character/ThirdPersonCharacter.h"
#include "tests/game/gameplay/GameplayFixture.h"

namespace {

using engine::LogLevel;
using engine::SceneObject;
using engine::Vector3;
using gameplay_test::GameplayTest;

class LevelTest : public GameplayTest {
protected:
    void SetUp() override { MakeManagers(); }
    // Runs the first frame too, which is when the level decides how it opens. A test that sets the
    // spawn, dialogue or opening cut scene beforehand calls MakeGame and Step itself.
    GameManager* Start(Options opt = {}) {
        MakeGame(opt);
        Step();
        return gm;
    }
    LevelInfo* Level() { return gm->levelInfo.get(); }

    // A capsule on the player's side that the test walks by hand.
    engine::CharacterController* Walker(Vector3 at, bool collector = true) {
        // The collector flag decides whether the object gets a Collector, the one component that
        // sets the player's side apart from a stranger. With height 1.8 and centre 0.9, the
        // capsule's bottom is at the object's own position.
        SceneObject* o = engine::SceneObject::Create(collector ? "Player" : "Stranger", at);
        auto* c = o->AddComponent<engine::CharacterController>();
        c->SetHeight(1.8f);
        c->SetRadius(0.35f);
        c->SetCenter({0, 0.9f, 0});
        if (collector) o->AddComponent<Collector>();
        return c;
    }
    // Small moves with a frame after each let the physics see the capsule enter a trigger. At 0.1
    // m and 1/60 s a frame, 3 m takes about 30 frames, or half a second, which counts towards a
    // delay under test.
    void WalkForward(engine::CharacterController* c, float metres, float perFrame = 0.1f) {
        for (float done = 0; done < metres; done += perFrame) {
            c->Move({0, 0, perFrame});
            Step();
        }
    }
    // The box is centred on the position: size 3 along z at z = 3 covers 1.5 to 4.5.
    SceneObject* TriggerBox(const std::string& name, Vector3 at, Vector3 size) {
        SceneObject* o = engine::SceneObject::Create(name, at);
        auto* box = o->AddComponent<engine::BoxCollider>();
        box->SetSize(size);
        box->SetIsTrigger(true);
        return o;
    }
};

// ---------------------------------------------------------------- level start

TEST_F(LevelTest, ALevelWithoutDialogueOrOpeningCutSceneStartsInResume) {
    Start();
    Step();
    EXPECT_EQ(gm->state, GameplayScreens::Resume);
    EXPECT_EQ(ShownScreen(), "InGame");
    EXPECT_EQ(Level()->gameManager.get(), gm);
    EXPECT_FALSE(gm->IsObjectivePanelOpen());
}

TEST_F(LevelTest, TheOpeningTextIsShownAndTheWalkerIsPlacedAtTheSpawn) {
    auto* dialogue = engine::LoadDataAsset<DialogueSO>("ScriptableObjects/Dialogue/Dialogue_Mode0_Level0");
    ASSERT_NE(dialogue, nullptr);
    // The walker starts far from the spawn and unturned, so its position and heading can match
    // only if the level placed it.
    SceneObject* walker = engine::SceneObject::Create("Walker", Vector3{20, 0, 20});
    walker->AddComponent<character::ThirdPersonCharacter>();
    MakeGame();
    SceneObject* spawn = engine::SceneObject::Create("Spawn", Vector3{2, 0, -4}, LevelObject(0, 0)->transform());
    spawn->transform()->SetEulerAngles({0, 90, 0});
    Level()->spawn = spawn->transform();
    Level()->dialogueSO = dialogue;
    Step();  // the level's first frame: the text is asked for, the walker placed
    EXPECT_NEAR(Vector3::Distance(walker->transform()->position(), {2, 0, -4}), 0, 0.05);
    EXPECT_NEAR(walker->transform()->eulerAngles().y, 90, 0.5);
    Step();
    EXPECT_TRUE(gm->IsObjectivePanelOpen());
    EXPECT_EQ(gm->objectiveText->text, dialogue->startDialogue);
}

// ---------------------------------------------------------------- cut scenes

class CutSceneTest : public LevelTest {
protected:
    // Bars: an "in" state of 1 s as the default, then the out state of 1 s.
    engine::Animator* Bars() {
        // Tests that skip this helper have no bars to wait for, so their cut scenes begin at once
        // and last just their own duration.
        auto controller = std::make_shared<engine::AnimatorController>();
        auto& layer = controller->AddLayer();
        layer.AddState("InCutSceneAnimation", 1.0f);
        layer.AddState("OutCutSceneAnimation", 1.0f);
        auto* bars = gm->cutSceneScreen->AddComponent<engine::Animator>();
        bars->SetRuntimeAnimatorController(controller);
        gm->cutSceneBarsAnimator = bars;
        return bars;
    }
    SceneObject* CutSceneObject(const std::string& name) {
        SceneObject* o = Make(name, LevelObject(0, 0)->transform());
        o->SetActive(false);
        return o;
    }
};

TEST_F(CutSceneTest, ACutSceneWaitsForTheBarsShowsItsObjectForItsDurationAndReturnsToResume) {
    MakeGame();
    Bars();
    SceneObject* container = Make("CutSceneContainer");
    container->SetActive(false);
    SceneObject* intro = CutSceneObject("Intro");
    Level()->cutsceneContainer = container;
    Level()->levelCutScenes = {{intro, 2.0f}};
    Level()->playLevelStartCS = true;
    Step();
    EXPECT_EQ(gm->state, GameplayScreens::CutScene);
    EXPECT_EQ(ShownScreen(), "CutScene");
    EXPECT_TRUE(container->activeSelf());
    // With bars of 1 s each way and a duration of 2 s, the object is up from about 1 s to 4 s. The
    // checks fall near 0.9, 1.1, 3.1 and 4.1 s, close to each change.
    StepSeconds(0.9f);
    EXPECT_FALSE(intro->activeSelf()) << "the bars come in first";
    StepSeconds(0.2f);
    EXPECT_TRUE(intro->activeSelf());
    StepSeconds(2.0f);
    EXPECT_TRUE(gm->cutSceneBarsAnimator->GetCurrentAnimatorStateInfo(0).IsName("OutCutSceneAnimation"));
    EXPECT_TRUE(intro->activeSelf()) << "still up while the bars go out";
    StepSeconds(1.0f);
    EXPECT_FALSE(intro->activeSelf());
    EXPECT_EQ(gm->state, GameplayScreens::Resume);
    EXPECT_FALSE(container->activeSelf());
    EXPECT_EQ(Level()->cutSceneCount, 1);
    EXPECT_FALSE(Level()->PlayCutScene().IsRunning()) << "each cut scene plays once";
    EXPECT_EQ(gm->state, GameplayScreens::Resume);
}

TEST_F(CutSceneTest, AskingForTheNextCutSceneWhileOnePlaysStartsNoSecondOne) {
    MakeGame();
    SceneObject* a = CutSceneObject("A");
    SceneObject* b = CutSceneObject("B");
    Level()->levelCutScenes = {{a, 1.0f}, {b, 1.0f}};
    Step();
    engine::RoutineHandle first = Level()->PlayCutScene();
    engine::RoutineHandle again = Level()->PlayCutScene();
    EXPECT_EQ(first.State(), again.State());
    // A lasts 1 s; a count of 1 and an inactive B show that the repeated request was dropped, not
    // queued. It takes a new call after A has ended to bring up B.
    StepSeconds(1.1f);
    EXPECT_EQ(Level()->cutSceneCount, 1);
    EXPECT_FALSE(b->activeSelf());
    Level()->PlayCutScene();
    StepSeconds(0.1f);
    EXPECT_TRUE(b->activeSelf());
}

// ---------------------------------------------------------------- timer

class TimerTest : public LevelTest {};

TEST_F(TimerTest, AMinuteAndAHalfStartsAtNinetySecondsAndReadsOneThirty) {
    MakeGame(Options{.useTimer = true});
    TimerController* timer = gm->timeController.get();
    timer->timerText = Make("TimerText")->AddComponent<engine::ui::Text>();
    // With useSeconds off, time is given in minutes and turned into seconds at the start: 1.5
    // becomes 90. The first frame then takes off 1/60 s, leaving about 89.98, which still reads
    // 01:30 because the display counts a started second as a whole one.
    timer->useSeconds = false;
    timer->time = 1.5f;
    Step();
    EXPECT_NEAR(timer->time, 90 - 1.0f / 60, 1e-3);
    EXPECT_EQ(timer->timerText->text, "01:30");
    EXPECT_FLOAT_EQ(timer->minutes, 1);
    EXPECT_FLOAT_EQ(timer->seconds, 30);
}

TEST_F(TimerTest, TheDisplayShowsMinutesAndSecondsThenOnlyRedSecondsFromTenSecondsLeft) {
    MakeGame(Options{.useTimer = true});
    TimerController* timer = gm->timeController.get();
    auto* text = Make("TimerText")->AddComponent<engine::ui::Text>();
    timer->timerText = text;
    // The display adds one second and drops the fraction: 125.2 gives 126, or 02:06, and 10.0
    // gives 11. The switch to red, without minutes, goes by the unrounded value, so 10.5 still
    // shows 00:11 while 10.0 shows a red 11.
    struct Case {
        float remaining;
        const char* shown;
        bool red;
    } cases[] = {
        {125.2f, "02:06", false}, {59.5f, "01:00", false}, {10.5f, "00:11", false},
        {10.0f, "11", true},      {9.2f, "10", true},      {0.3f, "1", true},
    };
    for (const Case& c : cases) {
        // White again before each case, or the red of an earlier one could be mistaken for this
        // one's.
        text->color = engine::Color::white;
        timer->time = c.remaining;
        timer->DisplayTime(c.remaining);
        EXPECT_EQ(text->text, c.shown) << c.remaining;
        EXPECT_EQ(text->color == engine::Color(1, 0, 0, 1), c.red) << c.remaining;
    }
}

TEST_F(TimerTest, RunningOutStopsTheCountdownButNeitherWinsNorFails) {
    MakeGame(Options{.useTimer = true});
    // The time is in seconds here; 0.5 minutes would not run out within the 1 s stepped below.
    gm->timeController->time = 0.5f;
    Step();
    StepSeconds(1);
    EXPECT_FLOAT_EQ(gm->timeController->time, 0);
    EXPECT_FALSE(gm->timeRunning);
    EXPECT_EQ(gm->state, GameplayScreens::Resume);
    StepSeconds(1);
    EXPECT_FLOAT_EQ(gm->timeController->time, 0);
}

TEST_F(TimerTest, TheEditorSwitchTurnsTheClockTheTextAndTheCountdownOff) {
    MakeGame(Options{.useTimer = true});
    TimerController* timer = gm->timeController.get();
    timer->clockObj = Make("Clock");
    timer->timerText = Make("TimerText")->AddComponent<engine::ui::Text>();
    Step();
    // One call sets the manager's timeRunning, the clock object and the text together. The
    // remaining time is kept, so switching back on resumes from it.
    timer->TimeRunningState(false);
    EXPECT_FALSE(gm->timeRunning);
    EXPECT_FALSE(timer->clockObj->activeSelf());
    EXPECT_FALSE(timer->timerText->enabled());
    const float left = timer->time;
    StepSeconds(1);
    EXPECT_FLOAT_EQ(timer->time, left);
    timer->TimeRunningState(true);
    EXPECT_TRUE(timer->clockObj->activeSelf());
    StepSeconds(1);
    EXPECT_LT(timer->time, left);
}

// ---------------------------------------------------------------- pick-ups

TEST_F(LevelTest, WalkingIntoACoinCollectsItAndTheHudShowsThisPickUpsAmount) {
    Start();
    SceneObject* hudObj = Make("CollectiblesHud");
    // Kept inactive until the source, texts and clips are in place, so the display finds them when
    // it is switched on.
    hudObj->SetActive(false);
    auto* src = hudObj->AddComponent<engine::AudioSource>();
    auto* display = hudObj->AddComponent<CollectibleBehaviour>();
    display->coin = {Make("CoinText")->AddComponent<engine::ui::Text>(), engine::AudioClip::Silent("coin", 0.5f)};
    display->gem = {Make("GemText")->AddComponent<engine::ui::Text>(), engine::AudioClip::Silent("gem", 0.5f)};
    hudObj->SetActive(true);
    SceneObject* coin = engine::SceneObject::Create("Coin", Vector3{0, 0.9f, 3});
    auto* sphere = coin->AddComponent<engine::SphereCollider>();
    sphere->SetIsTrigger(true);
    sphere->SetRadius(0.6f);
    auto* value = coin->AddComponent<Collectibles>();
    value->IncrementValue = 5;
    Step();
    EXPECT_FALSE(src->playOnAwake);

    // A gem and a coin collected earlier do not add up: the text shows the latest pick-up.
    Collectibles::OnCollectiblesCollected.Invoke(3, CollectibleType::Gem);
    Collectibles::OnCollectiblesCollected.Invoke(2, CollectibleType::Coin);
    EXPECT_EQ(display->gem.text->text, "Gem: 3");

    // The reference turns false once the coin is destroyed; the raw pointer would dangle and tell
    // nothing.
    engine::Ref<SceneObject> coinRef(coin);
    // The coin's radius of 0.6 and the capsule's 0.35 meet when the walker is at about z = 2.05,
    // well within the 3 m walk. The text must then read 5, not 7 with the earlier coins.
    WalkForward(Walker({0, 0, 0}), 3);
    Step();
    EXPECT_FALSE(coinRef) << "a collected coin is gone";
    EXPECT_TRUE(log().Contains(LogLevel::Info, "You Have Collected Coin"));
    EXPECT_TRUE(log().Contains(LogLevel::Info, "Increasing amount 5 of Coin"));
    EXPECT_EQ(display->coin.text->text, "Coin: 5");
    EXPECT_EQ(src->clip->name(), "coin");
    EXPECT_TRUE(src->isPlaying());
}

TEST_F(LevelTest, TheHudStopsListeningOnceDisabled) {
    SceneObject* hudObj = Make("CollectiblesHud");
    auto* display = hudObj->AddComponent<CollectibleBehaviour>();
    display->coin.text = Make("CoinText")->AddComponent<engine::ui::Text>();
    Step();
    hudObj->SetActive(false);
    Collectibles::OnCollectiblesCollected.Invoke(4, CollectibleType::Coin);
    EXPECT_EQ(display->coin.text->text, "");
}

// ---------------------------------------------------------------- parking

class ParkingTest : public LevelTest {
protected:
    ParkingCollectibles* Spot(ParkingType type) {
        SceneObject* o = TriggerBox("Spot", {0, 0.5f, 3}, {3, 1, 3});
        auto* spot = o->AddComponent<ParkingCollectibles>();
        spot->parkingType = type;
        spot->alignTransform = o->transform();
        return spot;
    }
    void SetUp() override {
        LevelTest::SetUp();
        parkedSub =
            ParkingCollectibles::OnParked.Subscribe([this](engine::Transform*, ParkingType t) { parked.push_back(t); });
    }
    std::vector<ParkingType> parked;
    // Declared after parked, so it is destroyed before the vector its callback fills.
    engine::Hook<engine::Transform*, ParkingType>::Subscription parkedSub;
};

TEST_F(ParkingTest, EnteringASpotTwiceAnnouncesTwiceButTheWinPaysOnce) {
    Start();
    Make("Parking")->AddComponent<ParkingBehaviour>();
    ParkingCollectibles* spot = Spot(ParkingType::SimpleWin);
    Step();
    auto* walker = Walker({0, 0, 0});
    // The capsule touches the spot's edge near z = 1.15, after about 12 of the 25 frames. That
    // leaves some 13 frames, or 0.22 s, which is shorter than the delay before OnParked is raised.
    WalkForward(walker, 2.5f);
    EXPECT_TRUE(parked.empty()) << "a quarter of a second after the entry";
    StepSeconds(0.3f);
    ASSERT_EQ(parked.size(), 1u);
    EXPECT_EQ(TotalCoins(), 1000);
    EXPECT_EQ(gm->state, GameplayScreens::None) << "the win delay has begun";
    // Out of the spot and back in.
    walker->Move({0, 0, 4});
    Step(2);
    walker->Move({0, 0, -4});
    Step(2);
    StepSeconds(0.3f);
    EXPECT_EQ(parked.size(), 2u);
    EXPECT_TRUE(spot->gameObject()->activeSelf()) << "the spot stays";
    EXPECT_EQ(TotalCoins(), 1000);
    StepSeconds(5);
    FinishAdStep();
    EXPECT_EQ(gm->state, GameplayScreens::Win);
    EXPECT_EQ(Interstitials(), 1);
}

TEST_F(ParkingTest, ANoneSpotAnnouncesButWinsNothing) {
    Start();
    Make("Parking")->AddComponent<ParkingBehaviour>();
    ParkingCollectibles* spot = Spot(ParkingType::None);
    Step();
    spot->OnCollect();
    StepSeconds(0.3f);
    EXPECT_EQ(parked, std::vector<ParkingType>{ParkingType::None});
    EXPECT_EQ(gm->state, GameplayScreens::Resume);
    EXPECT_EQ(TotalCoins(), 0);
}

TEST_F(ParkingTest, WinAfterCutsceneWinsOnceTheCutSceneItStartedIsOver) {
    MakeGame();
    SceneObject* celebration = Make("Celebration", LevelObject(0, 0)->transform());
    celebration->SetActive(false);
    Level()->levelCutScenes = {{celebration, 2.0f}};
    Make("Parking")->AddComponent<ParkingBehaviour>();
    ParkingCollectibles* spot = Spot(ParkingType::WinAfterCutscene);
    Step();
    spot->OnCollect();
    StepSeconds(0.3f);
    EXPECT_EQ(gm->state, GameplayScreens::CutScene);
    EXPECT_TRUE(celebration->activeSelf());
    spot->OnCollect();  // parked again while it plays
    // The cut scene has no bars and lasts 2 s. Its end is still ahead 1.3 s after the first
    // OnCollect and behind at 2.4 s; the last second stepped would reveal a second cut scene or
    // payment from the repeated parking.
    StepSeconds(1.0f);
    EXPECT_EQ(TotalCoins(), 0) << "no win before the cut scene ends";
    StepSeconds(1.1f);
    EXPECT_FALSE(celebration->activeSelf());
    EXPECT_EQ(TotalCoins(), 1000);
    EXPECT_EQ(gm->state, GameplayScreens::None);
    StepSeconds(1.0f);
    EXPECT_EQ(Level()->cutSceneCount, 1) << "one cut scene, though parked twice";
    EXPECT_FALSE(celebration->activeSelf());
    EXPECT_EQ(TotalCoins(), 1000);
}

TEST_F(ParkingTest, WinAfterCutsceneWithoutCutScenesWinsAtOnce) {
    // This test adds no cut scenes, so there is nothing to wait for and the coins are there right
    // after the parking delay.
    Start();
    Make("Parking")->AddComponent<ParkingBehaviour>();
    ParkingCollectibles* spot = Spot(ParkingType::WinAfterCutscene);
    Step();
    spot->OnCollect();
    StepSeconds(0.3f);
    EXPECT_EQ(TotalCoins(), 1000);
}

// ---------------------------------------------------------------- win trigger and checkpoint

TEST_F(LevelTest, TheWinTriggerWinsWhenThePlayersSideEntersAndIgnoresOthers) {
    Start();
    SceneObject* goal = TriggerBox("Goal", {0, 1, 4}, {4, 2, 1});
    goal->AddComponent<SimpleLevelWin>();
    Step();
    // The goal spans x from -2 to 2, so a capsule at x = 3 with radius 0.35 stays outside; the
    // next stranger goes straight through it.
    WalkForward(Walker({3, 0, 0}, false), 4);  // a stranger walks through beside it
    auto* stranger = Walker({0, 0, 0}, false);
    WalkForward(stranger, 4.5f);
    EXPECT_EQ(TotalCoins(), 0);
    EXPECT_EQ(gm->state, GameplayScreens::Resume);
    // One metre to the side of the stranger left standing at x = 0; two radii of 0.35 need only
    // 0.7, so the capsules do not block each other.
    WalkForward(Walker({-1, 0, 0}), 4.5f);
    EXPECT_EQ(TotalCoins(), 1000);
    EXPECT_EQ(gm->state, GameplayScreens::None);
}

TEST_F(LevelTest, ACheckpointLogsActivateAndRunsItsHandler) {
    Start();
    SceneObject* zone = TriggerBox("Zone", {0, 1, 3}, {4, 2, 1});
    auto* checkpoint = zone->AddComponent<Checkpoint>();
    int calls = 0;
    checkpoint->CheckpointActivated = [&] { ++calls; };
    Step();
    WalkForward(Walker({0, 0, 0}), 3.5f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log().Contains(LogLevel::Info, "Activate"));
    checkpoint->CheckpointActivated = nullptr;
    // The first walker still stands at x = 0, so this one starts 1 m aside. Its entry must be
    // logged even though no handler is set.
    WalkForward(Walker({1, 0, 0}), 3.5f);
    EXPECT_EQ(log().Count("Activate"), 2) << "an empty handler is skipped";
}

}  // namespace
