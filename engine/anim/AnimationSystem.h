#pragma once
// The animation phase (SystemPhase::Animation): timeline directors first (so a track's play
// request lands in this frame's animator update), then legacy clip players, then animators, each
// in the order they were first activated. Added by the first such component.
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class Animator;
class Animation;
class PlayableDirector;

class AnimationSystem final : public EngineSystem {
public:
    void RunPhase(SystemPhase phase) override;
    void Add(Animator* a);
    void Add(Animation* a);
    void Add(PlayableDirector* d);

private:
    template <class T>
    static void Compact(std::vector<Ref<T>>& list) {
        std::erase_if(list, [](const Ref<T>& r) { return !r; });
    }
    std::vector<Ref<PlayableDirector>> directors_;
    std::vector<Ref<Animation>> clips_;
    std::vector<Ref<Animator>> animators_;
};

}  // namespace engine
