#pragma once
// The per-layer culling component: gives its camera one draw distance for every layer.
#include "engine/core/Component.h"

class LayerCullDistances final : public engine::Component {
public:
    float defaultCullDistance = 0;  // 0 = the camera's far plane
    void Apply();
    void OnStart() override { Apply(); }
};
