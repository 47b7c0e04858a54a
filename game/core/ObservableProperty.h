#pragma once
// A value that tells its subscribers when it changes. SetValue may be called from any thread;
// subscribers and OnValueChanged listeners are always called on the main thread, by the notification
// hub after the frame (see CentralNotificationSystem.h).
//
//     ObservableInt coins(100);
//     coins.Subscribe(this, [this](int v) { label->SetText(engine::ToText(v)); });
//     coins.SetValue(120);            // delivered after this frame
//     coins.Unsubscribe(this);        // in OnDisable
//
// Setting the value it already holds does nothing, even with forceUpdate: forceUpdate only queues
// the notification behind the ordinary ones (priority 100 instead of 0).
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Hook.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Text.h"
#include "engine/core/TypeName.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "game/core/CentralNotificationSystem.h"

namespace Tovrin {

namespace detail {
// How an observer reads in the log: scene objects and components by name, anything else by type.
template <class O>
std::string DescribeObserver(const O* observer) {
    if constexpr (std::is_base_of_v<engine::SceneObject, O>) {
        return observer->name();
    } else if constexpr (std::is_base_of_v<engine::Component, O>) {
        return observer->gameObject()
                   ? observer->gameObject()->name() + " (" + engine::ShortTypeName(typeid(*observer)) + ")"
                   : engine::ShortTypeName(typeid(*observer));
    } else if constexpr (std::is_polymorphic_v<O>) {
        return engine::ShortTypeName(typeid(*observer));
    } else {
        return engine::ShortTypeName<O>();
    }
}

template <class T>
concept StdHashable = requires(const T& v) {
    { std::hash<T>{}(v) } -> std::convertible_to<size_t>;
};

inline size_t CombineHash(size_t seed, size_t h) {
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

template <class T>
size_t ValueHash(const T& v) {
    if constexpr (StdHashable<T>) {
        return std::hash<T>{}(v);
    } else if constexpr (std::is_same_v<T, engine::Vector2>) {
        return CombineHash(std::hash<float>{}(v.x), std::hash<float>{}(v.y));
    } else if constexpr (std::is_same_v<T, engine::Vector3>) {
        return CombineHash(CombineHash(std::hash<float>{}(v.x), std::hash<float>{}(v.y)), std::hash<float>{}(v.z));
    } else if constexpr (std::is_same_v<T, engine::Vector2Int>) {
        return CombineHash(std::hash<int>{}(v.x), std::hash<int>{}(v.y));
    } else if constexpr (std::is_same_v<T, engine::Vector3Int>) {
        return CombineHash(CombineHash(std::hash<int>{}(v.x), std::hash<int>{}(v.y)), std::hash<int>{}(v.z));
    } else if constexpr (std::is_same_v<T, engine::Quaternion>) {
        return CombineHash(CombineHash(std::hash<float>{}(v.x), std::hash<float>{}(v.y)),
                           CombineHash(std::hash<float>{}(v.z), std::hash<float>{}(v.w)));
    } else {
        return 0;
    }
}
}  // namespace detail

template <class T>
class ObservableProperty {
public:
    using Callback = std::function<void(const T&)>;

private:
    struct Subscriber {
        const void* observer;
        std::string label;
        Callback handler;
    };
    // Lives as long as the property or a notification still queued for it, whichever is longer;
    // a notification that outlives its property finds the state gone and does nothing.
    struct State {
        mutable std::mutex mutex;
        T value{};
        // One per observer, in subscription order. Copied on change, so that a notification takes
        // its snapshot by sharing the list instead of copying it.
        std::shared_ptr<const std::vector<Subscriber>> subscribers = std::make_shared<const std::vector<Subscriber>>();
        engine::Hook<T> onValueChanged;
    };

public:
    ObservableProperty() : state_(std::make_shared<State>()), OnValueChanged(state_->onValueChanged) {}
    explicit ObservableProperty(T initialValue) : ObservableProperty() { state_->value = std::move(initialValue); }
    ObservableProperty(const ObservableProperty&) = delete;
    ObservableProperty& operator=(const ObservableProperty&) = delete;
    virtual ~ObservableProperty() = default;

    T Value() const {
        std::lock_guard lock(state_->mutex);
        return state_->value;
    }
    void Value(T newValue) { SetValue(std::move(newValue), false); }

    void SetValue(T newValue, bool forceUpdate = false) {
        // Compare, store and queue under one lock: two threads can never both see "changed" for
        // the same transition, and notifications queue in the order the values were stored.
        std::lock_guard lock(state_->mutex);
        if (newValue == state_->value) return;
        state_->value = newValue;
        std::weak_ptr<State> weak = state_;
        CentralNotificationSystem::Post([weak, v = std::move(newValue)] { NotifySubscribers(weak, v); },
                                        forceUpdate ? CentralNotificationSystem::ForcedPriority : 0);
    }

    // One handler per observer; a second subscription of the same observer keeps the first.
    template <class O>
    void Subscribe(const O* observer, Callback callback) {
        if (!observer) {
            engine::Log::Error("Subscribe: observer is missing");
            return;
        }
        if (!callback) {
            engine::Log::Error("Subscribe: callback is missing");
            return;
        }
        std::string label = detail::DescribeObserver(observer);
        {
            std::lock_guard lock(state_->mutex);
            if (Find(static_cast<const void*>(observer)) == nullptr) {
                auto list = std::make_shared<std::vector<Subscriber>>(*state_->subscribers);
                list->push_back({observer, std::move(label), std::move(callback)});
                state_->subscribers = std::move(list);
                return;
            }
        }
        engine::Log::Warning(engine::Format("Observer already subscribed: {0}", label));
    }

    // A listener of OnValueChanged. Main thread, like every hook.
    engine::HookToken Subscribe(Callback callback) {
        if (!callback) {
            engine::Log::Error("Subscribe: callback is missing");
            return 0;
        }
        return state_->onValueChanged.AddListener([cb = std::move(callback)](T v) { cb(v); });
    }

    template <class O>
    void Unsubscribe(const O* observer) {
        if (!observer) {
            engine::Log::Error("Unsubscribe: observer is missing");
            return;
        }
        {
            std::lock_guard lock(state_->mutex);
            if (RemoveObserver(*state_, observer)) return;
        }
        engine::Log::Warning(engine::Format("Observer not found: {0}", detail::DescribeObserver(observer)));
    }

    // Drops every subscriber and every OnValueChanged listener.
    void Dispose() {
        {
            std::lock_guard lock(state_->mutex);
            state_->subscribers = std::make_shared<const std::vector<Subscriber>>();
        }
        state_->onValueChanged.RemoveAllListeners();
    }

    int SubscriberCount() const {
        std::lock_guard lock(state_->mutex);
        return static_cast<int>(state_->subscribers->size());
    }

    // Same object, or equal values. Never key a map with an observable: its hash follows the value.
    bool operator==(const ObservableProperty& other) const {
        if (this == &other) return true;
        return Value() == other.Value();
    }
    size_t GetHashCode() const { return detail::ValueHash(Value()); }

private:
    const Subscriber* Find(const void* observer) const {
        for (const auto& s : *state_->subscribers)
            if (s.observer == observer) return &s;
        return nullptr;
    }
    static bool RemoveObserver(State& state, const void* observer) {
        const auto& current = *state.subscribers;
        for (size_t i = 0; i < current.size(); ++i) {
            if (current[i].observer == observer) {
                auto list = std::make_shared<std::vector<Subscriber>>(current);
                list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
                state.subscribers = std::move(list);
                return true;
            }
        }
        return false;
    }

    // Main thread, from the hub's dispatch.
    static void NotifySubscribers(const std::weak_ptr<State>& weak, const T& value) {
        auto state = weak.lock();
        if (!state) return;
        std::shared_ptr<const std::vector<Subscriber>> snapshot;
        {
            std::lock_guard lock(state->mutex);
            snapshot = state->subscribers;
        }
        std::vector<const void*> failed;
        for (const auto& s : *snapshot) {
            try {
                s.handler(value);
            } catch (const std::exception& e) {
                engine::Log::Error(engine::Format("Exception notifying subscriber: {0}", e.what()));
                failed.push_back(s.observer);
            } catch (...) {
                engine::Log::Error(engine::Format("Exception notifying subscriber: {0}", "unknown exception"));
                failed.push_back(s.observer);
            }
        }
        if (!failed.empty()) {
            std::lock_guard lock(state->mutex);
            for (const void* o : failed) RemoveObserver(*state, o);
        }
        state->onValueChanged.Invoke(value);
    }

    std::shared_ptr<State> state_;

public:
    // Called with the new value after the subscribers (editor-wired listeners live here).
    engine::Hook<T>& OnValueChanged;
};

// The typed shorthands.
#define TOVRIN_OBSERVABLE(Name, Type)                                                     \
    class Name final : public ObservableProperty<Type> {                                  \
    public:                                                                               \
        Name() = default;                                                                 \
        explicit Name(Type initialValue) : ObservableProperty(std::move(initialValue)) {} \
    }
TOVRIN_OBSERVABLE(ObservableInt, int32_t);
TOVRIN_OBSERVABLE(ObservableBool, bool);
TOVRIN_OBSERVABLE(ObservableFloat, float);
TOVRIN_OBSERVABLE(ObservableDouble, double);
TOVRIN_OBSERVABLE(ObservableLong, int64_t);
TOVRIN_OBSERVABLE(ObservableString, std::string);
TOVRIN_OBSERVABLE(ObservableVector2, engine::Vector2);
TOVRIN_OBSERVABLE(ObservableVector3, engine::Vector3);
TOVRIN_OBSERVABLE(ObservableVector2Int, engine::Vector2Int);
TOVRIN_OBSERVABLE(ObservableVector3Int, engine::Vector3Int);
TOVRIN_OBSERVABLE(ObservableQuaternion, engine::Quaternion);
#undef TOVRIN_OBSERVABLE

template <class E>
requires std::is_enum_v<E>
class ObservableEnum final : public ObservableProperty<E> {
public:
    ObservableEnum() = default;
    explicit ObservableEnum(E initialValue) : ObservableProperty<E>(initialValue) {}
};

}  // namespace Tovrin
