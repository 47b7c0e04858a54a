#pragma once
// The smaller pieces of the character package: the input component that owns camera-state
// switches, health, the shooting manager's aim flag, the equipment display and a timed self-destroy.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "packages/character/ThirdPersonCamera.h"

namespace character {

// Lives on the walking character; the camera-state button talks to it.
class ThirdPersonInput final : public engine::Component {
public:
    engine::Ref<ThirdPersonCamera> cameraController;
    // Switches smoothly to a named state of the character's camera.
    bool ChangeCameraState(const std::string& stateName);
};

class Health final : public engine::Component {
public:
    float maxHealth = 100;
    float currentHealth() const { return current_; }
    bool isDead() const { return dead_; }
    // Negative amounts hurt, positive heal; clamped to [0, max]. Reaching 0 dies once.
    void ChangeHealth(float amount);
    void ResetHealth();
    void SetMaxHealth(float max);

    engine::Hook<engine::SceneObject*> onDeath;   // the dead object
    engine::Hook<float, float> onHealthChanged;   // current, max

    void OnCreate() override;

private:
    float current_ = 100;
    bool dead_ = false;
    bool initialised_ = false;
};

class ShootingManager final : public engine::Component {
public:
    bool alwaysAim = false;
};

class EquipmentDisplay final : public engine::Component {
public:
    std::string equippedItem;  // empty: the slot holds nothing
    bool HasItem() const { return !equippedItem.empty(); }
};

// Placed disabled; enabling it destroys its object after `delay` seconds of game time.
class SelfDestruct final : public engine::Component {
public:
    float delay = 5;
    void OnEnable() override;
};

}  // namespace character
