#pragma once
// A traffic vehicle: the component on the root of every vehicle the traffic system drives.
//
// While it drives its lanes the vehicle is a kinematic rigid body that the system moves every
// physics step, so a dynamic body running into it (the player's car) gets a real contact, with the
// callbacks on both sides. The first hard contact knocks it off its lane: the body turns dynamic,
// keeps the speed it had and is left to physics from then on, until the system recycles it.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/core/Object.h"

namespace engine {
struct Collision;
}

namespace traffic {

class TrafficSystem;

class TrafficVehicle final : public engine::Component {
public:
    // Editor data, set by the vehicle's template.
    std::string vehicleType;  // the pool entry it was made for
    float length = 4.4f;      // bumper to bumper
    float width = 1.9f;
    // Relative speed (m/s) above which a contact knocks the vehicle off its lane.
    float hardHitSpeed = 3.0f;
    // Lightest body (kg) whose hit counts as hard.
    float knockMass = 200.0f;

    // Raised once when a hard contact turns the vehicle into a dynamic body.
    engine::Hook<const engine::Collision&> OnKnockedOff;

    // Driving its lanes under the traffic system (false once knocked off or removed).
    bool onLane() const { return onLane_; }
    // Driven by a traffic system at all (false once removed from it).
    bool inTraffic() const { return static_cast<bool>(system_); }

private:
    friend class TrafficSystem;
    void OnCollisionEnter(const engine::Collision& collision) override;
    engine::Ref<TrafficSystem> system_;
    bool onLane_ = false;
};

// The vehicle type of a traffic vehicle, as the game asks for it.
inline const std::string& VehicleTypeOf(const TrafficVehicle& vehicle) {
    return vehicle.vehicleType;
}

}  // namespace traffic
