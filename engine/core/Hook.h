#pragma once
// Event hooks (the On... fields content wires) and process-wide notifications (the ...Action
// statics). Invoking walks a snapshot: listeners removed during the call are skipped, listeners
// added during it are first called next time. An empty hook does nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

using HookToken = int64_t;

template <class... Args>
class Hook {
    struct Entry {
        HookToken token;
        std::function<void(Args...)> fn;
        bool alive = true;
    };
    struct State {
        std::vector<std::shared_ptr<Entry>> entries;
        HookToken next = 1;
    };

public:
    using Fn = std::function<void(Args...)>;

    // Removes its listener when reset or destroyed; survives the hook's own destruction.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(std::weak_ptr<State> s, HookToken t) : state_(std::move(s)), token_(t) {}
        Subscription(Subscription&& o) noexcept : state_(std::move(o.state_)), token_(std::exchange(o.token_, 0)) {}
        Subscription& operator=(Subscription&& o) noexcept {
            if (this != &o) {
                Reset();
                state_ = std::move(o.state_);
                token_ = std::exchange(o.token_, 0);
            }
            return *this;
        }
        ~Subscription() { Reset(); }
        void Reset() {
            if (auto s = state_.lock()) Remove(*s, token_);
            state_.reset();
            token_ = 0;
        }
        bool Active() const { return token_ != 0 && !state_.expired(); }

    private:
        std::weak_ptr<State> state_;
        HookToken token_ = 0;
    };

    Hook() : state_(std::make_shared<State>()) {}
    // A copy (a copied component's wiring) gets listeners of its own: removing one from either
    // hook leaves the other as it was.
    Hook(const Hook& o) : state_(CopyOf(*o.state_)) {}
    Hook& operator=(const Hook& o) {
        if (this != &o) state_ = CopyOf(*o.state_);
        return *this;
    }

    HookToken AddListener(Fn fn) {
        auto e = std::make_shared<Entry>();
        e->token = state_->next++;
        e->fn = std::move(fn);
        state_->entries.push_back(e);
        return e->token;
    }
    [[nodiscard]] Subscription Subscribe(Fn fn) { return Subscription(state_, AddListener(std::move(fn))); }
    void RemoveListener(HookToken token) { Remove(*state_, token); }
    void RemoveAllListeners() {
        for (auto& e : state_->entries) e->alive = false;
        state_->entries.clear();
    }
    // Drops every listener and keeps only this one (the "replace the click handler" idiom).
    HookToken SetListener(Fn fn) {
        RemoveAllListeners();
        return AddListener(std::move(fn));
    }
    void Invoke(Args... args) const {
        if (state_->entries.empty()) return;
        auto snapshot = state_->entries;
        for (auto& e : snapshot)
            if (e->alive) e->fn(args...);
    }
    void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }
    int ListenerCount() const { return static_cast<int>(state_->entries.size()); }
    bool Empty() const { return state_->entries.empty(); }

private:
    static std::shared_ptr<State> CopyOf(const State& s) {
        auto copy = std::make_shared<State>();
        copy->next = s.next;
        copy->entries.reserve(s.entries.size());
        for (const auto& e : s.entries) copy->entries.push_back(std::make_shared<Entry>(*e));
        return copy;
    }
    static void Remove(State& s, HookToken token) {
        for (auto it = s.entries.begin(); it != s.entries.end(); ++it) {
            if ((*it)->token == token) {
                (*it)->alive = false;
                s.entries.erase(it);
                return;
            }
        }
    }
    std::shared_ptr<State> state_;
};

}  // namespace engine
