#pragma once
// Runs its response whenever its game event is raised, while it is enabled.
#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "game/core/GameEventSO.h"

namespace Tovrin::Events {

class GameEventListener : public engine::Component {
public:
    // Editor data.
    engine::AssetRef<GameEventSO> _event;  // reads empty if the asset goes first
    engine::Hook<> _response;

    void OnEventRaised() { _response.Invoke(); }

protected:
    void OnEnable() override {
        if (_event) _event->RegisterListener(this);
    }
    void OnDisable() override {
        if (_event) _event->UnRegisterListener(this);
    }
};

}  // namespace Tovrin::Events
