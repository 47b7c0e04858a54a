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

    void Add(Handler h) { handlers_.push_back(std::move(h)); }
    void Remove(const Handler& h) {
        for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it)
            if (*it == h) {
                handlers_.erase(std::next(it).base());
                return;
            }
    }
    void operator()(Args... args) const {
        auto copy = handlers_;
        for (auto& h : copy) h.fn(args...);
    }
    bool Empty() const { return handlers_.empty(); }
    int Count() const { return static_cast<int>(handlers_.size()); }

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
    std::vector<Handler> handlers_;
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
        auto& b = Bindings();
        if (std::find(b.begin(), b.end(), binding) == b.end()) b.push_back(binding);
    }
    static void Deregister(IEventBinding<T>* binding) {
        auto& b = Bindings();
        auto it = std::remove(b.begin(), b.end(), binding);
        if (it == b.end()) return;
        b.erase(it, b.end());
        ++Removals();
    }
    // Delivers to a snapshot of the bindings; one deregistered by an earlier handler of this raise is
    // skipped, one registered during it is first called by the next raise. A handler's exception
    // leaves the raise at once and reaches the raiser.
    static void Raise(T event) {
        auto& live = Bindings();
        if (live.empty()) return;
        auto snapshot = live;
        const uint64_t removalsAtStart = Removals();
        for (IEventBinding<T>* b : snapshot) {
            // Only a removal during this raise can make a snapshot entry stale.
            if (Removals() != removalsAtStart && std::find(live.begin(), live.end(), b) == live.end()) continue;
            T copy = event;
            b->OnEvent()(copy);
            b->OnEventNoArgs()();
        }
    }
    static void Clear() {
        engine::Log::Info("Clearing " + engine::ShortTypeName<T>() + " bindings");
        Bindings().clear();
        ++Removals();
    }
    static int BindingCount() { return static_cast<int>(Bindings().size()); }

private:
    static std::vector<IEventBinding<T>*>& Bindings() {
        static std::vector<IEventBinding<T>*> bindings;  // lives for the whole process
        return bindings;
    }
    static uint64_t& Removals() {
        static uint64_t removals = 0;
        return removals;
    }
};

}  // namespace Tovrin::Events
