/*
 * Fires one named event per state visit: entering rearms the flag and looks up the receiver, and
 * updates compare the cycle position with triggerTime.
 */
#include "game/core/AnimationEventStateBehaviour.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"

namespace Tovrin::Events {

void AnimationEventStateBehaviour::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
    hasTriggered = false;
    receiver = engine::Ref<AnimationEventReceiver>(animator.GetComponent<AnimationEventReceiver>());
}

void AnimationEventStateBehaviour::OnStateUpdate(engine::Animator&, const engine::AnimatorStateInfo& state, int) {
    if (hasTriggered) return;
    // Drops the completed loops: 2.75 becomes 0.75, which passes a triggerTime of 0.5.
    const float cycle = state.normalizedTime - std::floor(state.normalizedTime);
    if (cycle < triggerTime) return;
    // Set even without a receiver, so the visit's one chance is spent.
    hasTriggered = true;
    if (receiver) receiver->OnAnimationEventTriggered(eventName);
}

void AnimationEventStateBehaviour::Register() {
    engine::RegisterStateMachineBehaviour("AnimationEventStateBehaviour",
                                          [] { return std::make_shared<AnimationEventStateBehaviour>(); });
}

}  // namespace Tovrin::Events
