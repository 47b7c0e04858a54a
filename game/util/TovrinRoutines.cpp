// The timed routines: game time unless the name says real time, one step per frame.
#include "engine/core/Engine.h"
#include "engine/core/Routine.h"
#include "game/util/TovrinExtensions.h"

namespace Tovrin::Extensions {

using engine::Routine;
using engine::RoutineHandle;

namespace {
// Coroutines that spread delays, repeated callbacks and transform changes over several frames. The
// methods returning Routine hold the logic, while the overloads taking a host pass that routine to
// StartRoutine and return its handle. Plain callbacks go through Run, which skips empty ones, so
// callers may leave them out. The timed loops test their counter before the first step, so a zero
// or negative duration goes straight to whatever follows the loop. The transform routines hold a
// Ref and test it again after each wait.
void Run(const Action& a) {
    if (a) a();
}
}  // namespace

// The action is taken by value so that the coroutine frame owns it during the wait; a reference
// could outlive the caller's object.
Routine TovrinExtensions::SimpleDelay(float delay, Action action) {
    co_await engine::Seconds(delay);
    Run(action);
}

Routine TovrinExtensions::SimpleRealtimeDelay(float delay, Action action) {
    co_await engine::RealSeconds(delay);
    Run(action);
}

// Time is added before the callback, and the loop ends on the first frame that reaches the
// duration. With duration 1 and frames of 0.4 the counter goes 0.4, 0.8, 1.2, so whileAction runs
// three times, and afterAction follows one frame after the last.
Routine TovrinExtensions::While(float duration, Action whileAction, Action afterAction) {
    float counter = 0;
    while (counter < duration) {
        counter += engine::Time::deltaTime();
        Run(whileAction);
        co_await engine::NextFrame();
    }
    Run(afterAction);
}

Routine TovrinExtensions::While(float duration, Action whileAction) {
    float counter = 0;
    while (counter < duration) {
        counter += engine::Time::deltaTime();
        Run(whileAction);
        co_await engine::NextFrame();
    }
    // With no afterAction, whileAction runs one extra time here, so it runs once even for a zero
    // duration.
    Run(whileAction);
}

RoutineHandle TovrinExtensions::While(engine::Component& host, float duration, Action whileAction, Action afterAction) {
    // The arguments after the host select the Routine overload, and moving the callbacks hands
    // them to the coroutine without copying.
    return host.StartRoutine(While(duration, std::move(whileAction), std::move(afterAction)));
}

RoutineHandle TovrinExtensions::While(engine::Component& host, float duration, Action whileAction) {
    return host.StartRoutine(While(duration, std::move(whileAction)));
}

Routine TovrinExtensions::WaitWhile(std::function<bool()> condition, Action preAction, Action postAction) {
    // An empty condition counts as false, so postAction runs without waiting. Otherwise the
    // condition is asked once per frame, before preAction.
    while (condition && condition()) {
        Run(preAction);
        co_await engine::NextFrame();
    }
    Run(postAction);
}

Routine TovrinExtensions::WaitWhile(bool condition, Action preAction, Action postAction) {
    // A fixed condition never changes: true runs preAction every frame until the routine is stopped.
    while (condition) {
        Run(preAction);
        co_await engine::NextFrame();
    }
    Run(postAction);
}

RoutineHandle TovrinExtensions::WaitWhile(engine::Component& host, std::function<bool()> condition, Action preAction,
                                          Action postAction) {
    return host.StartRoutine(WaitWhile(std::move(condition), std::move(preAction), std::move(postAction)));
}

// The flag is copied when the routine is created, so changing the caller's variable later has no
// effect. Use the function overload for a condition that can change.
RoutineHandle TovrinExtensions::WaitWhile(engine::Component& host, bool condition, Action preAction,
                                          Action postAction) {
    return host.StartRoutine(WaitWhile(condition, std::move(preAction), std::move(postAction)));
}

// Ticks before subtracting, so the first tick comes with the full time left. Duration 1 with
// frames of 0.4 ticks at 1, 0.6 and 0.2, then completes.
Routine TovrinExtensions::Countdown(float duration, Action onTick, Action onComplete) {
    float remaining = duration;
    while (remaining > 0) {
        Run(onTick);
        remaining -= engine::Time::deltaTime();
        co_await engine::NextFrame();
    }
    Run(onComplete);
}

Routine TovrinExtensions::Countdown(float duration, std::function<void(float)> onTick, Action onComplete) {
    float remaining = duration;
    while (remaining > 0) {
        if (onTick) onTick(remaining);
        remaining -= engine::Time::deltaTime();
        co_await engine::NextFrame();
    }
    // A last report after the loop, just before onComplete. The value is not clamped: duration 1
    // with frames of 0.4 reports 1, 0.6, 0.2 and finally -0.2.
    if (onTick) onTick(remaining);
    Run(onComplete);
}

RoutineHandle TovrinExtensions::Countdown(engine::Component& host, float duration, Action onTick, Action onComplete) {
    return host.StartRoutine(Countdown(duration, std::move(onTick), std::move(onComplete)));
}

RoutineHandle TovrinExtensions::Countdown(engine::Component& host, float duration, std::function<void(float)> onTick,
                                          Action onComplete) {
    return host.StartRoutine(Countdown(duration, std::move(onTick), std::move(onComplete)));
}

// Mirrors the reporting Countdown: the first report is 0, and the one after the loop is at or past
// the duration. Duration 1 with frames of 0.4 reports 0, 0.4, 0.8 and 1.2.
Routine TovrinExtensions::Countup(float duration, std::function<void(float)> onTick, Action onComplete) {
    float elapsed = 0;
    while (elapsed < duration) {
        if (onTick) onTick(elapsed);
        elapsed += engine::Time::deltaTime();
        co_await engine::NextFrame();
    }
    if (onTick) onTick(elapsed);
    Run(onComplete);
}

RoutineHandle TovrinExtensions::Countup(engine::Component& host, float duration, std::function<void(float)> onTick,
                                        Action onComplete) {
    return host.StartRoutine(Countup(duration, std::move(onTick), std::move(onComplete)));
}

Routine TovrinExtensions::LerpTo(float value, float target, float duration) {
    float counter = 0;
    while (counter < duration) {
        counter += engine::Time::deltaTime();
        value = engine::Mathf::Lerp(value, target, counter / duration);
        co_await engine::NextFrame();
    }
}

Routine TovrinExtensions::LerpFrom(float value, float from, float duration) {
    const float to = value;
    float counter = 0;
    while (counter < duration) {
        counter += engine::Time::deltaTime();
        value = engine::Mathf::Lerp(from, to, counter / duration);
        co_await engine::NextFrame();
    }
}

Routine TovrinExtensions::LerpToPingPong(float value, float target, float duration) {
    const float start = value;
    float counter = 0;
    while (counter < duration) {
        counter += engine::Time::deltaTime();
        // The factor climbs to 1 at half time and returns to 0 at the end. With duration 2,
        // counters of 0.5, 1 and 1.5 give 0.5, 1 and 0.5.
        value = engine::Mathf::Lerp(start, target, engine::Mathf::PingPong(counter * 2.0f / duration, 1.0f));
        co_await engine::NextFrame();
    }
}

Routine TovrinExtensions::LerpMoveTo(engine::Transform* transform, engine::Vector3 target, float duration) {
    // A raw pointer would dangle if the object were destroyed between frames; the Ref tests empty
    // instead.
    engine::Ref<engine::Transform> t(transform);
    if (!t) co_return;
    // Measured once, so each frame adds a share of the original distance. Movement from elsewhere
    // adds to it until the final placement.
    const engine::Vector3 difference = target - t->position();
    float counter = 0;
    while (counter < duration) {
        const float dt = engine::Time::deltaTime();
        counter += dt;
        // The share is the frame's part of the duration: a distance of 10 over 2 seconds moves 2.5
        // in a frame of 0.5.
        t->SetPosition(t->position() + difference * (dt / duration));
        co_await engine::NextFrame();
        if (!t) co_return;  // the object went while we waited
    }
    // Frame times rarely add up to exactly the duration, so the last step can overshoot; this
    // lands on the target. For a zero duration it is the whole move, and the division above is
    // never reached.
    t->SetPosition(target);
}

Routine TovrinExtensions::LerpRotateTo(engine::Transform* transform, engine::Quaternion target, float duration) {
    engine::Ref<engine::Transform> t(transform);
    if (!t) co_return;
    float counter = 0;
    while (counter < duration) {
        const float dt = engine::Time::deltaTime();
        counter += dt;
        t->SetRotation(engine::Quaternion::SlerpUnclamped(t->rotation(), target, dt / duration));
        co_await engine::NextFrame();
        // Must come straight after the wait, before the loop touches the transform again.
        if (!t) co_return;
    }
}

// Works on local angles, whereas the quaternion overload turns the world rotation.
Routine TovrinExtensions::LerpRotateTo(engine::Transform* transform, engine::Vector3 targetLocalAngles,
                                       float duration) {
    engine::Ref<engine::Transform> t(transform);
    if (!t) co_return;
    float counter = 0;
    // The angles are tracked here rather than read back: a read-back lands in [0, 360) and would
    // turn the long way round for targets outside that range.
    engine::Vector3 angles = t->localEulerAngles();
    while (counter < duration) {
        const float dt = engine::Time::deltaTime();
        counter += dt;
        // Takes a share of the gap still left, so the steps shrink. From 0 to 90 over 1 second
        // with frames of 0.25, the angle goes to 22.5 and then 39.375.
        angles += (targetLocalAngles - angles) * (dt / duration);
        t->SetLocalEulerAngles(angles);
        co_await engine::NextFrame();
        if (!t) co_return;
    }
    // Covers whatever gap the shrinking steps leave, and sets the target at once when the duration
    // is zero.
    t->SetLocalEulerAngles(targetLocalAngles);
}

}  // namespace Tovrin::Extensions
