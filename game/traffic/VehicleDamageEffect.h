#pragma once
// Smoke and fire on a damaged vehicle: one effect object of a list from light to heavy shows at a
// time, the heavier the lower the vehicle's health; none at full health or once it is wrecked.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/core/Object.h"

namespace character {
class Health;
}

class VehicleDamageEffect final : public engine::Component {
public:
    // Editor data.
    engine::Ref<character::Health> vhealthController;  // empty: the health on this object or below
    std::vector<engine::Ref<engine::SceneObject>> particleObjs;

    float currentHealth = 100;
    float maxHealth = 100;

    void OnDamageReceived();
    void SetParticleEffects(std::vector<engine::Ref<engine::SceneObject>> newParticles);
    // Which of `n` effects shows at health fraction `f`; -1 for none.
    static int EffectFor(float f, int n);

    void OnEnable() override;
    void OnDisable() override;

private:
    void ApplyFraction(float f);
    engine::Hook<float, float>::Subscription healthSubscription_;
};
