#pragma once
// Turns the boost announcements of the event bus into content hooks (flames, a whoosh, a camera kick).
#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"

class BoostingEventReceiver final : public engine::Component {
public:
    engine::Hook<> OnBoostingStartEvent;
    engine::Hook<> OnBoostingStopEvent;

    void OnEnable() override;
    void OnDisable() override;

private:
    void BoostState(Driveable::Core::OnBoostState e);
    Tovrin::Events::EventBinding<Driveable::Core::OnBoostState> BoostingEventBinding{
        this, &BoostingEventReceiver::BoostState};
};
