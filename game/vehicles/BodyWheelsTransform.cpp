/*
 * Sets a car's ride heights when its driver is seated. It listens from enable to disable; on a
 * matching id the body turns kinematic, the two parents are moved, and a delayed call hands the
 * car back to physics.
 */
#include "game/vehicles/BodyWheelsTransform.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicles/DriveableCar.h"

void BodyWheelsTransform::OnEnable() {
    subscription_ = DriveableCar::OnDriveableEnterAction.Subscribe([this](int id) { OnDriveableEnter(id); });
}

void BodyWheelsTransform::OnDisable() {
    subscription_.Reset();
}

void BodyWheelsTransform::OnDriveableEnter(int id) {
    // Every car hears every seating; only the car that was entered adjusts itself.
    DriveableCar* own = GetComponentInParent<DriveableCar>(true);
    if (!own || id != own->DriveableInstanceID()) return;
    engine::Rigidbody* body = GetComponent<engine::Rigidbody>();
    if (!body) return;
    // A kinematic body ignores forces, so shifting the colliders below cannot throw the car.
    body->SetIsKinematic(true);
    body->SetUseGravity(false);
    if (auto* w = wheelCollidersParent.get()) {
        auto p = w->localPosition();
        w->SetLocalPosition({p.x, wheelsYOffset, p.z});
    }
    if (auto* b = bodyParent.get()) {
        auto p = b->localPosition();
        b->SetLocalPosition({p.x, chassisYOffset, p.z});
    }
    // The body may be destroyed before the delay ends, hence the Ref and its test.
    engine::Ref<engine::Rigidbody> bodyRef(body);
    Invoke(
        [bodyRef] {
            if (!bodyRef) return;
            bodyRef->SetIsKinematic(false);
            bodyRef->SetUseGravity(true);
        },
        0.5f);
}
