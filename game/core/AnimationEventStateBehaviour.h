#pragma once
// Turns a point of an animation state into a named event: once per visit of the state (not once
// per loop), when the position within the current cycle reaches triggerTime, the animated object's
// AnimationEventReceiver runs the entry named eventName.
//
//     state.AddBehaviour(AnimationEventStateBehaviour{.eventName = "OnRightFootIk", .triggerTime = 0.4f});
#include <string>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Object.h"
#include "game/core/AnimationEventReceiver.h"

namespace Tovrin::Events {

class AnimationEventStateBehaviour : public engine::StateMachineBehaviour {
public:
    // Editor data.
    std::string eventName;
    float triggerTime = 0;  // fraction 0..1 of the state's cycle

    bool hasTriggered = false;
    engine::Ref<AnimationEventReceiver> receiver;  // may be absent

    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) override;
    void OnStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) override;

    // Lets controller files name it in a state's "behaviours" list (event name and time then come
    // from code: a prototype given to AddBehaviour is the usual way).
    static void Register();
};

}  // namespace Tovrin::Events
