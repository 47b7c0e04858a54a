#pragma once
// Damages whatever enters its trigger volume, when the entering collider's object can take damage.
#include "engine/core/Component.h"

namespace city {

class TriggerDamager final : public engine::Component {
public:
    float damageAmount = 10;  // editor data

    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace city
