/*
 * Turns pointer presses into a held flag and two edge hooks, and treats disabling as a release
 * when the button was held.
 */
#include "game/bike/UiButton_Kestro.h"

namespace Kestro {

void UiButton_Kestro::OnPointerDown(engine::ui::PointerEventData&) {
    isPressed = true;
    onButtonDown.Invoke();
}

void UiButton_Kestro::OnPointerUp(engine::ui::PointerEventData&) {
    isPressed = false;
    onButtonUp.Invoke();
}

void UiButton_Kestro::OnDisable() {
    if (!isPressed) return;
    isPressed = false;
    onButtonUp.Invoke();
}

}  // namespace Kestro
