#pragma once
// On a vehicle's root: a crash takes health off the vehicle's health component, in proportion to
// how much faster than `minImpactSpeed` the two sides closed in on each other.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace character {
class Health;
}

class VehicleCrashDamage final : public engine::Component {
public:
    float minImpactSpeed = 4;               // m/s of horizontal closing speed that do no harm
    float damagePerSpeed = 12;              // health per m/s above it
    engine::Ref<character::Health> health;  // empty: the health on this object or below

    float DamageFor(float impactSpeed) const;

    void OnCollisionEnter(const engine::Collision& collision) override;
};
