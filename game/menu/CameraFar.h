#pragma once
// Applies the stored view distance to this object's camera (or virtual camera) and culling.
#include "engine/core/Component.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"

class CameraFar final : public engine::Component {
public:
    void Apply();
    void OnStart() override { Apply(); }
    void OnEnable() override;
    void OnDisable() override;

private:
    Tovrin::Events::EventBinding<OnSettingSave> settingSaveEventBinding{[this] { Apply(); }};
};
