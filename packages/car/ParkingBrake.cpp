#include "packages/car/ParkingBrake.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastVehicle.h"
#include "engine/physics/Rigidbody.h"
#include "packages/car/CarController.h"

namespace car {
using engine::Vector3;

void ParkingBrake::OnFixedUpdate() {
    holding_ = false;
    auto* controller = GetComponent<CarController>();
    auto* rb = GetComponent<engine::Rigidbody>();
    auto* vehicle = GetComponent<engine::RaycastVehicle>();
    if (!rb || !vehicle || rb->isKinematic()) return;
    bool wanted = !controller || !controller->isActiveAndEnabled() || controller->wantsHold();
    if (!wanted) return;
    // The ground the wheels stand on; a car in the air or on two wheels is left to the physics.
    Vector3 normal;
    int grounded = 0;
    for (int i = 0; i < vehicle->wheelCount(); ++i) {
        engine::WheelHit hit;
        if (vehicle->GetGroundHit(i, hit)) {
            normal = normal + hit.normal;
            ++grounded;
        }
    }
    if (grounded < 3) return;
    normal = normal.Normalized();
    Vector3 v = rb->velocity();
    Vector3 along = v - normal * Vector3::Dot(v, normal);
    if (along.Magnitude() > holdBelowSpeed) return;
    const float dt = engine::Time::fixedDeltaTime();
    Vector3 g = engine::Physics::gravity();
    Vector3 slope = g - normal * Vector3::Dot(g, normal);
    // Cancel the pull down the slope and take out half the creep each step.
    Vector3 force = (slope + along * (0.5f / dt)) * -rb->mass();
    float cap = maxHoldShare * rb->mass() * std::fabs(Vector3::Dot(g, normal));
    if (force.Magnitude() > cap) force = force.Normalized() * cap;
    rb->AddForce(force);
    holding_ = true;
}

}  // namespace car
