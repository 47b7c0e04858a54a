#pragma once
// On the walking character: once a second it sweeps a sphere just ahead of the character and
// reports the first vehicle it may enter (an own vehicle, or a traffic vehicle to take over) to the enter/exit coordinator (which shows the enter
// button) and to the vehicles (the found one prepares the walk to its door). When the player comes
// back from a vehicle it puts the character where the clone stepped out and removes the clone.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"

class DriveableEnterExit;

class DriveableFinder final : public engine::Component {
public:
    engine::Ref<DriveableEnterExit> enterExit;  // taken on creation
    float spherecastRadius = 2.5f;
    float spherecastDistance = 1;
    bool driveableFound = false;
    float delayToCastSphere = 0;

    static inline engine::Hook<bool> OnDriveableFoundAction;
    static inline engine::Hook<int> OnDriveableEnterAction;

    // The transform's up points below the horizon (a car on its roof).
    static bool IsUpsideDown(const engine::Transform* parent);
    void SetTransform(Driveable::Core::OnTPSActive tpsTransform);

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    void Scan();
    std::unique_ptr<Tovrin::Events::EventBinding<Driveable::Core::OnTPSActive>> tpsEventBinding;
};
