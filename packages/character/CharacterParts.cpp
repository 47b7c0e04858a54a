/*
 * Switches camera states by name, keeps a clamped health value that reports its changes through
 * hooks, and destroys an object after a delay.
 */
#include "packages/character/CharacterParts.h"

#include "engine/core/Engine.h"
#include "engine/math/Mathf.h"

namespace character {

bool ThirdPersonInput::ChangeCameraState(const std::string& stateName) {
    if (!cameraController) cameraController = engine::FindObjectOfType<ThirdPersonCamera>();
    return cameraController && cameraController->SwitchState(stateName, true);
}

void Health::OnCreate() {
    // Skipped when ChangeHealth() or ResetHealth() ran before creation, so early damage isn't
    // overwritten.
    if (!initialised_) ResetHealth();
}

void Health::SetMaxHealth(float max) {
    maxHealth = max > 0 ? max : 1;
    // Lowering the maximum trims the current value without raising onHealthChanged.
    current_ = engine::Mathf::Clamp(current_, 0.0f, maxHealth);
}

void Health::ResetHealth() {
    initialised_ = true;
    dead_ = false;
    current_ = maxHealth;
    onHealthChanged.Invoke(current_, maxHealth);
}

void Health::ChangeHealth(float amount) {
    initialised_ = true;
    if (dead_) return;
    current_ = engine::Mathf::Clamp(current_ + amount, 0.0f, maxHealth);
    onHealthChanged.Invoke(current_, maxHealth);
    // An onHealthChanged listener may call ChangeHealth() again and cause the death there; testing
    // dead_ again keeps onDeath from firing twice.
    if (current_ <= 0 && !dead_) {
        dead_ = true;
        onDeath.Invoke(gameObject());
    }
}

void SelfDestruct::OnEnable() { engine::Destroy(gameObject(), delay); }

}  // namespace character
