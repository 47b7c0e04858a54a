/*
 * Defines the messages sent on the event bus, each a small struct derived from IEvent. The
 * struct's type selects the bus, and its fields carry the data. A new event also has to be entered
 * in both lists of EventBusUtil.cpp to be found at start-up and cleared with the rest.
 */
#pragma once
// The event catalogue: every message that crosses subsystems on the bus. Fields are in catalogue
// order; transforms and scene objects are weak references that read empty once destroyed.
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "game/core/ControllerType.h"
#include "game/core/EventBus.h"
#include "game/core/ScreenType.h"

namespace Driveable::Core {
using Tovrin::Events::IEvent;

struct OnControllerChanged : IEvent {
    ControllerType controller = ControllerType::None;
    OnControllerChanged() = default;
    // Explicit, as are the other one-value constructors here, so a bare value does not turn into
    // an event unnoticed.
    explicit OnControllerChanged(ControllerType c) : controller(c) {}
};
struct OnTPSActive : IEvent {
    engine::Ref<engine::Transform> transform;
    OnTPSActive() = default;
    explicit OnTPSActive(engine::Ref<engine::Transform> t) : transform(t) {}
};
// Has no constructor taking values, so a sender can create it and then set the fields it needs. An
// instanceID of 0 looks the same as one that was not set.
struct OnProvideIK : IEvent {
    int instanceID = 0;
    engine::Ref<engine::Transform> lookAt, leftHand, rightHand, leftFoot, rightFoot;
};
struct OnDriveableCameraSwitch : IEvent {
    engine::Ref<engine::Transform> tpsCameraTransform;
    OnDriveableCameraSwitch() = default;
    explicit OnDriveableCameraSwitch(engine::Ref<engine::Transform> t) : tpsCameraTransform(t) {}
};
struct OnTrafficToDriveable : IEvent {
    int driverIndex = 0;
    OnTrafficToDriveable() = default;
    explicit OnTrafficToDriveable(int i) : driverIndex(i) {}
};
struct OnActivePlayer : IEvent {
    engine::Ref<engine::Transform> player;
    OnActivePlayer() = default;
    explicit OnActivePlayer(engine::Ref<engine::Transform> t) : player(t) {}
};
struct OnBoostState : IEvent {
    bool isBoosting = false;
    OnBoostState() = default;
    explicit OnBoostState(bool b) : isBoosting(b) {}
};
struct OnTPSSelected : IEvent {
    engine::Ref<engine::SceneObject> tps;
    OnTPSSelected() = default;
    explicit OnTPSSelected(engine::Ref<engine::SceneObject> o) : tps(o) {}
};
struct OnDriverSORemove : IEvent {
    int id = 0;
    OnDriverSORemove() = default;
    explicit OnDriverSORemove(int i) : id(i) {}
};
}  // namespace Driveable::Core

// Without fields, the type alone is the message. These stand outside the namespaces, so they spell
// out IEvent's full name.
struct OnSettingSave : Tovrin::Events::IEvent {};
struct OnCoinsCharged : Tovrin::Events::IEvent {};
struct OnModeSelected : Tovrin::Events::IEvent {};
struct OnModeSkipLevelSelected : Tovrin::Events::IEvent {};
struct OnSwitchPanel : Tovrin::Events::IEvent {
    // A default-made event names the main menu, so a sender that wants another screen must pass
    // it.
    ScreenType type = ScreenType::MainMenu;
    OnSwitchPanel() = default;
    explicit OnSwitchPanel(ScreenType t) : type(t) {}
};

namespace Tovrin::Advertisement {
struct OnEnterLeftSidedAd : Tovrin::Events::IEvent {};
struct OnExitLeftSidedAd : Tovrin::Events::IEvent {};
}  // namespace Tovrin::Advertisement
