#include "content/scenes/Scenes.h"

#include "engine/core/SceneObject.h"
#include "game/flow/SceneLoad.h"

namespace content {

// Build index 0: the first scene of every run. It only moves on to the splash screen.
void BuildBootstrapScene() {
    engine::SceneObject* bootstrap = engine::SceneObject::Create("Bootstrap");
    bootstrap->AddComponent<SceneLoad>();
}

// Build index 1: the splash screen; for now an empty scene.
void BuildSplashScene() { engine::SceneObject::Create("Splash"); }

}  // namespace content
