#pragma once
// Overlay panels (settings) fade in and out; input is off while the fade-in runs.
#include "engine/core/Hook.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "game/menu/MenuInput.h"

class PanelFader final : public engine::Component, public IReenablesMenuInput {
public:
    engine::Ref<engine::SceneObject> settingsPanel;
    engine::Ref<engine::ui::CanvasGroup> _canvasGroup;
    float _duration = 0.5f;
    engine::Hook<> OnFadedInEvent;
    engine::Hook<> OnFadedOutEvent;

    void FadeIN();
    void FadeOut(engine::SceneObject* panelToActivate);
    void OnEnable() override;
};
