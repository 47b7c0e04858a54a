#pragma once
// A designer's hook board: the object's own life-cycle moments, a delayed moment and trigger-volume
// visits, each exposed as an event hook, plus an optional self-deactivation after a while. Waits
// run on game time.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"

namespace Tovrin::Events {

class CustomEvents : public engine::Component {
public:
    // Editor data.
    bool DisableOrNot = false;
    float TimeToDisable = 5;   // seconds
    float DelayEventTime = 5;  // seconds
    std::string TriggerTagToDetect = "Player";
    engine::Hook<> AwakeEvent;
    engine::Hook<> OnStartEvent;
    engine::Hook<> OnEnableEvent;
    engine::Hook<> OnDisableEvent;
    engine::Hook<> OnDestroyEvent;
    engine::Hook<> TriggerEnteredEvent;
    engine::Hook<> EventAfterTime;
    engine::Hook<> TriggerExitedEvent;

protected:
    void OnCreate() override { AwakeEvent.Invoke(); }
    void OnEnable() override { OnEnableEvent.Invoke(); }
    void OnStart() override;
    void OnDisable() override { OnDisableEvent.Invoke(); }
    void OnDestroy() override { OnDestroyEvent.Invoke(); }
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    engine::Routine RunAfterDelay();
    engine::Routine DisableAfterTime();
};

}  // namespace Tovrin::Events
