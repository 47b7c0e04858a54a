#pragma once
// Hit points for any object: full before its first frame, removed from the scene when damage
// brings them to zero, never healed past the maximum.
#include "engine/core/Component.h"
#include "game/city/IDamageable.h"

namespace city {

class ObjectHealth final : public engine::Component, public IDamageable {
public:
    float _maxHealth = 100;  // editor data

    float Health() const override { return health_; }
    void SetHealth(float value) override { health_ = value; }
    void Damage(float damageAmount) override;
    void Heal(float healAmount) override;
    bool isDead() const { return dead_; }

    void OnCreate() override;
    void OnStart() override;

private:
    float health_ = 100;
    bool dead_ = false;
};

}  // namespace city
