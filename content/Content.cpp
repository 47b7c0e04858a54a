/*
 * Fills the engine's registries with the game's content: data-asset types, sounds, templates,
 * layers, the addressable city and the four scenes. One call does it all, and it also hands the
 * city code its test for drivable vehicles, which can be installed alone too.
 */
#include "content/Content.h"

#include "content/Layers.h"
#include "content/characters/Humanoid.h"
#include "content/city/StreetProps.h"
#include "content/pedestrians/Pedestrians.h"
#include "content/scenes/Scenes.h"
#include "content/sounds/SoundBank.h"
#include "content/vehicles/Bikes.h"
#include "content/traffic/TrafficVehicles.h"
#include "content/vehicles/Helicopter.h"
#include "content/vehicles/CarModels.h"
#include "content/world/CityEnvironment.h"
#include "engine/core/Addressables.h"
#include "engine/physics/Collider.h"
#include "game/city/VehicleProbe.h"
#include "game/vehicles/IDriveable.h"
#include "engine/core/Engine.h"
#include "game/core/GameDataAssets.h"
#include "game/core/GameEventSO.h"
#include "game/flow/Loading.h"
#include "game/flow/SoundManager.h"
#include "packages/traffic/VehiclePool.h"

namespace content {

void InstallDriveableCheck() {
    // The street props and red zones know a drivable vehicle by the contract every one carries.
    city::SetDriveableCheck([](const engine::Collider& collider) {
        // The lookup starts from the collider that was touched and goes through its parents, so a
        // hit on a child part of a vehicle counts when the contract sits on the root. No match
        // gives null, hence false.
        return collider.GetComponentInParent<Driveable::IDriveable>() != nullptr;
    });
}

void RegisterContent(engine::Engine& engine) {
    InstallDriveableCheck();
    RegisterGameDataAssetTypes();
    Tovrin::Events::RegisterDesignerEventAssetTypes();
    SoundManager::RegisterMethods();
    RegisterLoadingMethods();
    BuildSoundBank();
    RegisterHelicopterTemplate();
    RegisterBikeTemplates();
    RegisterTrafficVehicleTemplates();
    traffic::RegisterVehiclePoolAssetType();
    RegisterHumanoidTemplates();
    RegisterLayers();
    RegisterCarTemplates();
    RegisterStreetPropTemplates();
    RegisterPedestrianTemplates();
    engine::Addressables::Register(kCityEnvironmentLabel, CityEnvironmentTemplate(), 30);
    // Scenes are handed over as builder addresses, so none is built here; each index comes from
    // Content.h, where gameplay is 3.
    engine.RegisterScene({kBootstrapScene, "Bootstrap", &BuildBootstrapScene});
    engine.RegisterScene({kSplashScene, "Splash", &BuildSplashScene});
    engine.RegisterScene({kMenuScene, "Menu", &BuildMenuScene});
    engine.RegisterScene({kGameplayScene, "Gameplay", &BuildGameplayScene, 45});
}

}  // namespace content
