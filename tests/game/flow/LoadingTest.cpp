/*
 * Runs the loading screen in a world stepped at a fixed rate, from scene 0 towards scene 1. Static
 * loading fills the bar from a timer or a speed counter, while dynamic loading shows the progress
 * of the real scene load. Tests step the world and read the percentage text and the active scene's
 * index. The rest covers the tips, whose position is kept in the preference store between starts,
 * and the slideshow that cross-fades two images.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/ui/Graphic.h"
#include "game/flow/Loading.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using testing_support::HeadlessWorld;

namespace {
class LoadingTest : public ::testing::Test {
protected:
    std::unique_ptr<PreferenceStore> store = PreferenceStore::OpenInMemory();
    HeadlessWorld world{0.05f};  // 20 frames a second keeps the arithmetic easy to follow
    void SetUp() override {
        Prefs::Use(store.get());
        world.engine().RegisterScene({0, "Loader", [] {}});
        world.engine().RegisterScene({1, "Target", [] { SceneObject::Create("TargetMarker"); }, 6});
        world.engine().StartWithScene(0);
    }
    // The preferences hold a raw pointer to the store owned by the fixture, so it is cleared
    // before the store is freed.
    void TearDown() override { Prefs::Use(nullptr); }

    Loading* MakeLoading(SceneLoadingType type, StaticLoadingProgression prog, float duration) {
        SceneObject* o = world.Make("LoadingScreen");
        // All settings are written while the object is inactive, so the screen starts with its
        // type, duration and target scene already set.
        o->SetActive(false);
        auto* text = world.Make("Percent", o->transform())->AddComponent<ui::Text>();
        auto* l = o->AddComponent<Loading>();
        l->loadingType = type;
        l->staticLoadingProgression = prog;
        l->simpleLoadingDuration = duration;
        l->progressText = text;
        l->sceneIndex = 1;
        o->SetActive(true);
        return l;
    }
};
}  // namespace

TEST_F(LoadingTest, DurationKindShowsHalfwayAtHalfTimeAndLoadsAtTheEnd) {
    Loading* l = MakeLoading(SceneLoadingType::Static, StaticLoadingProgression::Duration, 5);
    world.Step(1);   // start: first step
    world.Step(49);  // 2.5 s of steps in all
    EXPECT_EQ(l->progressText->text, "50%");
    // 99 steps of 0.05 s make 4.95 s, just short of the 5 s duration, so scene 0 must still be
    // active. Two more steps reach 5.05 s and the target loads.
    world.Step(49);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 0);
    world.Step(2);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 1);
}

TEST(LoadingCounterTest, SpeedKindHalvesAtTheEndsAndRunsFullSpeedInTheMiddle) {
    LoadingCounter c;
    // Each step advances with the speed the previous one left. The first adds 5/60 = 0.083 and
    // halves the speed to 2.5; the second adds 2.5/60 = 0.042, reaching 0.125, where the full 5 is
    // restored.
    c.simpleLoadingDuration = c.loadingSpeed = 5;
    c.Step(false, 1.0f / 60.0f);  // counter 0.083: still at the start
    EXPECT_FLOAT_EQ(c.simpleLoadingDuration, 2.5f);
    c.Step(false, 1.0f / 60.0f);  // 0.125: in the middle
    EXPECT_FLOAT_EQ(c.simpleLoadingDuration, 5.0f);
    int frames = 0;
    // The speed drops again near the end, so the loop is capped: a counter that never got there
    // would fail the check below instead of hanging the test.
    while (c.counterTime <= c.counterEndProgress && frames < 10000) {
        c.Step(false, 1.0f / 60.0f);
        ++frames;
    }
    EXPECT_LT(frames, 10000) << "the bar still finishes";
    EXPECT_FLOAT_EQ(c.counterProgress, 1.0f);
}

TEST_F(LoadingTest, SpeedKindLoadsTheSceneWhenTheCounterIsFull) {
    MakeLoading(SceneLoadingType::Static, StaticLoadingProgression::Speed, 5);
    // Stops as soon as the scene changes; 400 steps, or 20 s of world time, is only the upper
    // limit.
    for (int i = 0; i < 400 && SceneManager::GetActiveScene().buildIndex() == 0; ++i) world.Step();
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 1);
}

TEST_F(LoadingTest, ZeroDurationDoesNotHangTheLoadingScreen) {
    MakeLoading(SceneLoadingType::Static, StaticLoadingProgression::Duration, 0);
    world.Step(3);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 1);
}

TEST_F(LoadingTest, DynamicKindShowsRealProgressAndActivatesAtNinetyPercent) {
    Loading* l = MakeLoading(SceneLoadingType::Dynamic, StaticLoadingProgression::Speed, 5);
    // Four steps give three load frames, as one goes to getting the load under way.
    world.Step(4);
    EXPECT_EQ(l->progressText->text, "50%");  // 3 of 6 load frames done -> 0.45 of 0.9
    for (int i = 0; i < 10 && SceneManager::GetActiveScene().buildIndex() == 0; ++i) world.Step();
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 1);
    // The marker is created by the target scene's builder, so finding it shows that the scene was
    // really built and not only that the index changed.
    EXPECT_NE(FindObjectByName("TargetMarker"), nullptr);
}

TEST_F(LoadingTest, TipsRotateAcrossStartsThroughTheStoredIndex) {
    auto make = [&] {
        SceneObject* o = world.Make("Screen");
        o->SetActive(false);
        auto* tips = world.Make("Tips", o->transform())->AddComponent<ui::Text>();
        auto* l = o->AddComponent<Loading>();
        l->tipsText = tips;
        l->tips = {"drive", "park", "win"};
        l->sceneIndex = 1;
        o->SetActive(true);
        return l;
    };
    Loading* first = make();
    EXPECT_EQ(first->tipsText->text, "Tip: drive");
    // The store holds the index of the next tip, not of the one on screen: showing tip 0 leaves 1
    // behind. The tip appears on activation, without a step.
    EXPECT_EQ(Prefs::GetInt("TipShown"), 1);
    Loading* second = make();
    EXPECT_EQ(second->tipsText->text, "Tip: park");
    Prefs::SetInt("TipShown", 2);
    EXPECT_EQ(make()->tipsText->text, "Tip: win");
    EXPECT_EQ(Prefs::GetInt("TipShown"), 0) << "wraps around";
    // A remainder alone would not repair this value, since -7 % 3 is -1 in C++. The screen falls
    // back to the first tip.
    Prefs::SetInt("TipShown", -7);  // an edited store must not break the screen
    EXPECT_EQ(make()->tipsText->text, "Tip: drive");
}

TEST_F(LoadingTest, SlideshowReportsItsConfigurationErrors) {
    world.Make("Fader")->AddComponent<LoadingScreenFader>();
    world.Step();
    EXPECT_TRUE(world.log().Contains(LogLevel::Error, "Missing Image references!"));
    SceneObject* o = world.Make("Fader2");
    o->SetActive(false);
    // This fader has both images but no sprites, so it gets past the first check and reports the
    // second error.
    auto* f = o->AddComponent<LoadingScreenFader>();
    f->imageA = world.Make("A", o->transform())->AddComponent<ui::Image>();
    f->imageB = world.Make("B", o->transform())->AddComponent<ui::Image>();
    o->SetActive(true);
    world.Step();
    EXPECT_TRUE(world.log().Contains(LogLevel::Error, "No sprites assigned!"));
}

TEST_F(LoadingTest, SlideshowOfOnePictureCrossFadesBackToItself) {
    SceneObject* o = world.Make("Fader");
    o->SetActive(false);
    auto* f = o->AddComponent<LoadingScreenFader>();
    f->imageA = world.Make("A", o->transform())->AddComponent<ui::Image>();
    f->imageB = world.Make("B", o->transform())->AddComponent<ui::Image>();
    // With a single picture the next one is the same picture, so both images end up holding it.
    f->sprites = {"splash0"};
    f->displayDuration = 1;
    f->transitionDuration = 0.5f;
    o->SetActive(true);
    world.Step();
    EXPECT_EQ(f->imageA->sprite(), "splash0");
    EXPECT_EQ(f->imageA->color.a, 1.0f);
    EXPECT_EQ(f->imageB->color.a, 0.0f);
    // One second of display and half a second of fading end at 1.5 s. The extra 0.1 s completes
    // the fade but stays well inside the next display period, so B is fully opaque and A fully
    // clear.
    world.StepSeconds(1.6f);
    EXPECT_FALSE(f->_usingImageA);
    EXPECT_EQ(f->imageB->sprite(), "splash0");
    EXPECT_EQ(f->imageB->color.a, 1.0f);
    EXPECT_EQ(f->imageA->color.a, 0.0f);
}
