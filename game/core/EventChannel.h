#pragma once
// Typed event channels: data assets that pass a value to every registered listener component.
// EventChannel<> carries nothing (the Empty record); FloatEventChannel and IntEventChannel carry a
// number. Listeners register on creation and deregister when destroyed.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/persist/DataAssets.h"

namespace Platformer {

struct Empty {};

template <class T>
class EventListener;

template <class T = Empty>
class EventChannel : public engine::DataAsset {
public:
    // A set by identity: registering an observer that is already there does nothing.
    void Register(EventListener<T>* observer) {
        if (!observer || Contains(observer)) return;
        observers.push_back({engine::Ref<EventListener<T>>(observer), nextId_++});
    }
    void Deregister(EventListener<T>* observer) {
        std::erase_if(observers, [&](const Entry& e) { return e.observer.get() == observer; });
    }
    // Walks a snapshot: a listener destroyed or deregistered by an earlier one is skipped. An
    // exception thrown by a listener ends the walk and reaches the caller.
    void Invoke(T value) {
        const std::vector<Entry> snapshot = observers;
        for (const Entry& s : snapshot) {
            const bool stillThere =
                std::any_of(observers.begin(), observers.end(), [&](const Entry& e) { return e.id == s.id; });
            if (!stillThere) continue;
            if (auto* o = s.observer.get()) o->Raise(value);
        }
    }
    bool Contains(const EventListener<T>* observer) const {
        return std::any_of(observers.begin(), observers.end(),
                           [&](const Entry& e) { return e.observer.get() == observer; });
    }
    int ObserverCount() const { return static_cast<int>(observers.size()); }

private:
    struct Entry {
        engine::Ref<EventListener<T>> observer;
        uint64_t id;
    };
    std::vector<Entry> observers;
    uint64_t nextId_ = 1;
};

class FloatEventChannel final : public EventChannel<float> {};
class IntEventChannel final : public EventChannel<int32_t> {};

}  // namespace Platformer
