/*
 * Runs coroutines in segments: Start takes over the frame and runs it to its first wait, SuspendOn
 * records what it waits for, and RunPhase continues it through Resume once that wait is met. The
 * leaf is the innermost suspended coroutine and the one resumed; the root is the outermost, and
 * destroying it also destroys the child routines held in its frame. Code run by a routine may
 * start or stop others, so the loops that resume or stop go by index and hold a copy of the shared
 * state.
 */
#include "engine/core/Routine.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/core/RoutineScheduler.h"

namespace engine {

// The coroutine then goes on to its final suspend, so a routine awaiting this one continues as if
// it had ended normally.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Routine stopped by an exception: ") + e.what());
    } catch (...) {
        Log::Error("Routine stopped by an exception");
    }
}

namespace detail {
void SuspendOn(RoutineState* state, std::coroutine_handle<> h, WaitKind kind, double value,
               std::function<bool()> cond, bool condValue) {
    if (!state) return;  // awaited outside a started routine: nothing will resume it
    Engine& e = Engine::Current();
    const TimeState& t = e.time();
    state->leaf = h;
    state->wait = kind;
    // RunPhase resumes only when the current frame or sequence is greater than the one stored
    // here.
    state->frame = t.frameCount;
    state->sequence = e.PhaseSequence();
    state->condition = std::move(cond);
    state->conditionValue = condValue;
    switch (kind) {
        // At game time 10, Seconds(0.5f) gives 10.5 here, met in the first later frame whose time
        // has reached it.
        case WaitKind::GameSeconds: state->until = t.time + value; break;
        case WaitKind::RealSeconds: state->until = t.unscaledTime + value; break;
        default: state->until = 0; break;
    }
}
}  // namespace detail

RoutineHandle Engine::RoutineScheduler::Start(Routine r, Component* host) {
    if (!r.Valid()) return {};
    auto s = std::make_shared<detail::RoutineState>();
    auto h = r.Release();
    h.promise().state = s.get();
    s->root = h;
    s->leaf = h;
    s->host = host;
    s->id = nextId++;
    // Listed before the first segment runs, because the list owns the state the promise points to
    // and StopAllOf must be able to find it.
    list.push_back(s);
    RoutineHandle handle{std::weak_ptr<detail::RoutineState>(s)};
    Resume(s);
    return handle;
}

void Engine::RoutineScheduler::Resume(const std::shared_ptr<detail::RoutineState>& s) {
    if (!s->root || s->done || s->stopped) return;
    s->wait = detail::WaitKind::None;
    s->condition = nullptr;
    s->running = true;
    s->leaf.resume();
    s->running = false;
    if (s->done || s->stopped) {
        // Root is cleared before destroy, since destructors of the routine's locals may call Stop,
        // which then finds nothing left to destroy.
        auto root = s->root;
        s->root = {};
        s->done = true;
        if (root) root.destroy();
    }
}

void Engine::RoutineScheduler::Stop(const std::shared_ptr<detail::RoutineState>& s) {
    if (!s || s->stopped || !s->root) {
        if (s) s->stopped = true;
        return;
    }
    s->stopped = true;
    // A routine stopping itself keeps running to its next wait; its frame goes when it suspends.
    if (s->running) return;
    auto root = s->root;
    s->root = {};
    root.destroy();
}

void Engine::RoutineScheduler::StopAllOf(const Component* host) {
    for (size_t i = 0; i < list.size(); ++i) {
        auto s = list[i];
        if (s->host == host && !s->stopped && !s->done) Stop(s);
    }
}

void Engine::RoutineScheduler::StopAll() {
    for (size_t i = 0; i < list.size(); ++i) {
        auto s = list[i];
        if (!s->done && !s->stopped) Stop(s);
    }
    Compact();
}

int Engine::RoutineScheduler::Count() const {
    int n = 0;
    for (auto& s : list)
        if (!s->done && !s->stopped) ++n;
    return n;
}

void Engine::RoutineScheduler::RunPhase(Phase phase, const TimeState& t, uint64_t sequence) {
    using detail::WaitKind;
    // Routines started during this pass are appended past n and left for a later one; the second
    // bound covers a list that shrank meanwhile.
    const size_t n = list.size();
    for (size_t i = 0; i < n && i < list.size(); ++i) {
        auto s = list[i];
        if (s->done || s->stopped || s->running || !s->root) continue;
        bool ready = false;
        switch (phase) {
            case Phase::Frame:
                // Even Seconds(0) or an already true condition waits for the next frame.
                if (s->frame >= t.frameCount) break;
                switch (s->wait) {
                    case WaitKind::NextFrame: ready = true; break;
                    case WaitKind::GameSeconds: ready = t.time >= s->until; break;
                    case WaitKind::RealSeconds: ready = t.unscaledTime >= s->until; break;
                    case WaitKind::Condition: ready = !s->condition || s->condition() == s->conditionValue; break;
                    default: break;
                }
                break;
            case Phase::EndOfFrame: ready = s->wait == WaitKind::EndOfFrame && s->sequence < sequence; break;
            case Phase::FixedStep: ready = s->wait == WaitKind::FixedStep && s->sequence < sequence; break;
        }
        if (ready) Resume(s);
    }
    Compact();
}

// Keeps a stopped routine that is still running, as Resume has yet to destroy its frame.
void Engine::RoutineScheduler::Compact() {
    std::erase_if(list, [](const std::shared_ptr<detail::RoutineState>& s) {
        return (s->done || s->stopped) && !s->running && !s->root;
    });
}

// ---- component and global entry points ----
RoutineHandle Component::StartRoutine(Routine routine) {
    if (!created_ || destroyPending_ || !owner_ || !owner_->activeInHierarchy()) {
        // An inactive host could never be resumed: say so instead of silently dropping the work.
        Log::Warning("Routine could not be started because " + (owner_ ? owner_->name() : std::string("a component")) +
                     " is inactive");
        // The routine's frame is freed with the parameter; since it starts suspended, none of its
        // body has run.
        return {};
    }
    hostedRoutine_ = true;
    return Engine::Current().routines().Start(std::move(routine), this);
}

void Component::StopRoutine(const RoutineHandle& handle) {
    if (auto s = handle.State()) Engine::Current().routines().Stop(s);
}

void Component::StopAllRoutines() {
    if (auto* e = Engine::CurrentOrNull()) e->routines().StopAllOf(this);
}

// No component matches the null host, so a component's StopAllRoutines leaves it alone; StopAll
// still ends it.
RoutineHandle StartGlobalRoutine(Routine r) { return Engine::Current().routines().Start(std::move(r), nullptr); }

void StopRoutine(const RoutineHandle& h) {
    if (auto s = h.State())
        if (auto* e = Engine::CurrentOrNull()) e->routines().Stop(s);
}

}  // namespace engine
