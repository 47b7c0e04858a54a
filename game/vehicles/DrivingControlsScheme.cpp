/*
 * Switches the pedals and steering objects to match the current setting, on enable and again
 * whenever OnUpdate sees that the setting differs from the one last applied.
 */
#include "game/vehicles/DrivingControlsScheme.h"

#include "engine/core/SceneObject.h"

void DrivingControlsScheme::Apply(car::MobileControllerType scheme) {
    shown_ = scheme;
    applied_ = true;
    if (pedals) pedals->SetActive(true);
    if (steeringButtons) steeringButtons->SetActive(scheme == car::MobileControllerType::TouchScreenButtons);
    if (steeringWheel) steeringWheel->SetActive(scheme == car::MobileControllerType::SteeringWheel);
}

void DrivingControlsScheme::OnEnable() {
    Apply(car::Settings().mobileController);
}

void DrivingControlsScheme::OnUpdate() {
    const car::MobileControllerType want = car::Settings().mobileController;
    // applied_ forces a first pass even when the setting equals the initial value of shown_.
    if (!applied_ || want != shown_) Apply(want);
}
