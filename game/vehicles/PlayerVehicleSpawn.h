#pragma once
// A level's vehicle spawn point: when the level starts, the car the player chose in the garage
// (the setup's vehicle index) is placed here, parked and ready to be entered.
#include <string>

#include "engine/core/Component.h"

class PlayerVehicleSpawn final : public engine::Component {
public:
    // Editor data: the drivable templates are this prefix followed by the garage index.
    std::string templatePrefix = "Driveable_Car_";
    int vehicleCount = 6;
    // 0 or more: always this model (a level built round one vehicle), whatever the garage chose.
    int fixedIndex = -1;

    engine::SceneObject* spawned() const { return spawned_.get(); }
    void OnStart() override;

private:
    engine::Ref<engine::SceneObject> spawned_;
};
