#pragma once
// The chase camera of the driven car: sits behind and above the car, swings round with its
// heading (lagging a little, more at speed) and looks just ahead of it. Put it on a virtual
// camera object (or on a plain camera); SetTarget picks the car.
#include "engine/core/Component.h"

namespace car {

class CarController;

class CarCamera final : public engine::Component {
public:
    float distance = 6.5f;  // behind the car
    float height = 2.4f;    // above the car's root
    float lookHeight = 1.0f;
    float lookAhead = 3.0f;        // metres ahead of the car the camera aims at
    float followSharpness = 5;     // how quickly the heading catches up with the car's
    float speedPullBack = 0.015f;  // extra distance per km/h

    void SetTarget(CarController* target);
    CarController* target() const { return target_.get(); }

    void OnLateUpdate() override;
    // Moves the camera to its place behind the target at once (no lag).
    void Snap();

private:
    void Place(float dt);
    engine::Ref<CarController> target_;
    float yaw_ = 0;
};

}  // namespace car
