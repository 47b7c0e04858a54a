#pragma once
// Event hooks (the On... fields content wires) and process-wide notifications (the ...Action
// statics). Invoking walks the listeners as they were when it began: listeners removed during the
// call are skipped, listeners added during it are first called next time. An empty hook does
// nothing, and invoking allocates nothing.
#include <cstdint>
#include <cstddef>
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
    // While an invocation runs, the entries it walks never move: listeners added meanwhile wait in
    // `added` and removed ones are only marked; both settle when the outermost invocation ends.
    struct State {
        std::vector<Entry> entries;
        std::vector<Entry> added;
        HookToken next = 1;
        int live = 0;
        int invoking = 0;
        bool holes = false;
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
        State& s = *state_;
        const HookToken token = s.next++;
        (s.invoking > 0 ? s.added : s.entries).push_back(Entry{token, std::move(fn), true});
        ++s.live;
        return token;
    }
    [[nodiscard]] Subscription Subscribe(Fn fn) { return Subscription(state_, AddListener(std::move(fn))); }
    void RemoveListener(HookToken token) { Remove(*state_, token); }
    void RemoveAllListeners() {
        State& s = *state_;
        if (s.invoking > 0) {
            for (Entry& e : s.entries) e.alive = false;
            s.holes = !s.entries.empty();
        } else {
            s.entries.clear();
        }
        s.added.clear();
        s.live = 0;
    }
    // Drops every listener and keeps only this one (the "replace the click handler" idiom).
    HookToken SetListener(Fn fn) {
        RemoveAllListeners();
        return AddListener(std::move(fn));
    }
    void Invoke(Args... args) const {
        if (state_->entries.empty()) return;
        // Held for the call: a listener may destroy or reassign the hook that is calling it.
        std::shared_ptr<State> keep = state_;
        State& s = *keep;
        const size_t n = s.entries.size();
        ++s.invoking;
        struct Leave {
            State& s;
            ~Leave() {
                if (--s.invoking == 0) Settle(s);
            }
        } leave{s};
        for (size_t i = 0; i < n; ++i)
            if (s.entries[i].alive) s.entries[i].fn(args...);
    }
    void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }
    int ListenerCount() const { return state_->live; }
    bool Empty() const { return state_->live == 0; }

private:
    static std::shared_ptr<State> CopyOf(const State& s) {
        auto copy = std::make_shared<State>();
        copy->next = s.next;
        copy->entries.reserve(static_cast<size_t>(s.live));
        for (const auto& e : s.entries)
            if (e.alive) copy->entries.push_back(e);
        for (const auto& e : s.added) copy->entries.push_back(e);
        copy->live = static_cast<int>(copy->entries.size());
        return copy;
    }
    static void Settle(State& s) {
        if (s.holes) {
            std::erase_if(s.entries, [](const Entry& e) { return !e.alive; });
            s.holes = false;
        }
        if (!s.added.empty()) {
            for (Entry& e : s.added) s.entries.push_back(std::move(e));
            s.added.clear();
        }
    }
    static void Remove(State& s, HookToken token) {
        for (auto it = s.added.begin(); it != s.added.end(); ++it)
            if (it->token == token) {
                s.added.erase(it);
                --s.live;
                return;
            }
        for (auto it = s.entries.begin(); it != s.entries.end(); ++it) {
            if (it->token != token || !it->alive) continue;
            --s.live;
            if (s.invoking > 0) {
                it->alive = false;
                s.holes = true;
            } else {
                s.entries.erase(it);
            }
            return;
        }
    }
    std::shared_ptr<State> state_;
};

}  // namespace engine
