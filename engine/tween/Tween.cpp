/*
 * Runs tweens from registration to kill. A builder wraps its getter, setter or callback in a
 * driver, and Register puts that in a shared TweenCore held by the runner. During the tween phase
 * the runner calls Step on a snapshot of the cores, and Step advances the position, writes through
 * the driver and fires callbacks. Tween handles change the same core directly, even from inside
 * those callbacks, so control calls bump an epoch that Step compares after a callback to learn
 * whether its own plan is still valid. Killed cores are skipped at once and removed after the
 * phase.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/tween/TweenRunner.h"

namespace engine::tween {
namespace detail {

// Finds out lazily that the target was destroyed and makes it permanent by marking the core
// killed. Code that is about to touch the driver calls this first, and again after callbacks,
// since a callback may destroy the target.
bool TweenCore::Alive() {
    if (killed) return false;
    if (TargetGone()) {
        killed = true;
        return false;
    }
    return true;
}

// Reads the start value a single time; later calls keep it, which is why Restart and Rewind return
// to the original start. From calls set the flag themselves so their start is not overwritten
// here.
void TweenCore::EnsureCaptured() {
    if (captured) return;
    captured = true;
    driver->Capture();
}

void TweenCore::ApplyFraction(float t) {
    EnsureCaptured();
    driver->Apply(EaseValue(ease, t));
}

void TweenCore::Step(float dt) {
    if (!Alive() || !playing) return;
    // Remembered so that each callback below can be followed by a check: a changed epoch means the
    // callback issued a control call, and carrying on would overwrite the state it set.
    const unsigned e = epoch;
    if (!backwards) {
        bool justStarted = false;
        if (!started) {
            if (delayLeft > 0) {
                delayLeft -= dt;
                if (delayLeft > 0) return;
                // With a 0.1 s delay and 0.06 s frames, delayLeft goes 0.1, 0.04, -0.02, so the
                // second frame starts the tween with 0.02 s already played.
                dt = -delayLeft;  // the rest of this frame already counts
                delayLeft = 0;
            }
            started = true;
            justStarted = true;
            // Captured before onStart runs, so a callback that changes the animated property does
            // not alter the start value.
            EnsureCaptured();
            if (onStart) {
                onStart();
                if (epoch != e || !Alive()) return;
            }
        }
        const float before = position;
        position = std::min(duration, position + dt);
        // A frame that moves nothing (time scale 0 on game time) writes and reports nothing.
        if (justStarted || position != before || duration <= 0) {
            rewound = false;
            // A zero duration would divide by zero, so such a tween goes straight to its end value
            // on its first step.
            ApplyFraction(duration > 0 ? position / duration : 1.0f);
            if (onUpdate) {
                onUpdate();
                if (epoch != e || !Alive()) return;
            }
        }
        if (position >= duration) {
            // State is settled before the callback, so onComplete sees a finished tween. If it
            // calls Restart, the epoch check returns before the auto-kill below and the tween
            // lives on.
            playing = false;
            completed = true;
            if (onComplete) {
                onComplete();
                if (epoch != e || !Alive()) return;
            }
            if (autoKill) killed = true;
        }
        return;
    }
    // A tween already at its start has nothing to write, but it still falls through to the end
    // check below so that onRewind fires. The delay plays no part in a backwards play.
    const bool moved = position > 0;
    position = std::max(0.0f, position - dt);
    if (moved) {
        ApplyFraction(duration > 0 ? position / duration : 0.0f);
        if (onUpdate) {
            onUpdate();
            if (epoch != e || !Alive()) return;
        }
    }
    if (position <= 0) {
        playing = false;
        rewound = true;
        if (onRewind) {
            onRewind();
            if (epoch != e || !Alive()) return;
        }
        if (autoKill) killed = true;
    }
}

// The runner shares ownership, so the tween runs on even if the returned handle is dropped. A
// negative duration becomes 0. The core starts out playing and takes its first step when a tween
// phase next begins.
std::shared_ptr<TweenCore> Register(std::unique_ptr<Driver> driver, float duration) {
    auto core = std::make_shared<TweenCore>();
    core->driver = std::move(driver);
    core->duration = std::max(0.0f, duration);
    Engine::Current().GetOrAddSystem<TweenRunner>().Add(core);
    return core;
}

namespace {
// Does not clamp t, so overshooting eases can pass either end.
template <class T>
T LerpValue(const T& a, const T& b, float t) {
    return a + (b - a) * t;
}
template <>
Color LerpValue(const Color& a, const Color& b, float t) {
    return Color::LerpUnclamped(a, b, t);
}

template <class T>
class ValueDriver final : public Driver {
public:
    ValueDriver(std::function<T()> get, std::function<void(T)> set, T end)
        : get_(std::move(get)), set_(std::move(set)), end_(end) {}
    void Capture() override { start_ = get_(); }
    void Apply(float eased) override { set_(LerpValue(start_, end_, eased)); }
    bool SetFrom(const FromValue& v) override {
        // The variant must hold exactly T: a float given to a Vector3 tween is refused rather than
        // spread over the axes.
        const T* s = std::get_if<T>(&v);
        if (!s) return false;
        // Reads the end through the getter before the core applies the new start through the
        // setter.
        end_ = get_();
        start_ = *s;
        return true;
    }
    bool SetFromEnd() override {
        start_ = end_;
        end_ = get_();
        return true;
    }

private:
    std::function<T()> get_;
    std::function<void(T)> set_;
    T start_{};
    T end_{};
};

// Both ends are fixed when built, so there is nothing to capture, and From calls are refused
// because there is no current value to read.
class FloatDriver final : public Driver {
public:
    FloatDriver(float from, float to, std::function<void(float)> fn) : from_(from), to_(to), fn_(std::move(fn)) {}
    void Apply(float eased) override { fn_(from_ + (to_ - from_) * eased); }

private:
    float from_, to_;
    std::function<void(float)> fn_;
};

template <class T>
Tween MakeTo(std::function<T()> getter, std::function<void(T)> setter, T end, float duration) {
    // Calling an empty std::function throws, so a missing one gives a killed tween with a
    // do-nothing driver instead; awaiting it resumes.
    if (!getter || !setter) {
        Log::Warning("Tween: To() needs both a getter and a setter; nothing will move");
        auto core = Register(std::make_unique<FloatDriver>(0.0f, 0.0f, [](float) {}), duration);
        core->killed = true;
        return Tween(core);
    }
    return Tween(Register(std::make_unique<ValueDriver<T>>(std::move(getter), std::move(setter), end), duration));
}
}  // namespace
}  // namespace detail

// ---------------- handle: settings ----------------
Tween& Tween::SetEase(Ease ease) {
    if (core_) core_->ease = ease;
    return *this;
}
Tween& Tween::SetDelay(float seconds) {
    if (core_) {
        core_->delay = std::max(0.0f, seconds);
        // Before the start this sets the full new delay, dropping any wait already served. On a
        // started tween the new delay takes effect at the next Restart or Rewind.
        if (!core_->started) core_->delayLeft = core_->delay;
    }
    return *this;
}
Tween& Tween::SetUpdate(bool unscaled) {
    if (core_) core_->unscaled = unscaled;
    return *this;
}
Tween& Tween::SetAutoKill(bool autoKill) {
    if (core_) core_->autoKill = autoKill;
    return *this;
}
Tween& Tween::SetTarget(const void* id) {
    if (core_) {
        core_->target = id;
        // The liveness link is left alone, so a transform tween given another identity here still
        // dies with its transform.
        core_->targetObject = nullptr;
    }
    return *this;
}
Tween& Tween::SetTarget(Object* obj) {
    if (!core_) return *this;
    core_->target = obj;
    core_->targetObject = nullptr;
    // For a component the scene object is stored too, so KillTweensOf matches on either pointer.
    if (auto* c = dynamic_cast<Component*>(obj)) core_->targetObject = c->gameObject();
    core_->link = Ref<Object>(obj);
    // Keeps a null object apart from a destroyed one: without this flag the empty link of an
    // unbound tween would read as a lost target.
    core_->linked = obj != nullptr;
    return *this;
}
Tween& Tween::FromValue(const detail::FromValue& start) {
    if (!core_ || !core_->Alive()) return *this;
    if (!core_->driver->SetFrom(start)) {
        Log::Warning("Tween: From() value does not match the animated property; the tween runs as a \"to\" tween");
        return *this;
    }
    // Marks the start as known, so the first step does not capture over it, then writes it at once
    // even if the tween is delayed or paused.
    core_->captured = true;
    core_->ApplyFraction(0.0f);
    return *this;
}
Tween& Tween::From() {
    if (!core_ || !core_->Alive()) return *this;
    if (!core_->driver->SetFromEnd()) {
        Log::Warning("Tween: this kind of tween cannot run as a \"from\" tween");
        return *this;
    }
    core_->captured = true;
    core_->ApplyFraction(0.0f);
    return *this;
}
Tween& Tween::OnStart(std::function<void()> fn) {
    if (core_) core_->onStart = std::move(fn);
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> fn) {
    if (core_) core_->onUpdate = std::move(fn);
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
    if (core_) core_->onComplete = std::move(fn);
    return *this;
}
Tween& Tween::OnRewind(std::function<void()> fn) {
    if (core_) core_->onRewind = std::move(fn);
    return *this;
}

// ---------------- handle: control ----------------
void Tween::Play() {
    if (!core_ || !core_->Alive()) return;
    auto& c = *core_;
    // A tween resting at the end it was heading for stays there; leaving it takes Restart or a
    // change of direction.
    if (!c.backwards && c.completed) return;
    if (c.backwards && c.rewound) return;
    ++c.epoch;
    c.playing = true;
}

void Tween::Pause() {
    if (!core_ || !core_->Alive()) return;
    ++core_->epoch;
    core_->playing = false;
}

void Tween::Restart() {
    if (!core_ || !core_->Alive()) return;
    auto& c = *core_;
    ++c.epoch;
    c.backwards = false;
    c.completed = false;
    c.rewound = false;
    c.started = false;
    c.position = 0;
    c.delayLeft = c.delay;
    // If nothing was captured the tween has written nothing yet, so there is no value to restore.
    // The write can run user code through a setter, hence the Alive check after it.
    if (c.captured) c.ApplyFraction(0.0f);
    if (!c.Alive()) return;
    c.playing = true;
}

void Tween::PlayBackwards() {
    if (!core_ || !core_->Alive()) return;
    auto& c = *core_;
    ++c.epoch;
    c.EnsureCaptured();
    c.backwards = true;
    c.completed = false;
    // Stays idle if a rewind was already reported at the start. A tween at its start that has not
    // been rewound plays one more step, which fires onRewind.
    c.playing = !(c.rewound && c.position <= 0);
}

void Tween::PlayForward() {
    if (!core_ || !core_->Alive()) return;
    auto& c = *core_;
    ++c.epoch;
    c.backwards = false;
    c.rewound = false;
    c.playing = !c.completed;
}

void Tween::Rewind() {
    if (!core_ || !core_->Alive()) return;
    auto& c = *core_;
    ++c.epoch;
    // The completed test covers zero-duration tweens, whose position is 0 even at their end.
    const bool away = c.position > 0 || c.completed;
    c.position = 0;
    if (c.captured) c.ApplyFraction(0.0f);
    c.playing = false;
    c.backwards = false;
    c.completed = false;
    c.started = false;
    c.delayLeft = c.delay;
    c.rewound = true;
    // Runs last, after the state is fully reset, so a callback that calls Play or Restart has the
    // final word.
    if (away && c.onRewind && c.Alive()) c.onRewind();
}

void Tween::Complete() {
    if (!core_ || !core_->Alive() || core_->completed) return;
    auto& c = *core_;
    ++c.epoch;
    const unsigned e = c.epoch;
    c.EnsureCaptured();
    // Skips any remaining delay but still fires onStart, so that it comes before onComplete.
    if (!c.started) {
        c.started = true;
        c.delayLeft = 0;
        if (c.onStart) {
            c.onStart();
            if (c.epoch != e || !c.Alive()) return;
        }
    }
    c.position = c.duration;
    c.backwards = false;
    c.rewound = false;
    c.ApplyFraction(1.0f);
    c.playing = false;
    c.completed = true;
    if (c.onComplete) {
        c.onComplete();
        if (c.epoch != e || !c.Alive()) return;
    }
    if (c.autoKill) c.killed = true;
}

void Tween::Kill(bool complete) {
    if (!core_ || !core_->Alive()) return;
    // Complete may already have killed the core through auto-kill. The lines below kill it
    // regardless, even if onComplete restarted it.
    if (complete) Complete();
    ++core_->epoch;
    core_->killed = true;
    core_->playing = false;
}

// ---------------- handle: state ----------------
bool Tween::IsActive() const {
    // Tests the same conditions as Alive without marking the core, so it can be const.
    return core_ && !core_->killed && !core_->TargetGone();
}
bool Tween::IsPlaying() const {
    return IsActive() && core_->playing;
}
bool Tween::IsComplete() const {
    return core_ && core_->completed;
}
bool Tween::IsBackwards() const {
    return core_ && core_->backwards;
}
float Tween::Elapsed() const {
    return core_ ? core_->position : 0.0f;
}
float Tween::Duration() const {
    return core_ ? core_->duration : 0.0f;
}
float Tween::Delay() const {
    return core_ ? core_->delay : 0.0f;
}
Ease Tween::GetEase() const {
    return core_ ? core_->ease : kDefaultEase;
}

engine::detail::ConditionWait Tween::WaitForCompletion() const {
    // A weak pointer keeps the wait from holding the core in memory. An expired or empty one
    // counts as finished, so awaiting a default-built handle resumes instead of hanging.
    std::weak_ptr<detail::TweenCore> weak = core_;
    return engine::Until([weak] {
        auto c = weak.lock();
        return !c || c->killed || c->completed || c->TargetGone();
    });
}

// ---------------- generic builders ----------------
Tween To(std::function<float()> g, std::function<void(float)> s, float end, float duration) {
    return detail::MakeTo<float>(std::move(g), std::move(s), end, duration);
}
Tween To(std::function<Vector2()> g, std::function<void(Vector2)> s, Vector2 end, float duration) {
    return detail::MakeTo<Vector2>(std::move(g), std::move(s), end, duration);
}
Tween To(std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 end, float duration) {
    return detail::MakeTo<Vector3>(std::move(g), std::move(s), end, duration);
}
Tween To(std::function<Color()> g, std::function<void(Color)> s, Color end, float duration) {
    return detail::MakeTo<Color>(std::move(g), std::move(s), end, duration);
}
Tween Float(float from, float to, float duration, std::function<void(float)> onValue) {
    // A no-op stands in for an empty callback, which would throw when the driver called it; the
    // tween still runs and can serve as a timer.
    if (!onValue) onValue = [](float) {};
    return Tween(detail::Register(std::make_unique<detail::FloatDriver>(from, to, std::move(onValue)), duration));
}

// ---------------- runner ----------------
void TweenRunner::RunPhase(SystemPhase phase) {
    if (phase != SystemPhase::Tweens || tweens_.empty()) return;
    const TimeState& t = Engine::Current().time();
    const float scaled = t.deltaTime;
    const float unscaled = t.unscaledDeltaTime;
    // Callbacks may register new tweens, which would invalidate iteration over tweens_. The copies
    // also keep cores alive during the loop, and a core killed midway returns at once from Step.
    snapshot_.assign(tweens_.begin(), tweens_.end());
    for (auto& c : snapshot_) c->Step(c->unscaled ? unscaled : scaled);
    snapshot_.clear();
    Compact();
}

void TweenRunner::Compact() {
    std::erase_if(tweens_, [](const std::shared_ptr<detail::TweenCore>& c) { return c->killed || c->TargetGone(); });
}

namespace {
bool Matches(const detail::TweenCore& c, const void* target) {
    // A null target matches nothing; otherwise it would match the tweens that have no target.
    return target && (c.target == target || c.targetObject == target);
}
TweenRunner* Runner() {
    auto* e = Engine::CurrentOrNull();
    // Looks the runner up without creating it, so the free functions below report zero or false
    // when there is no engine or no runner.
    return e ? e->GetSystem<TweenRunner>() : nullptr;
}
}  // namespace

int TweenRunner::KillOf(const void* target, bool complete) {
    // Matches are collected before any is killed, because Kill with complete runs callbacks that
    // may add tweens to tweens_. The result counts the matches live at the time of the call.
    std::vector<std::shared_ptr<detail::TweenCore>> hits;
    for (auto& c : tweens_)
        if (!c->killed && !c->TargetGone() && Matches(*c, target)) hits.push_back(c);
    for (auto& c : hits) Tween(c).Kill(complete);
    return static_cast<int>(hits.size());
}

bool TweenRunner::IsTweening(const void* target, bool playingOnly) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [&](const std::shared_ptr<detail::TweenCore>& c) {
        return !c->killed && !c->TargetGone() && Matches(*c, target) && (!playingOnly || c->playing);
    });
}

int TweenRunner::KillEverything(bool complete) {
    // Works on a copy for the same reason, so tweens made by completion callbacks survive.
    // Liveness is tested again per tween, so one that an earlier callback killed is not counted.
    auto all = tweens_;
    int n = 0;
    for (auto& c : all)
        if (!c->killed && !c->TargetGone()) {
            Tween(c).Kill(complete);
            ++n;
        }
    return n;
}

int TweenRunner::LiveCount() const {
    // Killed cores stay in the list until the next Compact, so they are filtered out here.
    return static_cast<int>(
        std::count_if(tweens_.begin(), tweens_.end(),
                      [](const std::shared_ptr<detail::TweenCore>& c) { return !c->killed && !c->TargetGone(); }));
}

int KillTweensOf(const void* target, bool complete) {
    auto* r = Runner();
    return r ? r->KillOf(target, complete) : 0;
}
bool IsTweening(const void* target, bool playingOnly) {
    auto* r = Runner();
    return r && r->IsTweening(target, playingOnly);
}
int KillAll(bool complete) {
    auto* r = Runner();
    return r ? r->KillEverything(complete) : 0;
}
int ActiveTweenCount() {
    auto* r = Runner();
    return r ? r->LiveCount() : 0;
}

}  // namespace engine::tween
