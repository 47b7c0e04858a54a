#pragma once
// The listener side of an event channel: registers when created, deregisters when destroyed, and
// runs onRaised with each value the channel passes on.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "game/core/EventChannel.h"

namespace Platformer {

template <class T = Empty>
class EventListener : public engine::Component {
public:
    // Editor data.
    engine::AssetRef<EventChannel<T>> eventChannel;  // reads empty if the asset goes first
    engine::Hook<T> onRaised;

    void Raise(T value) { onRaised.Invoke(value); }

protected:
    void OnCreate() override {
        if (eventChannel) eventChannel->Register(this);
    }
    void OnDestroy() override {
        if (eventChannel) eventChannel->Deregister(this);
    }
};

class FloatEventListener final : public EventListener<float> {};
class IntEventListener final : public EventListener<int32_t> {};

}  // namespace Platformer
