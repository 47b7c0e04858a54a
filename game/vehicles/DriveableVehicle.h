#pragma once
// What the car, the bike and the helicopter have in common before any of their choreography: the
// parts every drivable vehicle names (root, walk destination, walk-around mover, enter/exit camera,
// seat) and the listeners each keeps while enabled. The finder's offer points the walk-around at
// this vehicle's destination; the third-person camera's pose is remembered so the enter/exit
// camera can glide from it.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"

class NavigateToTarget;

class DriveableVehicle : public engine::Component {
public:
    // Editor data.
    engine::Ref<engine::Transform> root;
    engine::Ref<engine::Transform> target;
    engine::Ref<NavigateToTarget> navigateToTarget;
    engine::Ref<engine::SceneObject> enterExitCamera;
    engine::Ref<engine::Transform> driverSeatTransform;

    // The finder offers vehicle `id`: when it is this one, its walk-around ends at `target`.
    void SetupNavigationTarget(int id);
    void StoreTPSCameraTransform(Driveable::Core::OnDriveableCameraSwitch dcs);
    // The enter/exit camera glides from the third-person camera's pose to its own in a second.
    void LerpToDriveableCamera();

    void OnEnable() override;
    void OnDisable() override;

protected:
    // The instance id of `root`, remembered so it still answers once the root is gone.
    int32_t RootInstanceID();

    engine::Ref<engine::Transform> tpsCameraTransform;
    int driveableID = 0;

private:
    engine::Hook<int>::Subscription navigationSubscription_;
    Tovrin::Events::EventBinding<Driveable::Core::OnDriveableCameraSwitch> cameraBinding_{
        this, &DriveableVehicle::StoreTPSCameraTransform};
};
