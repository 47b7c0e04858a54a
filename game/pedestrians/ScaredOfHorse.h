#pragma once
// Startles on an animation event of a clip playing at half weight or more: plays "Scared" and the
// object's sound.
#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Animator;
}

class ScaredOfHorse final : public engine::Component {
public:
    engine::Ref<engine::Animator> scaredAnimator;
    void OnAnimatonEvent(const engine::AnimationEventData& animationEvent);
    static void RegisterMethods();  // "OnAnimatonEvent"
};
