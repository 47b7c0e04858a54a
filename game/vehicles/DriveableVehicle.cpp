/*
 * While enabled, a vehicle listens here for the id DriveableFinder reports, to aim its mover, and
 * for camera switches, to remember the camera that LerpToDriveableCamera starts from.
 */
#include "game/vehicles/DriveableVehicle.h"

#include "engine/core/SceneObject.h"
#include "engine/tween/TransformTweens.h"
#include "game/gameplay/NavigateToTarget.h"
#include "game/vehicles/DriveableFinder.h"

namespace tw = engine::tween;

// Refreshed from the root while it exists; after that the last known id is returned.
int32_t DriveableVehicle::RootInstanceID() {
    if (root) driveableID = root->GetInstanceID();
    return driveableID;
}

void DriveableVehicle::OnEnable() {
    navigationSubscription_ =
        DriveableFinder::OnDriveableEnterAction.Subscribe([this](int id) { SetupNavigationTarget(id); });
    Tovrin::Events::EventBus<Driveable::Core::OnDriveableCameraSwitch>::Register(&cameraBinding_);
}

void DriveableVehicle::OnDisable() {
    navigationSubscription_.Reset();
    Tovrin::Events::EventBus<Driveable::Core::OnDriveableCameraSwitch>::Deregister(&cameraBinding_);
}

// Every enabled vehicle gets each id, so only the matching one points its mover at its target.
void DriveableVehicle::SetupNavigationTarget(int id) {
    if (id != RootInstanceID()) return;
    if (navigateToTarget) navigateToTarget->destination = target;
}

void DriveableVehicle::StoreTPSCameraTransform(Driveable::Core::OnDriveableCameraSwitch dcs) {
    tpsCameraTransform = dcs.tpsCameraTransform;
}

void DriveableVehicle::LerpToDriveableCamera() {
    if (!enterExitCamera || !tpsCameraTransform) return;
    // The pose the camera has at the call is the end of the blend; the stored camera gives the
    // start.
    engine::Transform* cam = enterExitCamera->transform();
    tw::Move(cam, cam->position(), 1).From(tpsCameraTransform->position());
    tw::Rotate(cam, cam->eulerAngles(), 1).From(tpsCameraTransform->eulerAngles());
}
