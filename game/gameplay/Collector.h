#pragma once
// Sits on the player's side (the walking character or the player's vehicle): whatever collectible
// it enters is collected.
#include "engine/core/Component.h"

class Collector final : public engine::Component {
public:
    void OnTriggerEnter(engine::Collider& other) override;
};
