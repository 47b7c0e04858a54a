#pragma once
// The car package's scene manager: one per scene, found through Instance(). It holds the car
// camera and the car the player drives now.
#include "engine/core/Component.h"

namespace car {

class CarCamera;
class CarController;

class CarSceneManager final : public engine::Component {
public:
    engine::Ref<CarCamera> carCamera;
    engine::Ref<CarController> activePlayerVehicle;

    // The manager of the running scene (the first enabled one), or null.
    static CarSceneManager* Instance();
    // Points the car camera at the car and makes it the active player vehicle.
    void SetActivePlayerVehicle(CarController* car);

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace car
