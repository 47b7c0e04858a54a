#include "content/Content.h"

#include "content/city/StreetProps.h"
#include "content/scenes/Scenes.h"
#include "content/sounds/SoundBank.h"
#include "content/vehicles/Helicopter.h"
#include "content/world/CityEnvironment.h"
#include "engine/core/Addressables.h"
#include "engine/core/Engine.h"
#include "game/core/GameDataAssets.h"
#include "game/core/GameEventSO.h"
#include "game/flow/Loading.h"
#include "game/flow/SoundManager.h"

namespace content {

void RegisterContent(engine::Engine& engine) {
    RegisterGameDataAssetTypes();
    Tovrin::Events::RegisterDesignerEventAssetTypes();
    SoundManager::RegisterMethods();
    RegisterLoadingMethods();
    BuildSoundBank();
    RegisterHelicopterTemplate();
    RegisterStreetPropTemplates();
    engine::Addressables::Register(kCityEnvironmentLabel, CityEnvironmentTemplate(), 30);
    engine.RegisterScene({kBootstrapScene, "Bootstrap", &BuildBootstrapScene});
    engine.RegisterScene({kSplashScene, "Splash", &BuildSplashScene});
    engine.RegisterScene({kMenuScene, "Menu", &BuildMenuScene});
    engine.RegisterScene({kGameplayScene, "Gameplay", &BuildGameplayScene, 45});
}

}  // namespace content
