#pragma once
// The HUD toggle that keeps the walking character aiming: each press flips the always-aim flag of
// the character's shooting manager.
#include "engine/core/Component.h"
#include "packages/character/CharacterParts.h"

class AlwayAimToggle final : public engine::Component {
public:
    // Editor data.
    engine::Ref<character::ShootingManager> shooterManager;
    bool isAiming = false;

    // Bound to the toggle's press by content.
    void ToggleAlwaysAim();
    // Bound to the toggle's state hook: a toggle shown as off never leaves the character aiming.
    void AimState();

    // Registers ToggleAlwaysAim and AimState for content-wired hooks.
    static void RegisterMethods();
};
