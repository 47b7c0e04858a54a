#pragma once
// Named points of an animation state, turned into event hooks on the animated object. The state's
// AnimationEventStateBehaviour (or a clip event calling "OnAnimationEventTriggered") names the
// event; the receiver runs the first entry with exactly that name.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"

namespace Tovrin::Events {

struct AnimationEvent {
    std::string eventName;
    engine::Hook<> OnAnimationEvent;
};

class AnimationEventReceiver : public engine::Component {
public:
    AnimationEventReceiver();

    // Editor data.
    std::vector<AnimationEvent> animationEvents;

    // Exact, case-sensitive match; a name that matches no entry does nothing.
    void OnAnimationEventTriggered(const std::string& eventName);
};

}  // namespace Tovrin::Events
