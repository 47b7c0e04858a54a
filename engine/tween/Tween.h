#pragma once
// Tweens: a value driven from a start to an end over a duration by the tween update, which runs
// once per frame after the timed routines (engine/core/Engine.h, step 6).
//
//   Tween t = tween::Move(door, open, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f).OnStart(playClip);
//   co_await tween::Scale(button, 1.1f, 0.1f);     // inside a routine: resumes once it completed or died
//
// Ownership: the tween runner owns every tween until it is killed. A `Tween` is a shared handle:
// dropping it does not stop the tween, and a kept handle stays safe to call after completion or
// kill (calls on a killed tween do nothing). A tween bound to an engine object (every transform
// and UI shorthand binds its target; SetTarget(Object*) binds a generic one) is killed silently,
// without callbacks, once that object is destroyed.
//
// Clock: game time by default (stands still at time scale 0); SetUpdate(true) runs it on real
// (unscaled) frame time. Default ease: out-quad.
//
// Start values: a "to" tween reads its start value when it first begins to play (after its delay);
// a "from" tween (From(start) / From()) applies its start value at once, when built, even if it is
// then paused, and runs to the value the property had when From was called. Restart and Rewind go
// back to those same captured start values.
//
// Callbacks run inside the tween update (or inside the control call that causes them), on the main
// thread, over a snapshot of the tweens: a tween made in a callback first moves next frame.
//   OnStart    when the tween begins to play forward after its delay; again after every Restart
//              and after a Rewind followed by Play. Complete() on a tween that never started
//              fires it first, so starts and completions always pair up.
//   OnUpdate   when the tween starts and after every update that moved the value (forward or
//              backward); a frame that moves nothing (game time at time scale 0) reports nothing.
//   OnComplete when a forward play reaches the end, or on Complete(). Not on a backwards play.
//   OnRewind   once when a backwards play reaches the start (if PlayBackwards is called while the
//              tween already sits at its start, at the next update), and on Rewind() when the tween
//              was away from its start. Restart does not fire it.
// A tween with auto-kill (the default) is killed when a play reaches either end; SetAutoKill(false)
// keeps it for replaying ("created paused, kept alive": SetAutoKill(false).Pause()).
#include <functional>
#include <memory>
#include <variant>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/math/Color.h"
#include "engine/math/Vector.h"
#include "engine/tween/Ease.h"

namespace engine::tween {

namespace detail {
using FromValue = std::variant<float, Vector2, Vector3, Color>;

// What a tween animates: reads its start, writes the value for an eased factor.
class Driver {
public:
    virtual ~Driver() = default;
    virtual void Capture() {}
    // eased: 0 = start value, 1 = end value; may leave [0, 1] for overshooting eases.
    virtual void Apply(float eased) = 0;
    // "From" support: start = given value, end = the current value. False when the kind differs.
    virtual bool SetFrom(const FromValue& /*start*/) { return false; }
    // From() without a value: the end given to the builder becomes the start.
    virtual bool SetFromEnd() { return false; }
};

struct TweenCore {
    std::unique_ptr<Driver> driver;
    const void* target = nullptr;        // identity for KillTweensOf / IsTweening
    const void* targetObject = nullptr;  // the scene object of a component target
    Ref<Object> link;                    // liveness: killed once this reads empty
    bool linked = false;

    float duration = 0;
    float delay = 0;
    float delayLeft = 0;
    float position = 0;  // seconds into the tween, 0..duration
    Ease ease = kDefaultEase;
    bool unscaled = false;
    bool autoKill = true;
    bool playing = true;
    bool backwards = false;
    bool started = false;    // OnStart fired for the current run
    bool captured = false;   // start value read
    bool completed = false;  // sits at its end after a forward play
    bool rewound = false;    // sits at its start after a backwards play or Rewind
    bool killed = false;
    unsigned epoch = 0;  // bumped by every control call, so a step notices a callback took over

    std::function<void()> onStart, onUpdate, onComplete, onRewind;

    bool TargetGone() const { return linked && !link; }
    // False (and marks the tween killed) when it is dead or its target is gone.
    bool Alive();
    void EnsureCaptured();
    void ApplyFraction(float t);
    void Step(float dt);
};

std::shared_ptr<TweenCore> Register(std::unique_ptr<Driver> driver, float duration);
}  // namespace detail

class Tween {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<detail::TweenCore> core) : core_(std::move(core)) {}

    // ---- settings (chainable; meant right after building) ----
    Tween& SetEase(Ease ease);
    // Seconds of the tween's own clock before it starts; re-applied by Restart and Rewind.
    Tween& SetDelay(float seconds);
    // true: real (unscaled) frame time, runs at time scale 0; false (default): game time.
    Tween& SetUpdate(bool unscaled);
    Tween& SetAutoKill(bool autoKill);
    // Identity for KillTweensOf/IsTweening only.
    Tween& SetTarget(const void* id);
    // Identity plus liveness: the tween dies with the object (its scene object counts as a target too).
    Tween& SetTarget(Object* obj);
    // Start at `start` (applied now) and run to the value current at this call.
    Tween& From(float start) { return FromValue(start); }
    Tween& From(Vector2 start) { return FromValue(start); }
    Tween& From(Vector3 start) { return FromValue(start); }
    Tween& From(Color start) { return FromValue(start); }
    // Start at the end value given to the builder and run to the current value.
    Tween& From();

    Tween& OnStart(std::function<void()> fn);
    Tween& OnUpdate(std::function<void()> fn);
    Tween& OnComplete(std::function<void()> fn);
    Tween& OnRewind(std::function<void()> fn);

    // ---- control ----
    void Play();  // resumes in the current direction
    void Pause();
    void Restart();        // back to the start value, delay again, play forward
    void PlayBackwards();  // from the current point back to the start
    void PlayForward();    // from the current point to the end
    void Rewind();         // back to the start value and paused; the delay applies again on Play
    void Complete();       // jump to the end value
    void Kill(bool complete = false);

    // ---- state ----
    bool IsValid() const { return core_ != nullptr; }
    bool IsActive() const;  // built and not killed (its target alive)
    bool IsPlaying() const;
    bool IsComplete() const;
    bool IsBackwards() const;
    float Elapsed() const;  // seconds into the tween, delay excluded
    float Duration() const;
    float Delay() const;
    Ease GetEase() const;
    const void* Target() const { return core_ ? core_->target : nullptr; }

    // Awaitable in a timed routine: resumes once the tween completed or was killed.
    engine::detail::ConditionWait WaitForCompletion() const;
    engine::detail::ConditionWait operator co_await() const { return WaitForCompletion(); }

    bool operator==(const Tween& o) const { return core_ == o.core_; }

private:
    Tween& FromValue(const detail::FromValue& start);
    std::shared_ptr<detail::TweenCore> core_;
};

// ---- generic tweens ----
// Drives any property through a getter and a setter. Bind the owner with SetTarget(Object*) so
// the tween cannot outlive what the lambdas reach.
Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
Tween To(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 end, float duration);
Tween To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 end, float duration);
Tween To(std::function<Color()> getter, std::function<void(Color)> setter, Color end, float duration);
// A value with no property behind it: onValue receives each step's value.
Tween Float(float from, float to, float duration, std::function<void(float)> onValue);

// ---- the runner ----
// Kills every live tween whose target (or target's scene object) is `target`; with complete=true
// each jumps to its end first (firing OnComplete). Returns how many were killed.
int KillTweensOf(const void* target, bool complete = false);
// A live (not killed) tween of that target exists; playingOnly: and it is playing.
bool IsTweening(const void* target, bool playingOnly = false);
int KillAll(bool complete = false);
// Live tweens held by the runner (dropped handles included).
int ActiveTweenCount();

}  // namespace engine::tween
