#include "packages/traffic/TrafficVehicle.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "packages/traffic/TrafficSystem.h"

namespace traffic {

void TrafficVehicle::OnCollisionEnter(const engine::Collision& collision) {
    if (!onLane_ || !system_) return;
    // Only a body with weight behind it knocks a car off its lane: a brushing pedestrian does not.
    if (!collision.rigidbody || collision.rigidbody->mass() < knockMass) return;
    if (collision.relativeVelocity.Magnitude() < hardHitSpeed) return;
    system_->KnockOff(*this, collision);
}

}  // namespace traffic
