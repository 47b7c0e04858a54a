/*
 * Chooses a vehicle index, finds the template named by prefix plus index, and places one instance
 * at this object's position and rotation.
 */
#include "game/vehicles/PlayerVehicleSpawn.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/persist/DataAssets.h"
#include "game/core/GameDataAssets.h"

void PlayerVehicleSpawn::OnStart() {
    const SetupSO* setup = engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup);
    // A fixedIndex of zero or more wins over the saved choice, and 0 is used when there is no
    // setup asset. The check below covers each case: with vehicleCount 5, a saved 7 becomes 0.
    int index = fixedIndex >= 0 ? fixedIndex : setup ? setup->sVehicleIndex : 0;
    if (index < 0 || index >= vehicleCount) {
        // A stale selection (a garage that had more cars) still gets the player a car.
        engine::Log::Warning("PlayerVehicleSpawn: vehicle index " + std::to_string(index) +
                             " is out of range, car 0 is used");
        index = 0;
    }
    engine::Template car = engine::FindTemplate(templatePrefix + std::to_string(index));
    if (!car) {
        engine::Log::Error("PlayerVehicleSpawn: no template " + templatePrefix + std::to_string(index));
        return;
    }
    spawned_ = engine::Instantiate(car, transform()->position(), transform()->rotation());
    engine::Log::Info("Player vehicle " + std::to_string(index) + " placed at " + name());
}
