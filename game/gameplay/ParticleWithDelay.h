#pragma once
// A particle effect that plays, stops and pauses 15 seconds before playing again, for ever.
#include "engine/core/Component.h"
#include "engine/render/ParticleSystem.h"

class ParticleWithDelay final : public engine::Component {
public:
    static constexpr float kLoopDelay = 15;
    engine::Ref<engine::ParticleSystem> emission;

    void OnStart() override;
};
