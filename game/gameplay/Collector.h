#pragma once
// Sits on the player's side (the walking character or the player's vehicle): whatever collectible
// it enters is collected.
#include "engine/core/Component.h"

class Collector final : public engine::Component {
public:
    bool onVehicle = false;  // editor data: set on the player's vehicles, whose bays and gates may be theirs only

    void OnTriggerEnter(engine::Collider& other) override;
};
