#pragma once
// Plays one of totalClips numbered states ("0", "1", ...) at random whenever it is enabled, so a
// group of idle people do not move in step.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Animator;
}

class FarmerAnimator final : public engine::Component {
public:
    engine::Ref<engine::Animator> _animator;
    int totalClips = 1;
    int randNum = 0;

private:
    void OnEnable() override;
};
