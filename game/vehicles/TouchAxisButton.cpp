/*
 * Turns pointer presses into writes on a virtual axis registered at creation. A release or a
 * disable writes 0 only while this button is held, so a stray release cannot cancel another button
 * that shares the axis.
 */
#include "game/vehicles/TouchAxisButton.h"

#include "engine/core/Engine.h"
#include "engine/input/InputSystem.h"

void TouchAxisButton::OnCreate() {
    axis_ = &engine::VirtualInput::RegisterAxis(axisName);
    registered_ = true;
}

void TouchAxisButton::Write(float value) {
    if (axis_) axis_->Update(value);
}

void TouchAxisButton::OnPointerDown(engine::ui::PointerEventData&) {
    pressed_ = true;
    Write(pressedValue);
}

void TouchAxisButton::OnPointerUp(engine::ui::PointerEventData&) {
    if (!pressed_) return;
    pressed_ = false;
    Write(0);
}

void TouchAxisButton::OnDisable() {
    // A pedal hidden under the finger (the drive ended) must not keep the car going.
    if (!pressed_) return;
    pressed_ = false;
    Write(0);
}

void TouchAxisButton::OnDestroy() {
    auto* e = engine::Engine::CurrentOrNull();
    // Engine or input system may be gone by now, so both are checked.
    auto* input = e ? e->GetSystem<engine::InputSystem>() : nullptr;
    if (input && registered_) input->UnregisterAxis(axisName);
    registered_ = false;
    axis_ = nullptr;
}
