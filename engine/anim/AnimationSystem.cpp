/*
 * Advances the registered animation components in a single engine phase and ignores the other
 * phases. Add only appends to a list; RunPhase walks the three lists, skips components that are
 * gone, being destroyed or inactive, and picks scaled or unscaled frame time from each director's
 * or animator's own mode.
 */
#include "engine/anim/AnimationSystem.h"

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/anim/PlayableDirector.h"

namespace engine {

void AnimationSystem::Add(Animator* a) {
    animators_.emplace_back(a);
}
void AnimationSystem::Add(Animation* a) {
    clips_.emplace_back(a);
}
void AnimationSystem::Add(PlayableDirector* d) {
    directors_.emplace_back(d);
}

void AnimationSystem::RunPhase(SystemPhase phase) {
    if (phase != SystemPhase::Animation) return;
    const TimeState& t = Engine::Current().time();
    // By index over the size at entry: components added during the phase first run next frame.
    const size_t nd = directors_.size();
    for (size_t i = 0; i < nd; ++i)
        if (PlayableDirector* d = directors_[i].get(); d && !d->destroyPending() && d->isActiveAndEnabled())
            d->Advance(d->timeUpdateMode == DirectorUpdateMode::GameTime ? t.deltaTime : t.unscaledDeltaTime);
    const size_t nc = clips_.size();
    for (size_t i = 0; i < nc; ++i)
        if (Animation* a = clips_[i].get(); a && !a->destroyPending() && a->isActiveAndEnabled())
            a->Advance(t.deltaTime);
    const size_t na = animators_.size();
    for (size_t i = 0; i < na; ++i)
        if (Animator* a = animators_[i].get(); a && !a->destroyPending() && a->isActiveAndEnabled())
            a->Update(a->updateMode == AnimatorUpdateMode::Normal ? t.deltaTime : t.unscaledDeltaTime);
    // Compacting waits until the three loops are done, because erasing earlier would shift entries
    // under a running index. Only empty references go; disabled components stay listed and resume
    // when enabled.
    Compact(directors_);
    Compact(clips_);
    Compact(animators_);
}

}  // namespace engine
