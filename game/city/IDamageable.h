#pragma once
// Anything that takes damage: hit points that damage lowers and healing raises.
namespace city {

class IDamageable {
public:
    virtual ~IDamageable() = default;
    virtual float Health() const = 0;
    virtual void SetHealth(float value) = 0;
    virtual void Damage(float damageAmount) = 0;
    virtual void Heal(float healAmount) = 0;
};

}  // namespace city
