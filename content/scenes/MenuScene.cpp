#include "content/Content.h"
#include "content/scenes/Scenes.h"
#include "content/gameplay/GameplayContent.h"
#include "content/ui/UiBuilder.h"
#include "game/flow/Loading.h"
#include "game/menu/PlaceholderMenu.h"

namespace content {
using engine::Color;
using engine::SceneObject;

namespace {
// A loading screen with real asynchronous progress into `sceneIndex`; inactive until opened.
SceneObject* BuildLoadingScreen(engine::Transform* parent, int sceneIndex) {
    SceneObject* screen = ui::Panel("LoadingScreen", parent, ui::Place::Fill(), Color(0.05f, 0.06f, 0.1f, 1));
    screen->SetActive(false);
    ui::Label("Heading", screen->transform(), ui::Place::At({0.5f, 0.6f}, {0, 0}, {800, 80}), "Loading the city", 48);
    auto* bar = ui::ProgressBar("ProgressBar", screen->transform(), ui::Place::At({0.5f, 0.4f}, {0, 0}, {800, 24}));
    auto* percent = ui::Label("Percent", screen->transform(), ui::Place::At({0.5f, 0.4f}, {0, 40}, {200, 40}), "0%", 24);
    auto* status = ui::Label("Status", screen->transform(), ui::Place::At({0.5f, 0.3f}, {0, 0}, {600, 36}), "", 20);
    auto* loading = screen->AddComponent<Loading>();
    loading->loadingType = SceneLoadingType::Dynamic;
    loading->slider = bar;
    loading->progressText = percent;
    loading->loadingText = status;
    loading->sceneIndex = sceneIndex;
    return screen;
}
}  // namespace

// Build index 2: the menu; for now a title and one Play button.
void BuildMenuScene() {
    ui::EventSystem();
    SceneObject* canvas = ui::Canvas("MenuCanvas");
    ui::Panel("Background", canvas->transform(), ui::Place::Fill(), Color(0.12f, 0.16f, 0.24f, 1));
    ui::Label("Title", canvas->transform(), ui::Place::At({0.5f, 0.72f}, {0, 0}, {900, 120}), "CITYDRIVE", 80);
    auto* play = ui::Button("Play", canvas->transform(), ui::Place::At({0.5f, 0.4f}, {0, 0}, {320, 90}), "Play");
    SceneObject* loading = BuildLoadingScreen(canvas->transform(), kGameplayScene);

    SceneObject* menu = SceneObject::Create("Menu");
    auto* placeholder = menu->AddComponent<PlaceholderMenu>();
    placeholder->playButton = play;
    placeholder->loadingScreen = loading;
}

// Build index 3: the gameplay scene: the level controller with every panel, the HUD, the player and
// the three modes' levels; the city itself arrives as addressable asset 0.
void BuildGameplayScene() {
    ui::EventSystem();
    BuildGameplayContent();
}

}  // namespace content
