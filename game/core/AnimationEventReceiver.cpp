/*
 * Maps a clip event's name to a hook: the constructor makes the handler callable by name, and the
 * handler searches the list in order.
 */
#include "game/core/AnimationEventReceiver.h"

#include "engine/core/MethodRegistry.h"

namespace Tovrin::Events {

AnimationEventReceiver::AnimationEventReceiver() {
    // Clip events reach the receiver by name, like every other animation event.
    static const bool registered = [] {
        // Runs for the first receiver built; the static's initialiser does not run again for later
        // ones.
        engine::RegisterMethod<AnimationEventReceiver>("OnAnimationEventTriggered",
                                                       &AnimationEventReceiver::OnAnimationEventTriggered);
        return true;
    }();
    (void)registered;
}

void AnimationEventReceiver::OnAnimationEventTriggered(const std::string& eventName) {
    for (auto& e : animationEvents) {
        if (e.eventName == eventName) {
            e.OnAnimationEvent.Invoke();
            return;
        }
    }
}

}  // namespace Tovrin::Events
