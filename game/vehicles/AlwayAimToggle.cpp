/*
 * Holds an on/off aim state and copies it into the shooting manager when called by name.
 */
#include "game/vehicles/AlwayAimToggle.h"

#include "engine/core/MethodRegistry.h"

void AlwayAimToggle::RegisterMethods() {
    engine::RegisterMethod<AlwayAimToggle>("ToggleAlwaysAim", &AlwayAimToggle::ToggleAlwaysAim);
    engine::RegisterMethod<AlwayAimToggle>("AimState", &AlwayAimToggle::AimState);
}

void AlwayAimToggle::ToggleAlwaysAim() {
    isAiming = !isAiming;
    if (shooterManager) shooterManager->alwaysAim = isAiming;
}

// Pushes only the off state; while isAiming is true the manager's flag stays untouched.
void AlwayAimToggle::AimState() {
    if (!isAiming && shooterManager) shooterManager->alwaysAim = false;
}
