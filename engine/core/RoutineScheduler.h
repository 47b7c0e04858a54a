/*
 * Holds the state of each started routine, in start order, from Start until its frame is gone and
 * Compact drops it; RunPhase resumes those whose wait belongs to the given phase and is met.
 */
#pragma once
// Internal to engine/core: where started routines wait and get resumed.
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Routine.h"

namespace engine {

struct Engine::RoutineScheduler {
    // Frame covers next-frame, time and condition waits; the other two cover one wait kind each.
    enum class Phase { Frame, EndOfFrame, FixedStep };

    std::vector<std::shared_ptr<detail::RoutineState>> list;
    int64_t nextId = 1;

    RoutineHandle Start(Routine r, Component* host);
    void Resume(const std::shared_ptr<detail::RoutineState>& s);
    void Stop(const std::shared_ptr<detail::RoutineState>& s);
    void StopAllOf(const Component* host);
    void RunPhase(Phase phase, const TimeState& time, uint64_t sequence);
    void StopAll();
    int Count() const;
    void Compact();
};

}  // namespace engine
