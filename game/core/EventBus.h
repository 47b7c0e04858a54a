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
        // A handler may destroy this multicast (its binding's owner goes away): the flag tells.
        bool destroyed = false;
        bool* outerDying = dying_;
        dying_ = &destroyed;
        ++calling_;
        struct Leave {
            const Multicast* self;
            bool* destroyed;
            bool* outer;
            ~Leave() {
                if (*destroyed) {
                    if (outer) *outer = true;
                    return;
                }
                self->dying_ = outer;
                if (--self->calling_ == 0) const_cast<Multicast*>(self)->Settle();
            }
        } leave{this, &destroyed, outerDying};
        for (size_t i = 0; i < n; ++i) {
            const Handler& h = handlers_[i];
            if (!h.fn) continue;
            h.fn(args...);
            if (destroyed) return;
        }
    }
    bool Empty() const { return Count() == 0; }
    int Count() const {
        int live = static_cast<int>(added_.size());
        for (const Handler& h : handlers_)
            if (h.fn) ++live;
        return live;
    }

private:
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
    void Settle() {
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
        s.entries.push_back(Entry{binding, ++s.nextSerial});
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
    static void Raise(T event) {
        auto& s = State();
        const size_t n = s.entries.size();
        if (n == 0) return;
        const uint64_t lastSerial = s.nextSerial;
        ++s.raising;
        struct Leave {
            BusState& s;
            ~Leave() {
                if (--s.raising == 0 && s.holes) {
                    std::erase_if(s.entries, [](const Entry& e) { return e.binding == nullptr; });
                    s.holes = false;
                }
            }
        } leave{s};
        for (size_t i = 0; i < n; ++i) {
            IEventBinding<T>* b = s.entries[i].binding;
            const uint64_t serial = s.entries[i].serial;
            if (!b || serial > lastSerial) continue;
            T copy = event;
            b->OnEvent()(copy);
            // The first handlers may have taken this binding off the bus, or destroyed it.
            if (s.entries[i].binding != b || s.entries[i].serial != serial) continue;
            b->OnEventNoArgs()();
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
    };
    struct BusState {
        std::vector<Entry> entries;
        uint64_t nextSerial = 0;
        int live = 0;
        int raising = 0;
        bool holes = false;
    };
    static BusState& State() {
        static BusState state;  // lives for the whole process
        return state;
    }
};

}  // namespace Tovrin::Events
