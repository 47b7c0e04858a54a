#include "content/Content.h"

#include "content/scenes/Scenes.h"
#include "engine/core/Engine.h"
#include "game/core/GameDataAssets.h"

namespace content {

void RegisterContent(engine::Engine& engine) {
    RegisterGameDataAssetTypes();
    engine.RegisterScene({kBootstrapScene, "Bootstrap", &BuildBootstrapScene});
    engine.RegisterScene({kSplashScene, "Splash", &BuildSplashScene});
}

}  // namespace content
