#pragma once
// A trigger volume that reports the first thing entering it: logs "Activate" and runs its handler.
#include <functional>

#include "engine/core/Component.h"

class Checkpoint final : public engine::Component {
public:
    std::function<void()> CheckpointActivated;  // set by content; may stay empty

    void OnTriggerEnter(engine::Collider& other) override;
};
