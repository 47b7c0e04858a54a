#pragma once
// A trigger volume that makes a traffic driver swear when his vehicle bumps into it.
#include "engine/core/Component.h"

class TrafficVehicleDamage final : public engine::Component {
public:
    void OnTriggerEnter(engine::Collider& other) override;
};
