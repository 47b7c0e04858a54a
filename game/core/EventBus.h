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
    Multicast(Multicast&& o) noexcept : handlers_(o.calling_ ? o.LiveHandlers() : std::move(o.handlers_)) {}
    Multicast& operator=(Multicast&& o) noexcept {
        if (this != &o) Replace(o.calling_ ? o.LiveHandlers() : std::move(o.handlers_));
        return *this;
    }
    ~Multicast() {
        if (dying_) *dying_ = true;
    }

    // While a call runs, additions wait in a side list (the running handlers never move) and
    // removals only mark their entry; both are settled when the outermost call ends.
    void Add(Handler h) {
        if (calling_ > 0)
            added_.push_back(std::move(h));
        else
            handlers_.push_back(std::move(h));
    }
    void Remove(const Handler& h) {
        for (auto it = added_.rbegin(); it != added_.rend(); ++it)
            if (*it == h) {
                added_.erase(std::next(it).base());
                return;
            }
        for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
            if (!it->fn || !(*it == h)) continue;
            if (calling_ > 0) {
                it->fn = nullptr;
                removedDuringCall_ = true;
            } else {
                handlers_.erase(std::next(it).base());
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
            if (!hs[i].fn) continue;
            hs[i].fn(args...);
            if (guard.destroyed) return;  // a handler destroyed this multicast: nothing is touched
        }
    }
    // The bus's call: `alive` tells after each handler whether the binding that owns this multicast
    // still stands (the bus knows without help from the multicast, so no guard is set up per call).
    template <class Alive>
    void CallWhile(const Alive& alive, Args... args) const {
        if (handlers_.empty()) return;
        ++calling_;
        // Bounds by pointer: the running list neither grows nor moves during the call.
        const Handler* const end = handlers_.data() + handlers_.size();
        try {
            for (const Handler* h = handlers_.data(); h != end; ++h) {
                if (!h->fn) continue;
                h->fn(args...);
                if (!alive()) return;  // destroyed with its binding: nothing is touched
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
            if (h.fn) ++live;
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
            if (--self->calling_ == 0 && (self->removedDuringCall_ || !self->added_.empty()))
                const_cast<Multicast*>(self)->Settle();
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
            if (h.fn) out.push_back(h);
        out.insert(out.end(), added_.begin(), added_.end());
        return out;
    }
    void Replace(std::vector<Handler> hs) {
        if (calling_ > 0) {
            // Replaced in the middle of a call: the running list stays put until the call ends.
            for (Handler& h : handlers_) h.fn = nullptr;
            removedDuringCall_ = true;
            added_ = std::move(hs);
        } else {
            handlers_ = std::move(hs);
            added_.clear();
        }
    }
    void EndCall() const {
        if (--calling_ == 0 && (removedDuringCall_ || !added_.empty())) const_cast<Multicast*>(this)->Settle();
    }
    [[gnu::noinline]] void Settle() {
        if (removedDuringCall_) {
            std::erase_if(handlers_, [](const Handler& h) { return !h.fn; });
            removedDuringCall_ = false;
        }
        if (!added_.empty()) {
            handlers_.insert(handlers_.end(), std::make_move_iterator(added_.begin()), std::make_move_iterator(added_.end()));
            added_.clear();
        }
    }
    std::vector<Handler> handlers_;
    std::vector<Handler> added_;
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
class EventBus;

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
        s.entries.push_back(Entry{binding, ++s.nextSerial, &binding->OnEvent(), &binding->OnEventNoArgs()});
        ++s.live;
    }
    static void Deregister(IEventBinding<T>* binding) {
        if (!binding) return;
        auto& s = State();
        for (size_t i = 0; i < s.entries.size(); ++i) {
            if (s.entries[i].binding != binding) continue;
            --s.live;
            if (s.raising > 0) {
                // A raise is walking the list by position: leave a hole, close it when it ends.
                s.entries[i].binding = nullptr;
                s.holes = true;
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
        const size_t n = s.entries.size();
        if (n == 0) return;
        const uint64_t lastSerial = s.nextSerial;
        ++s.raising;
        struct Leave {
            BusState& s;
            ~Leave() {
                if (--s.raising == 0 && s.holes) CloseHoles(s);
            }
        } leave{s};
        for (size_t i = 0; i < n; ++i) {
            const Entry e = s.entries[i];  // by value: a handler may register more and move the list
            if (!e.binding || e.serial > lastSerial) continue;
            // A binding taken off the bus or destroyed by a handler is left at once. Its handlers
            // get copies of the event of their own.
            auto alive = [&s, i, serial = e.serial] { return s.entries[i].serial == serial && s.entries[i].binding; };
            e.onEvent->CallWhile(alive, event);
            if (!alive()) continue;
            e.onEventNoArgs->CallWhile(alive);
        }
    }
    static void Clear() {
        engine::Log::Info("Clearing " + engine::ShortTypeName<T>() + " bindings");
        auto& s = State();
        if (s.raising > 0) {
            for (Entry& e : s.entries) e.binding = nullptr;
            s.holes = true;
        } else {
            s.entries.clear();
        }
        s.live = 0;
    }
    static int BindingCount() { return State().live; }

private:
    struct Entry {
        IEventBinding<T>* binding;
        uint64_t serial;  // never reused: a registration's identity
        Multicast<T>* onEvent;
        Multicast<>* onEventNoArgs;
    };
    struct BusState {
        std::vector<Entry> entries;
        uint64_t nextSerial = 0;
        int live = 0;
        int raising = 0;
        bool holes = false;
    };
    static void CloseHoles(BusState& s) {
        std::erase_if(s.entries, [](const Entry& e) { return e.binding == nullptr; });
        s.holes = false;
    }
    static BusState& State() {
        static BusState state;  // lives for the whole process
        return state;
    }
};

}  // namespace Tovrin::Events
