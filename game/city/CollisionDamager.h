#pragma once
// Damages whatever it collides with, when that object can take damage.
#include "engine/core/Component.h"

namespace city {

class CollisionDamager final : public engine::Component {
public:
    float damageAmount = 10;  // editor data

    void OnCollisionEnter(const engine::Collision& collision) override;
};

}  // namespace city
