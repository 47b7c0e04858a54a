#pragma once
// A small scale pulse on a pressed button: up to 1.1 on press, back to 1 on release.
#include "engine/ui/EventSystem.h"

class UIButtonEffectManager final : public engine::Component,
                                    public engine::ui::IPointerDownHandler,
                                    public engine::ui::IPointerUpHandler {
public:
    void OnPointerDown(engine::ui::PointerEventData& data) override;
    void OnPointerUp(engine::ui::PointerEventData& data) override;

private:
    engine::Ref<engine::SceneObject> pressed_;
};
