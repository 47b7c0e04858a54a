/*
 * Shows one scene object and hides another behind an animation. The coroutine takes the name and
 * both Refs by value, since its frame outlives the caller's arguments.
 */
#pragma once
// Plays a state, waits its length, then swaps two objects.
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"

class PanelSwitchAnimator final : public engine::Component {
public:
    engine::Ref<engine::Animator> animator;
    std::string _currentState;

    void ToggleObjectAnimation(const std::string& anim, engine::SceneObject* enable, engine::SceneObject* disable);

private:
    engine::Routine Toggle(std::string anim, engine::Ref<engine::SceneObject> enable,
                           engine::Ref<engine::SceneObject> disable);
};
