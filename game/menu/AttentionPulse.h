#pragma once
// The current level's looping "tap me" pulse: a gentle scale beat while enabled.
#include "engine/core/Component.h"

class AttentionPulse final : public engine::Component {
public:
    float amplitude = 0.08f;
    float period = 0.9f;
    void OnUpdate() override;
    void OnDisable() override;

private:
    float t_ = 0;
};
