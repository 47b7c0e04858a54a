#pragma once
// Timed routines: C++20 coroutines hosted by a component.
//
//   engine::Routine Door::Open() {
//       co_await engine::Seconds(0.5f);        // game time: stands still while paused
//       co_await Swing();                      // another routine, run to its end
//       co_await engine::Until([&] { return closed; });
//   }
//   handle = StartRoutine(Open());             // first segment runs inside StartRoutine
//
// A routine ends when it returns, when stopped by handle, when its host component is destroyed, or
// when the host's object is deactivated; disabling the component alone does not stop it.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

class Component;

namespace detail {
enum class WaitKind : uint8_t { None, NextFrame, GameSeconds, RealSeconds, EndOfFrame, FixedStep, Condition };

struct RoutineState {
    std::coroutine_handle<> root;
    std::coroutine_handle<> leaf;
    WaitKind wait = WaitKind::None;
    double until = 0;
    int64_t frame = 0;      // frame in which the wait began
    uint64_t sequence = 0;  // phase sequence in which the wait began
    std::function<bool()> condition;
    bool conditionValue = true;  // Until waits for true, While waits for false
    Component* host = nullptr;
    bool running = false;
    bool done = false;
    bool stopped = false;
    int64_t id = 0;
};

void SuspendOn(RoutineState* state, std::coroutine_handle<> h, WaitKind kind, double value,
               std::function<bool()> cond = {}, bool condValue = true);
}  // namespace detail

class [[nodiscard]] Routine {
public:
    struct promise_type {
        detail::RoutineState* state = nullptr;
        std::coroutine_handle<> continuation;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto& p = h.promise();
                if (p.continuation) return p.continuation;
                if (p.state) p.state->done = true;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle Release() {
        auto h = h_;
        h_ = {};
        return h;
    }
    bool Valid() const { return static_cast<bool>(h_); }

    // Awaiting a routine runs it to its end inside the awaiting one.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
            child.promise().state = parent.promise().state;
            child.promise().continuation = parent;
            return child;
        }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() & noexcept { return {h_}; }
    Awaiter operator co_await() && noexcept { return {h_}; }

private:
    Handle h_;
};

// Handle to a started routine; harmless to stop twice or when empty.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
    bool IsRunning() const {
        auto s = state_.lock();
        return s && !s->done && !s->stopped;
    }
    explicit operator bool() const { return IsRunning(); }
    std::shared_ptr<detail::RoutineState> State() const { return state_.lock(); }

    // Waiting on a handle resumes once that routine has ended.
    bool await_ready() const noexcept { return !IsRunning(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        auto s = state_;
        detail::SuspendOn(h.promise().state, h, detail::WaitKind::Condition, 0,
                          [s] {
                              auto st = s.lock();
                              return !st || st->done || st->stopped;
                          });
    }
    void await_resume() const noexcept {}

private:
    std::weak_ptr<detail::RoutineState> state_;
};

namespace detail {
template <WaitKind K>
struct SimpleWait {
    double value = 0;
    constexpr SimpleWait(double v = 0) : value(v) {}
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) const {
        SuspendOn(h.promise().state, h, K, value);
    }
    void await_resume() const noexcept {}
};
struct ConditionWait {
    std::function<bool()> condition;
    bool wanted = true;
    bool await_ready() const { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) const {
        SuspendOn(h.promise().state, h, WaitKind::Condition, 0, condition, wanted);
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes in the next frame, after the per-frame callbacks.
inline detail::SimpleWait<detail::WaitKind::NextFrame> NextFrame() { return {}; }
// N seconds of game time (scaled; frozen at time scale 0). Wait objects may be kept and reused.
using Seconds = detail::SimpleWait<detail::WaitKind::GameSeconds>;
// N seconds of real time, unaffected by the time scale.
using RealSeconds = detail::SimpleWait<detail::WaitKind::RealSeconds>;
// After rendering, at the end of the current frame.
inline detail::SimpleWait<detail::WaitKind::EndOfFrame> EndOfFrame() { return {}; }
// After the next physics step.
inline detail::SimpleWait<detail::WaitKind::FixedStep> NextFixedStep() { return {}; }
// Checked once per frame (from the next frame on).
inline detail::ConditionWait Until(std::function<bool()> cond) { return {std::move(cond), true}; }
inline detail::ConditionWait While(std::function<bool()> cond) { return {std::move(cond), false}; }

// A routine with no host component: lives until it ends or is stopped.
RoutineHandle StartGlobalRoutine(Routine r);
void StopRoutine(const RoutineHandle& h);

}  // namespace engine
