#pragma once
// Keeps a stopped car where it stands. Ray-cast wheels brake by cancelling the rolling speed of
// the step before, so on a slope a braked car creeps a few centimetres a second; this component
// cancels that creep while the car is parked (its controller disabled) or held (handbrake, brake
// pedal, engine off) at a near standstill. The car controller adds it when it is missing.
#include "engine/core/Component.h"

namespace car {

class CarController;

class ParkingBrake final : public engine::Component {
public:
    float holdBelowSpeed = 1.0f;  // m/s; faster than this the wheels' brakes do the work
    float maxHoldShare = 0.8f;    // most it holds, as a share of the car's weight (a very steep slope wins)

    bool holding() const { return holding_; }

    void OnFixedUpdate() override;

private:
    bool holding_ = false;
};

}  // namespace car
