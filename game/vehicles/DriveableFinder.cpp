#include "game/vehicles/DriveableFinder.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"
#include "game/vehicles/DriveableEnterExit.h"
#include "game/vehicles/IDriveable.h"
#include "game/vehicles/ITrafficDriveable.h"

using Driveable::Core::OnTPSActive;
using Tovrin::Events::EventBus;

bool DriveableFinder::IsUpsideDown(const engine::Transform* parent) {
    return parent && engine::Vector3::Dot(parent->up(), engine::Vector3::up) < 0;
}

void DriveableFinder::OnCreate() {
    enterExit = DriveableEnterExit::ExistingInstance();
}

void DriveableFinder::OnEnable() {
    tpsEventBinding = std::make_unique<Tovrin::Events::EventBinding<OnTPSActive>>(this, &DriveableFinder::SetTransform);
    EventBus<OnTPSActive>::Register(tpsEventBinding.get());
}

void DriveableFinder::OnDisable() {
    EventBus<OnTPSActive>::Deregister(tpsEventBinding.get());
    tpsEventBinding.reset();
}

void DriveableFinder::SetTransform(OnTPSActive tpsTransform) {
    engine::Transform* clone = tpsTransform.transform.get();
    if (!clone) return;
    transform()->SetPositionAndRotation(clone->position(), clone->rotation());
    engine::Destroy(clone->gameObject());
}

void DriveableFinder::OnUpdate() {
    delayToCastSphere += engine::Time::deltaTime();
    if (delayToCastSphere < 1) return;
    delayToCastSphere = 0;
    Scan();
}

void DriveableFinder::Scan() {
    if (!enterExit) enterExit = DriveableEnterExit::ExistingInstance();
    driveableFound = false;
    OnDriveableFoundAction.Invoke(false);
    // Every layer: a bike keeps its colliders on the ignore-ray layer (its wheel rays must pass
    // them) and must still be found.
    auto hits = engine::Physics::SphereCastAll(transform()->position(), spherecastRadius, transform()->forward(),
                                               spherecastDistance, engine::Physics::AllLayers);
    // The engine's order decides between several vehicles in range, not the distance.
    for (const engine::RaycastHit& hit : hits) {
        if (!hit.transform) continue;
        // A traffic vehicle is offered by the collider's own transform: its drivable copy does not
        // exist yet, and the coordinator makes it from there.
        if (hit.transform->gameObject()->GetComponent<Driveable::ITrafficDriveable>()) {
            if (IsUpsideDown(hit.transform)) continue;
            if (enterExit) enterExit->driveable = hit.transform;
            driveableFound = true;
            OnDriveableFoundAction.Invoke(true);
            OnDriveableEnterAction.Invoke(hit.transform->GetInstanceID());
            return;
        }
        auto* vehicle = hit.transform->gameObject()->GetComponent<Driveable::IDriveable>();
        if (!vehicle || !vehicle->Root() || IsUpsideDown(vehicle->Root())) continue;
        if (enterExit) enterExit->driveable = vehicle->Root();
        driveableFound = true;
        OnDriveableFoundAction.Invoke(true);
        OnDriveableEnterAction.Invoke(vehicle->DriveableInstanceID());
        return;
    }
    if (enterExit) enterExit->driveable = nullptr;
    OnDriveableFoundAction.Invoke(false);
}
