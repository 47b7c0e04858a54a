#pragma once
// The typed publish/subscribe bus: one bus per event type with a static set of bindings that a
// component registers when enabled and deregisters when disabled. Main thread only, no locks.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/TypeName.h"

namespace Tovrin::Events {

// Marker every event record derives from.
struct IEvent {};

template <class T>
class EventBus;

// What a bus shares with the multicasts of the bindings it holds: while it raises, their lists
// stay put (the bus calls straight into them), and any change tells it to re-read them.
struct DispatchWatch {
    int raising = 0;
    bool stale = true;          // the bus's flat list no longer matches the bindings' handlers
    bool pendingSettle = false;  // some multicast deferred a change until the raise ends
};

// A multicast handler: handlers are called in the order added; Remove drops the last occurrence of
// an equal handler. Handlers made from an object and a member function compare equal when both
// match, so a component can remove exactly what it added; a lambda is equal only to itself.
template <class... Args>
class Multicast {
public:
    struct Handler {
        std::function<void(Args...)> fn;
        const void* object = nullptr;
        uintptr_t key = 0;
        // Set on a removal during a call: the handler may be the one running, so its callable
        // stays alive until the call ends.
        bool removed = false;
        bool Live() const { return fn && !removed; }
        bool operator==(const Handler& o) const { return object == o.object && key == o.key; }
    };

    static Handler Make(std::function<void(Args...)> fn) {
        static uintptr_t next = 1;
        return Handler{std::move(fn), nullptr, next++};
    }
    template <class C>
    static Handler Make(C* object, void (C::*method)(Args...)) {
        Handler h;
        h.fn = [object, method](Args... a) { (object->*method)(a...); };
        h.object = object;
        h.key = MethodKey(method);
        return h;
    }

    Multicast() = default;
    // A copy takes the handlers, never the state of a call running on the original.
    Multicast(const Multicast& o) : handlers_(o.LiveHandlers()) {}
    Multicast& operator=(const Multicast& o) {
        if (this != &o) Replace(o.LiveHandlers());
        return *this;
    }
    Multicast(Multicast&& o) noexcept : handlers_(o.Busy() ? o.LiveHandlers() : o.TakeHandlers()) {}
    Multicast& operator=(Multicast&& o) noexcept {
        if (this != &o) Replace(o.Busy() ? o.LiveHandlers() : o.TakeHandlers());
        return *this;
    }
    ~Multicast() {
        if (dying_) *dying_ = true;
        if (watch_) watch_->stale = true;
    }

    // While a call runs, additions wait in a side list (the running handlers never move) and
    // removals only mark their entry; both are settled when the outermost call ends.
    void Add(Handler h) {
        if (Busy()) {
            added_.push_back(std::move(h));
            Deferred();
        } else {
            handlers_.push_back(std::move(h));
            Changed();
        }
    }
    void Remove(const Handler& h) {
        for (auto it = added_.rbegin(); it != added_.rend(); ++it)
            if (*it == h) {
                added_.erase(std::next(it).base());
                return;
            }
        for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
            if (!it->Live() || !(*it == h)) continue;
            if (Busy()) {
                it->removed = true;
                removedDuringCall_ = true;
                Deferred();
            } else {
                handlers_.erase(std::next(it).base());
                Changed();
            }
            return;
        }
    }
    void operator()(Args... args) const {
        const size_t n = handlers_.size();
        if (n == 0) return;
        CallGuard guard(*this);
        // The running list neither grows nor moves during the call (see Add), so its storage holds.
        const Handler* hs = handlers_.data();
        for (size_t i = 0; i < n; ++i) {
            if (!hs[i].Live()) continue;
            hs[i].fn(args...);
            if (guard.destroyed) return;  // a handler destroyed this multicast: nothing is touched
        }
    }
    // The bus's call: `alive` tells after each handler whether the binding that owns this multicast
    // still stands (the bus knows without help from the multicast, so no guard is set up per call).
    // The event is passed on by reference: each handler's own copy is the one its signature makes.
    template <class Alive, class... A>
    [[gnu::always_inline]] inline void CallWhile(const Alive& alive, const A&... args) const {
        const Handler* h = handlers_.data();
        const size_t n = handlers_.size();
        if (n == 0) return;
        ++calling_;
        try {
            if (n == 1) {
                // Nearly every binding holds a single handler: no loop to set up.
                if (h->Live()) {
                    h->fn(args...);
                    if (!alive()) return;  // destroyed with its binding: nothing is touched
                }
            } else {
                // Bounds by pointer: the running list neither grows nor moves during the call.
                for (const Handler* const end = h + n; h != end; ++h) {
                    if (!h->Live()) continue;
                    h->fn(args...);
                    if (!alive()) return;
                }
            }
        } catch (...) {
            if (alive()) EndCall();
            throw;
        }
        EndCall();
    }
    bool Empty() const { return Count() == 0; }
    int Count() const {
        int live = static_cast<int>(added_.size());
        for (const Handler& h : handlers_)
            if (h.Live()) ++live;
        return live;
    }

private:
    // Marks a call in progress; a handler may destroy the multicast, which the flag tells.
    struct CallGuard {
        const Multicast* self;
        bool* outer;
        bool destroyed = false;
        explicit CallGuard(const Multicast& m) : self(&m), outer(m.dying_) {
            m.dying_ = &destroyed;
            ++m.calling_;
        }
        CallGuard(const CallGuard&) = delete;
        CallGuard& operator=(const CallGuard&) = delete;
        // Inlined into the call: it runs once per binding of every raise.
        [[gnu::always_inline]] inline ~CallGuard() {
            if (destroyed) {
                if (outer) *outer = true;  // an enclosing call of the same multicast must stop too
                return;
            }
            self->dying_ = outer;
            self->EndCall();
        }
    };
    template <class M>
    static uintptr_t MethodKey(M method) {
        // Member function pointers are not comparable across types; their bytes are stable for one
        // method, which is all equality needs here.
        uintptr_t k = 1469598103934665603ULL;
        const auto* bytes = reinterpret_cast<const unsigned char*>(&method);
        for (size_t i = 0; i < sizeof(M); ++i) k = (k ^ bytes[i]) * 1099511628211ULL;
        return k;
    }
    std::vector<Handler> LiveHandlers() const {
        std::vector<Handler> out;
        out.reserve(handlers_.size() + added_.size());
        for (const Handler& h : handlers_)
            if (h.Live()) out.push_back(h);
        out.insert(out.end(), added_.begin(), added_.end());
        return out;
    }
    std::vector<Handler> TakeHandlers() {
        std::vector<Handler> out = std::move(handlers_);
        handlers_.clear();
        out.insert(out.end(), std::make_move_iterator(added_.begin()), std::make_move_iterator(added_.end()));
        added_.clear();
        Changed();
        return out;
    }
    void Replace(std::vector<Handler> hs) {
        if (Busy()) {
            // Replaced in the middle of a call: the running list stays put until the call ends.
            for (Handler& h : handlers_) h.removed = true;
            removedDuringCall_ = true;
            added_ = std::move(hs);
            Deferred();
        } else {
            handlers_ = std::move(hs);
            added_.clear();
            Changed();
        }
    }
    [[gnu::always_inline]] inline void EndCall() const {
        if (--calling_ == 0 && !BusRaising() && (removedDuringCall_ || !added_.empty()))
            const_cast<Multicast*>(this)->Settle();
    }
    bool BusRaising() const { return watch_ && watch_->raising > 0; }
    bool Busy() const { return calling_ > 0 || BusRaising(); }
    void Changed() {
        if (watch_) watch_->stale = true;
    }
    void Deferred() {
        if (watch_) watch_->pendingSettle = true;
    }
    // Called by the bus when its outermost raise ends.
    void SettleAfterRaise() {
        if (calling_ == 0 && (removedDuringCall_ || !added_.empty())) Settle();
    }
    [[gnu::noinline]] void Settle() {
        if (removedDuringCall_) {
            std::erase_if(handlers_, [](const Handler& h) { return !h.Live(); });
            removedDuringCall_ = false;
        }
        if (!added_.empty()) {
            handlers_.insert(handlers_.end(), std::make_move_iterator(added_.begin()), std::make_move_iterator(added_.end()));
            added_.clear();
        }
        Changed();
    }
    template <class U>
    friend class EventBus;
    std::vector<Handler> handlers_;
    std::vector<Handler> added_;
    DispatchWatch* watch_ = nullptr;  // the bus holding this multicast's binding, if any
    mutable bool* dying_ = nullptr;
    mutable int calling_ = 0;
    bool removedDuringCall_ = false;
};

// OnEvent and OnEventNoArgs name the binding's own two multicasts, which live as long as it: the
// bus asks for them once, when the binding is registered.
template <class T>
class IEventBinding {
public:
    virtual ~IEventBinding() = default;
    virtual Multicast<T>& OnEvent() = 0;
    virtual Multicast<>& OnEventNoArgs() = 0;
};

template <class T>
class EventBinding final : public IEventBinding<T> {
public:
    explicit EventBinding(std::function<void(T)> onEvent) { onEvent_.Add(Multicast<T>::Make(std::move(onEvent))); }
    explicit EventBinding(std::function<void()> onEventNoArgs) {
        onEventNoArgs_.Add(Multicast<>::Make(std::move(onEventNoArgs)));
    }
    template <class C>
    EventBinding(C* object, void (C::*method)(T)) {
        onEvent_.Add(Multicast<T>::Make(object, method));
    }
    template <class C>
    EventBinding(C* object, void (C::*method)()) {
        onEventNoArgs_.Add(Multicast<>::Make(object, method));
    }
    EventBinding(const EventBinding&) = delete;
    EventBinding& operator=(const EventBinding&) = delete;
    // A binding that dies while registered takes itself off its bus, so the bus never calls freed memory.
    ~EventBinding() override { EventBus<T>::Deregister(this); }

    void Add(std::function<void(T)> fn) { onEvent_.Add(Multicast<T>::Make(std::move(fn))); }
    void Add(std::function<void()> fn) { onEventNoArgs_.Add(Multicast<>::Make(std::move(fn))); }
    void Add(const typename Multicast<T>::Handler& h) { onEvent_.Add(h); }
    void Remove(const typename Multicast<T>::Handler& h) { onEvent_.Remove(h); }
    void Add(const typename Multicast<>::Handler& h) { onEventNoArgs_.Add(h); }
    void Remove(const typename Multicast<>::Handler& h) { onEventNoArgs_.Remove(h); }

    Multicast<T>& OnEvent() override { return onEvent_; }
    Multicast<>& OnEventNoArgs() override { return onEventNoArgs_; }
    void SetOnEvent(Multicast<T> m) { onEvent_ = std::move(m); }
    void SetOnEventNoArgs(Multicast<> m) { onEventNoArgs_ = std::move(m); }

private:
    Multicast<T> onEvent_;
    Multicast<> onEventNoArgs_;
};

template <class T>
class EventBus {
    static_assert(std::is_base_of_v<IEvent, T>, "bus events derive from IEvent");

public:
    static void Register(IEventBinding<T>* binding) {
        if (!binding) return;
        auto& s = State();
        for (const Entry& e : s.entries)
            if (e.binding == binding) return;
        Entry e{binding, ++s.nextSerial, &binding->OnEvent(), &binding->OnEventNoArgs()};
        e.onEvent->watch_ = &s;
        e.onEventNoArgs->watch_ = &s;
        s.entries.push_back(e);
        ++s.live;
        s.stale = true;
    }
    static void Deregister(IEventBinding<T>* binding) {
        if (!binding) return;
        auto& s = State();
        for (size_t i = 0; i < s.entries.size(); ++i) {
            Entry& e = s.entries[i];
            if (e.binding != binding) continue;
            --s.live;
            s.stale = true;
            // The binding may be on its way out: its multicasts no longer report to this bus.
            e.onEvent->watch_ = nullptr;
            e.onEventNoArgs->watch_ = nullptr;
            if (s.raising > 0) {
                // A raise is walking the lists by position: leave holes, close them when it ends.
                // Its handlers may die with the binding, so no running raise may reach them.
                e.binding = nullptr;
                s.holes = true;
                for (Slot& slot : s.slots)
                    if (slot.serial == e.serial) slot = Slot{};
            } else {
                s.entries.erase(s.entries.begin() + static_cast<std::ptrdiff_t>(i));
            }
            return;
        }
    }
    // Delivers to the bindings registered when the raise began, in registration order. One
    // deregistered by an earlier handler of this raise is skipped; one registered during it is
    // first called by the next raise. Bindings are told apart by their registration serial, never
    // by address, so a binding rebuilt in the storage of a removed one is a newcomer. A handler's
    // exception leaves the raise at once and reaches the raiser.
    static void Raise(const T& event) {
        auto& s = State();
        if (s.entries.empty()) return;
        if (s.stale) {
            if (s.raising > 0) return RaiseByBinding(s, event);  // the flat list is in use above us
            Flatten(s);
        }
        // The flat list holds every live handler in call order. While any raise runs, nothing is
        // added to or erased from the handler lists it points into (changes wait, removals mark),
        // and the list itself is only rebuilt between raises.
        ++s.raising;
        Leave leave{s};
        const Slot* slot = s.slots.data();
        for (const Slot* const end = slot + s.slots.size(); slot != end; ++slot) {
            if (const auto* h = slot->onEvent) {
                if (!h->removed) h->fn(event);
            } else if (const auto* h0 = slot->onEventNoArgs) {
                if (!h0->removed) h0->fn();
            }
        }
    }
    static void Clear() {
        engine::Log::Info("Clearing " + engine::ShortTypeName<T>() + " bindings");
        auto& s = State();
        for (Entry& e : s.entries) {
            if (!e.binding) continue;
            e.onEvent->watch_ = nullptr;
            e.onEventNoArgs->watch_ = nullptr;
        }
        if (s.raising > 0) {
            for (Entry& e : s.entries) e.binding = nullptr;
            for (Slot& slot : s.slots) slot = Slot{};
            s.holes = true;
        } else {
            s.entries.clear();
        }
        s.live = 0;
        s.stale = true;
    }
    static int BindingCount() { return State().live; }

private:
    struct Entry {
        IEventBinding<T>* binding;
        uint64_t serial;  // never reused: a registration's identity
        Multicast<T>* onEvent;
        Multicast<>* onEventNoArgs;
    };
    // One handler to call: exactly one of the two pointers is set, or neither for a binding that
    // left during a raise.
    struct Slot {
        const typename Multicast<T>::Handler* onEvent = nullptr;
        const typename Multicast<>::Handler* onEventNoArgs = nullptr;
        uint64_t serial = 0;
    };
    struct BusState : DispatchWatch {
        std::vector<Entry> entries;
        std::vector<Slot> slots;
        uint64_t nextSerial = 0;
        int live = 0;
        bool holes = false;
    };
    struct Leave {
        BusState& s;
        explicit Leave(BusState& state) : s(state) {}
        Leave(const Leave&) = delete;
        Leave& operator=(const Leave&) = delete;
        ~Leave() {
            if (--s.raising == 0) EndRaise(s);
        }
    };
    static void EndRaise(BusState& s) {
        if (s.holes) {
            std::erase_if(s.entries, [](const Entry& e) { return e.binding == nullptr; });
            s.holes = false;
        }
        if (s.pendingSettle) {
            s.pendingSettle = false;
            for (Entry& e : s.entries) {
                e.onEvent->SettleAfterRaise();
                e.onEventNoArgs->SettleAfterRaise();
            }
            s.stale = true;
        }
    }
    // Rebuilt only when a binding or a handler list changed (no allocation once the list has
    // grown to the bus's size).
    static void Flatten(BusState& s) {
        s.slots.clear();
        for (const Entry& e : s.entries) {
            for (const auto& h : e.onEvent->handlers_)
                if (h.Live()) s.slots.push_back(Slot{&h, nullptr, e.serial});
            for (const auto& h : e.onEventNoArgs->handlers_)
                if (h.Live()) s.slots.push_back(Slot{nullptr, &h, e.serial});
        }
        s.stale = false;
    }
    // A raise nested in another after the bindings changed: walks the bindings themselves.
    static void RaiseByBinding(BusState& s, const T& event) {
        const size_t n = s.entries.size();
        const uint64_t lastSerial = s.nextSerial;
        ++s.raising;
        Leave leave{s};
        for (size_t i = 0; i < n; ++i) {
            const Entry e = s.entries[i];  // by value: a handler may register more and move the list
            if (!e.binding || e.serial > lastSerial) continue;
            // A binding taken off the bus or destroyed by a handler is left at once.
            auto alive = [&s, i, serial = e.serial] { return s.entries[i].serial == serial && s.entries[i].binding; };
            e.onEvent->CallWhile(alive, event);
            if (!alive()) continue;
            e.onEventNoArgs->CallWhile(alive);
        }
    }
    static BusState& State() {
        static BusState state;  // lives for the whole process
        return state;
    }
};

}  // namespace Tovrin::Events
