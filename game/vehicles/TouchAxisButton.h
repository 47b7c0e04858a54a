#pragma once
// An on-screen pedal or steering button: while a finger (or the mouse) holds it, it writes its
// value into a named virtual axis ("Vertical" +1 for the gas pedal, -1 for the brake, "Horizontal"
// -1 and +1 for steering), which the car reads like the keys. Let go, or hidden while held, the
// axis goes back to 0. Buttons naming one axis share it.
#include <string>

#include "engine/core/Component.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"

class TouchAxisButton final : public engine::Component,
                              public engine::ui::IPointerDownHandler,
                              public engine::ui::IPointerUpHandler {
public:
    // Editor data.
    std::string axisName = "Vertical";
    float pressedValue = 1;

    bool isPressed() const { return pressed_; }

    void OnPointerDown(engine::ui::PointerEventData& data) override;
    void OnPointerUp(engine::ui::PointerEventData& data) override;

    void OnCreate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Write(float value);
    engine::VirtualAxis* axis_ = nullptr;
    bool registered_ = false;
    bool pressed_ = false;
};
