#pragma once
// An on-screen hold button: pressed while a pointer is down on it. Vehicle controls read
// `isPressed` every frame; the two hooks let content react to the edges.
#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/ui/EventSystem.h"

namespace Kestro {

class UiButton_Kestro final : public engine::Component,
                              public engine::ui::IPointerDownHandler,
                              public engine::ui::IPointerUpHandler {
public:
    bool isPressed = false;
    engine::Hook<> onButtonDown;
    engine::Hook<> onButtonUp;

    // The flag changes before the hook fires, so a listener reading the button sees the new state.
    void OnPointerDown(engine::ui::PointerEventData& data) override;
    void OnPointerUp(engine::ui::PointerEventData& data) override;

protected:
    // A button switched off while held would otherwise stay pressed for good.
    void OnDisable() override;
};

}  // namespace Kestro
