#pragma once
// The named parts of a frame, for measuring where its time goes. The engine reports the start and
// end of each to an observer when one is set; without one it costs a pointer test per part.
#include <cstddef>

namespace engine {

enum class FramePhase {
    Physics,     // physics simulation of every fixed step
    Contacts,    // contact and trigger callbacks of every fixed step
    Updates,     // fixed-step, before-first-frame and per-frame callbacks
    Routines,    // routines of every kind, delayed calls
    Navigation,
    Tweens,
    Animation,
    Late,        // after-frame callbacks and the after-late-update systems
    RenderList,  // the render phase: draw list and submission
    Destroys,    // deferred destroys and a pending scene change
    Count
};
constexpr size_t kFramePhaseCount = static_cast<size_t>(FramePhase::Count);

const char* FramePhaseName(FramePhase phase);

class FramePhaseObserver {
public:
    virtual ~FramePhaseObserver() = default;
    virtual void FrameBegin() {}
    virtual void PhaseBegin(FramePhase phase) = 0;
    virtual void PhaseEnd(FramePhase phase) = 0;
    virtual void FrameEnd() {}
};

}  // namespace engine
