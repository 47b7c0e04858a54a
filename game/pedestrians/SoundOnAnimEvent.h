#pragma once
// Plays the object's sound on an animation event of a clip playing at half weight or more.
#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"

class SoundOnAnimEvent final : public engine::Component {
public:
    void OnAnimatonEvent(const engine::AnimationEventData& animationEvent);
    static void RegisterMethods();  // "OnAnimatonEvent"
};
