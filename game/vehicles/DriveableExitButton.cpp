#include "game/vehicles/DriveableExitButton.h"

#include "engine/ui/Selectable.h"
#include "game/vehicles/DriveableEnterExit.h"

void DriveableExitButton::OnEnable() {
    DriveableEnterExit* coordinator = DriveableEnterExit::ExistingInstance();
    if (!coordinator || !button) return;
    engine::ui::Button* previous = coordinator->driveableButtons.exitButton.get();
    if (previous == button.get()) return;
    // The other panel's exit goes away with its panel; this one appears when the coordinator says.
    if (previous) previous->gameObject()->SetActive(false);
    button->gameObject()->SetActive(false);
    coordinator->driveableButtons.exitButton = button;
}
