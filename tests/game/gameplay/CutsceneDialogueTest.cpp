/*
 * Steps simulated frames to check how cut scenes advance and how objective text is revealed letter
 * by letter. The cut scene tests build two entries of two parts each, call the manager's
 * operations, and compare the playing asset, the active objects and one ordered list of
 * notifications. The typewriter tests attach the reveal to the objective text of a running game
 * and read the visible text after measured steps. In both, objects are wired while inactive and
 * activated afterwards, so the components see their references from the start. A frame step has to
 * follow activation or a new text before the results are read.
 */
#include <gtest/gtest.h>

#include "engine/anim/PlayableDirector.h"
#include "engine/anim/Timeline.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "game/flow/SoundManager.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/TimelineCutsceneManager.h"
#include "game/gameplay/TypeWriterUI.h"
#include "tests/game/gameplay/GameplayFixture.h"

namespace {

using engine::SceneObject;
using gameplay_test::GameplayTest;
using Tovrin::Timeline::TimelineCutsceneManager;

// The name carries the position: "S0P1" is entry 0, part 1. Comparing a director's asset name with
// it therefore checks the entry and the part at once.
std::shared_ptr<engine::TimelineAsset> Part(const std::string& name, double seconds) {
    auto t = std::make_shared<engine::TimelineAsset>();
    t->name = name;
    t->duration = seconds;
    return t;
}

// Holds two cut scenes, each with two parts of ten seconds. A test sets what it needs on the
// manager, activates root, and then reads the shared event list.
class TimelineTest : public testing_support::WorldTest {
protected:
    void SetUp() override {
        root = Make("Cutscenes");
        // Root stays inactive through SetUp, so a test can still change fields such as
        // playLevelStartCS before the manager comes to life on activation.
        root->SetActive(false);
        manager = root->AddComponent<TimelineCutsceneManager>();
        manager->cutsceneContainer = Make("Container");
        manager->cutsceneContainer->SetActive(false);
        for (int i = 0; i < 2; ++i) {
            Tovrin::Timeline::CutSceneSetup cs;
            cs.cutsceneObj = Make("Scene" + std::to_string(i));
            cs.director = cs.cutsceneObj->AddComponent<engine::PlayableDirector>();
            cs.cutsceneParts = {Part("S" + std::to_string(i) + "P0", 10), Part("S" + std::to_string(i) + "P1", 10)};
            manager->levelCutScenes.push_back(cs);
        }
        // The manager's own events and the static actions write to the same list under different
        // words, so a comparison also fixes their order: "start" has to come before "start-hook".
        manager->OnCutSceneStartEvent.AddListener([this] { events.push_back("start-hook"); });
        manager->OnCutSceneNextPartStartEvent.AddListener([this] { events.push_back("part-hook"); });
        manager->OnCutSceneCompleteEvent.AddListener([this] { events.push_back("complete-hook"); });
        // The actions are static and so not tied to one manager. The lambdas capture this fixture,
        // and their subscriptions are kept in its fields beside the data they write.
        subs.push_back(TimelineCutsceneManager::OnCutSceneStartAction.Subscribe([this] { events.push_back("start"); }));
        subs.push_back(
            TimelineCutsceneManager::OnCutSceneCompleteAction.Subscribe([this] { events.push_back("complete"); }));
        // The part index becomes part of the text, so moving to part 1 is recorded as "part1".
        partSub = TimelineCutsceneManager::OnCutScenePartAction.Subscribe(
            [this](int p) { events.push_back("part" + std::to_string(p)); });
        fadeSub = TimelineCutsceneManager::OnFadeInOutScreenAction.Subscribe([this](float t) { fades.push_back(t); });
    }
    // The index is 0 or 1, since SetUp adds two entries. The pointer is borrowed from the entry.
    engine::PlayableDirector* Director(int i) { return manager->levelCutScenes[static_cast<size_t>(i)].director.get(); }
    SceneObject* Scene(int i) { return manager->levelCutScenes[static_cast<size_t>(i)].cutsceneObj.get(); }

    SceneObject* root = nullptr;
    TimelineCutsceneManager* manager = nullptr;
    // Tests clear this list halfway, so that a later comparison covers just the calls made after
    // that point.
    std::vector<std::string> events;
    std::vector<float> fades;
    std::vector<engine::Hook<>::Subscription> subs;
    engine::Hook<int>::Subscription partSub;
    engine::Hook<float>::Subscription fadeSub;
};

TEST_F(TimelineTest, TheLevelStartCutScenePlaysItsFirstPartBeforeTheFirstFrame) {
    // Set before activation because the start-up of the manager is what has to act on it; nothing
    // in this test calls PlayCutScene.
    manager->playLevelStartCS = true;
    root->SetActive(true);
    Step();
    EXPECT_TRUE(manager->cutsceneContainer->activeSelf());
    EXPECT_TRUE(Scene(0)->activeSelf());
    EXPECT_FALSE(Scene(1)->activeSelf()) << "every other cut scene is put away";
    EXPECT_EQ(Director(0)->state(), engine::PlayState::Playing);
    EXPECT_EQ(Director(0)->playableAsset->name, "S0P0");
    EXPECT_EQ(events, (std::vector<std::string>{"start", "start-hook"}));
    // One second of frames should move the director to about 1. The tolerance of 0.05 leaves room
    // for frames that do not add up to exactly one second.
    StepSeconds(1);
    EXPECT_NEAR(Director(0)->time(), 1, 0.05);
}

TEST_F(TimelineTest, PartsPlayOneAfterAnotherFromTheirStartAndTheLastPartGoesNoFurther) {
    root->SetActive(true);
    Step();
    manager->PlayCutScene();
    // Two seconds of playback put the first part well past its beginning. Without them the later
    // check for a time under 0.1 would pass even if the new part kept the old time.
    StepSeconds(2);
    events.clear();
    manager->PlayNextCutscenePart();
    EXPECT_EQ(manager->levelCutScenes[0].cutScenePart, 1);
    EXPECT_EQ(Director(0)->playableAsset->name, "S0P1");
    EXPECT_EQ(events, (std::vector<std::string>{"part1", "part-hook"}));
    Step();
    EXPECT_LT(Director(0)->time(), 0.1) << "a new part starts at its beginning";
    events.clear();
    // Part 1 is the last of two, so this call has nowhere to go: the index stays at 1 and no
    // listener hears of it.
    manager->PlayNextCutscenePart();
    EXPECT_EQ(manager->levelCutScenes[0].cutScenePart, 1);
    EXPECT_TRUE(events.empty());
}

TEST_F(TimelineTest, StoppingEndsTheCutSceneAndMovesOnToTheNextEntry) {
    root->SetActive(true);
    Step();
    manager->PlayCutScene();
    // Moves the part index to 1 first, so that the 0 expected after stopping shows a reset and not
    // just the initial value.
    manager->PlayNextCutscenePart();
    events.clear();
    manager->StopCutScene();
    EXPECT_FALSE(Scene(0)->activeSelf());
    EXPECT_FALSE(manager->cutsceneContainer->activeSelf());
    EXPECT_EQ(Director(0)->state(), engine::PlayState::Stopped);
    EXPECT_EQ(manager->levelCutScenes[0].cutScenePart, 0);
    // The count doubles as the index of the entry to play next. Stopping entry 0 makes it 1, and
    // the following PlayCutScene activates Scene(1) with "S1P0".
    EXPECT_EQ(manager->CutSceneCount(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"complete", "complete-hook"}));
    manager->PlayCutScene();
    EXPECT_TRUE(Scene(1)->activeSelf());
    EXPECT_EQ(Director(1)->playableAsset->name, "S1P0");
}

TEST_F(TimelineTest, OnceEveryCutSceneIsPlayedEveryOperationDoesNothing) {
    root->SetActive(true);
    Step();
    // Valid entries are 0 and 1, so 2 stands just past the end, and every operation below has to
    // cope with having no current entry.
    manager->SetCutSceneCount(2);  // == the number of entries
    events.clear();
    manager->PlayCutScene();
    manager->EnableCutScene(Scene(1));
    manager->PlayNextCutscenePart();
    manager->CutSceneTimeScale(0.5f);
    manager->StopCutScene();
    manager->DisableCutScene(Scene(1));
    EXPECT_TRUE(events.empty());
    // StopCutScene normally moves the count on by one. Here it has to stay at 2 and not climb to
    // 3.
    EXPECT_EQ(manager->CutSceneCount(), 2);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    EXPECT_FALSE(manager->cutsceneContainer->activeSelf());
}

TEST_F(TimelineTest, CutSceneTimeScaleHalvesBothThePlaybackAndTheGame) {
    root->SetActive(true);
    Step();
    // Called before anything plays, so the game's time scale has to stay at 1 too: the two speeds
    // change together or not at all.
    manager->CutSceneTimeScale(0.5f);  // no graph yet: nothing
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    manager->PlayCutScene();
    Step();
    // Read before the slowdown, so that the part played at full speed drops out of the later
    // difference.
    const double before = Director(0)->time();
    manager->CutSceneTimeScale(0.5f);
    EXPECT_DOUBLE_EQ(Director(0)->GetSpeed(), 0.5);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);
    // Both factors apply: two seconds of frames at time scale 0.5 give one second of game time,
    // and at director speed 0.5 that moves the playback by 0.5.
    StepSeconds(2);
    EXPECT_NEAR(Director(0)->time() - before, 0.5, 0.05) << "half the speed at half the time scale";
}

TEST_F(TimelineTest, FadeInOutPassesItsTimeToTheListeners) {
    root->SetActive(true);
    manager->FadeInOut(0.75f);
    // 0.75 has an exact float value and is passed on without arithmetic, so the list can be
    // compared exactly.
    EXPECT_EQ(fades, std::vector<float>{0.75f});
}

TEST_F(TimelineTest, TimelineSignalsReachTheOperationsByName) {
    // SendMessage takes the operation as a string, so the methods are registered before the first
    // message. The expected return of 1 catches a name that reaches nothing.
    TimelineCutsceneManager::RegisterMethods();
    root->SetActive(true);
    Step();
    EXPECT_EQ(engine::SendMessage(*root, "PlayCutScene"), 1);
    EXPECT_TRUE(Scene(0)->activeSelf());
    EXPECT_EQ(engine::SendMessage(*root, "PlayNextCutscenePart"), 1);
    EXPECT_EQ(manager->levelCutScenes[0].cutScenePart, 1);
    EXPECT_EQ(engine::SendMessage(*root, "StopCutScene"), 1);
    EXPECT_EQ(manager->CutSceneCount(), 1);
}

// ---------------------------------------------------------------- typewriter

class TypeWriterTest : public GameplayTest {
protected:
    void SetUp() override {
        MakeManagers();
        SceneObject* o = Make("SoundManager");
        // The sound object stays inactive until both sources and the typing clip are assigned, and
        // is activated as the last step.
        o->SetActive(false);
        auto* music = Make("Music", o->transform())->AddComponent<engine::AudioSource>();
        sfx = Make("Effects", o->transform())->AddComponent<engine::AudioSource>();
        // With automatic playback off, a playing effects source is evidence that the typewriter
        // started a sound.
        sfx->playOnAwake = false;
        sound = o->AddComponent<SoundManager>();
        sound->bgAudioSource = music;
        sound->sfxAudioSource = sfx;
        sound->typingAudioClip = engine::AudioClip::Silent("typing", 30);
        o->SetActive(true);
    }
    // Puts the typewriter on the game's own objective text and runs one frame. A test then calls
    // DisplayDialogue and needs one more frame before the first letter is visible.
    TypeWriterUI* OnObjective() {
        MakeGame();
        auto* tw = gm->objectiveText->gameObject()->AddComponent<TypeWriterUI>();
        // One letter every 0.1 s. The tests step 0.11 s for the second letter, so that it is due
        // despite rounding to whole frames.
        tw->timeBtwChars = 0.1f;
        Step();
        return tw;
    }
    SoundManager* sound = nullptr;
    engine::AudioSource* sfx = nullptr;
};

TEST_F(TypeWriterTest, LettersAppearOneByOneBehindTheCursorAndTheCursorGoesAtTheEnd) {
    TypeWriterUI* tw = OnObjective();
    tw->leadingChar = "_";
    gm->DisplayDialogue("Go!");
    Step();  // the panel opens and the reveal starts
    EXPECT_EQ(tw->writer, "Go!");
    EXPECT_EQ(gm->objectiveText->text, "G_");
    // Counted from the first letter, the second shows by 0.11 s, the third by 0.21 s, and the
    // cursor is gone by 0.31 s. The cursor thus stays one more interval behind the complete text.
    StepSeconds(0.11f);
    EXPECT_EQ(gm->objectiveText->text, "Go_");
    StepSeconds(0.1f);
    EXPECT_EQ(gm->objectiveText->text, "Go!_");
    StepSeconds(0.1f);
    EXPECT_EQ(gm->objectiveText->text, "Go!");
    EXPECT_TRUE(gm->IsObjectivePanelOpen());
    // Brings the time since the first letter to about 0.71 s with the panel still open. The next
    // 0.1 s takes it to 0.81 s, by which point it has closed, so the two checks enclose the
    // closing moment.
    StepSeconds(0.4f);
    EXPECT_TRUE(gm->IsObjectivePanelOpen());
    StepSeconds(0.1f);
    EXPECT_FALSE(gm->IsObjectivePanelOpen()) << "closed by itself half a second after the last letter";
    EXPECT_TRUE(gm->inGameScreen->activeSelf());
}

TEST_F(TypeWriterTest, WithoutACursorTheFirstLetterIsSilentAndEveryLaterOneTypes) {
    TypeWriterUI* tw = OnObjective();
    gm->DisplayDialogue("Ok");
    Step();
    EXPECT_EQ(gm->objectiveText->text, "O");
    // The effects source is still idle with the first letter on screen; the second letter is what
    // starts it.
    EXPECT_FALSE(sfx->isPlaying());
    StepSeconds(0.11f);
    EXPECT_EQ(gm->objectiveText->text, "Ok");
    EXPECT_TRUE(sfx->isPlaying());
    (void)tw;
}

TEST_F(TypeWriterTest, LettersOfSeveralBytesAreNeverCutInHalf) {
    OnObjective();
    // In UTF-8 the first letter takes two bytes, so this text has three bytes but two letters. A
    // reveal counting bytes would show a broken character first and need three steps.
    gm->DisplayDialogue("Ça");
    Step();
    EXPECT_EQ(gm->objectiveText->text, "Ç");
    StepSeconds(0.11f);
    EXPECT_EQ(gm->objectiveText->text, "Ça");
}

TEST_F(TypeWriterTest, ARevealEndingDuringACutSceneLeavesThePanelOpen) {
    OnObjective();
    gm->DisplayDialogue("Hi");
    Step();
    // Changes the state while the second letter is still to come. Two seconds then cover the rest
    // of the reveal and the usual half-second wait, so an open panel means the automatic close was
    // held back.
    gm->SetState(GameplayScreens::CutScene);
    StepSeconds(2);
    EXPECT_EQ(gm->objectiveText->text, "Hi");
    EXPECT_TRUE(gm->IsObjectivePanelOpen());
}

TEST_F(TypeWriterTest, ANewObjectiveStartsTheRevealOver) {
    OnObjective();
    gm->DisplayDialogue("First objective");
    Step();
    // Lets several letters of the first text appear. Seeing just "N" afterwards shows that the old
    // reveal neither continues nor leaves its text behind.
    StepSeconds(0.3f);
    gm->DisplayDialogue("Next");
    Step();
    EXPECT_EQ(gm->objectiveText->text, "N");
}

TEST_F(TypeWriterTest, OutsideTheGameplaySceneNoControllerIsMadeToCloseThePanel) {
    SceneObject* label = Make("Label");
    // Inactive while the text and the interval are set, because the reveal starts on activation
    // and has to find both in place.
    label->SetActive(false);
    auto* text = label->AddComponent<engine::ui::Text>();
    text->text = "Hello";
    auto* tw = label->AddComponent<TypeWriterUI>();
    tw->timeBtwChars = 0.05f;
    label->SetActive(true);
    // Five letters at 0.05 s take about 0.25 s, and the half-second wait ends near 0.75 s. One
    // second is therefore past the moment when the typewriter would close a panel.
    StepSeconds(1);
    EXPECT_EQ(text->text, "Hello");
    // The closing step must cope with there being no GameManager and must not bring one into being
    // by asking for it.
    EXPECT_EQ(engine::FindObjectOfType<GameManager>(true), nullptr);
}

}  // namespace
