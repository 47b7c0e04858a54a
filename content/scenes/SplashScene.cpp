/*
 * Assembles the splash canvas and one loader object that drives it. The loader carries two
 * components: a fader that works on the two stacked pictures, and a Loading that gets the bar, the
 * labels, the tips and the scene to open next. Everything is built first and the loader is
 * switched on last.
 */
#include "content/Content.h"
#include "content/scenes/LoadingTips.h"
#include "content/scenes/Scenes.h"
#include "content/ui/UiBuilder.h"
#include "game/flow/Loading.h"

namespace content {
using engine::Color;
using engine::SceneObject;
using engine::Vector2;

// Build index 1: pictures cross-fading behind a progress bar and a rotating tip, then the menu.
void BuildSplashScene() {
    engine::ui::Sprites::Register("splash_city_day", {1280, 720}, Color(0.35f, 0.55f, 0.8f));
    engine::ui::Sprites::Register("splash_city_night", {1280, 720}, Color(0.1f, 0.12f, 0.3f));
    engine::ui::Sprites::Register("splash_highway", {1280, 720}, Color(0.8f, 0.55f, 0.3f));

    SceneObject* canvas = ui::Canvas("SplashCanvas");
    auto* imageA = ui::Image("PictureA", canvas->transform(), ui::Place::Fill());
    // Alpha 0 makes the second picture start invisible, so only the first one shows before any
    // fade.
    auto* imageB = ui::Image("PictureB", canvas->transform(), ui::Place::Fill(), Color(1, 1, 1, 0));
    ui::Label("Title", canvas->transform(), ui::Place::At({0.5f, 0.75f}, {0, 0}, {900, 120}), "CITYDRIVE", 72);
    auto* bar = ui::ProgressBar("ProgressBar", canvas->transform(), ui::Place::At({0.5f, 0.15f}, {0, 0}, {800, 24}));
    auto* percent = ui::Label("Percent", canvas->transform(), ui::Place::At({0.5f, 0.15f}, {0, 40}, {200, 40}), "0%", 24);
    auto* tip = ui::Label("Tip", canvas->transform(), ui::Place::At({0.5f, 0.08f}, {0, 0}, {1100, 40}), "", 22);
    auto* status = ui::Label("Status", canvas->transform(), ui::Place::At({0.5f, 0.22f}, {0, 0}, {600, 36}), "", 20);

    SceneObject* loader = SceneObject::Create("SplashLoader", canvas->transform());
    // Kept inactive while its components are added and filled; the SetActive(true) at the end lets
    // them start with every field set.
    loader->SetActive(false);
    auto* fader = loader->AddComponent<LoadingScreenFader>();
    fader->imageA = imageA;
    fader->imageB = imageB;
    // These names must match the sprites registered at the top of the function.
    fader->sprites = {"splash_city_day", "splash_city_night", "splash_highway"};
    fader->displayDuration = 1.5f;
    fader->transitionDuration = 0.5f;
    auto* loading = loader->AddComponent<Loading>();
    loading->loadingType = SceneLoadingType::Static;
    loading->staticLoadingProgression = StaticLoadingProgression::Duration;
    // The length is fixed at 3.5 seconds because the progression is Duration.
    loading->simpleLoadingDuration = 3.5f;
    loading->slider = bar;
    loading->progressText = percent;
    loading->tipsText = tip;
    loading->loadingText = status;
    loading->tips = LoadingTips();
    loading->sceneIndex = kMenuScene;
    loader->SetActive(true);
}

}  // namespace content
