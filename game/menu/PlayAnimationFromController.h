#pragma once
// Plays animation-controller states from hooks: now, after a delay, or after the current state.
#include <string>

#include "engine/anim/Animator.h"

class PlayAnimationFromController final : public engine::Component {
public:
    engine::Ref<engine::Animator> _animator;

    void PlayAnimation(const std::string& _animName);
    void PlayAnimationWithDelay(const std::string& _animName, float time);
    void PlayAnimationWithDelay(const std::string& _animName) { PlayAnimationWithDelay(_animName, 0.5f); }
    void PlayAnimationAfterPreviousAnimation(const std::string& _animName);

private:
    engine::Routine PlayLater(std::string name, float time);
};
