#pragma once
// The city's traffic vehicles: low-poly models built from boxes and cylinders, one template per
// type, named "Traffic_<type>": Sedan, Hatchback, Taxi, Van, Bus, Police and Ambulance. Every template root
// sits on the road between its wheels, faces +z and carries the traffic package's vehicle
// component, a kinematic rigid body and one box collider around the body.
//
// Named children later scripts find by path under the root:
//   "Body"                     the drawn shell, no behaviour
//   "LightBar/Red", "LightBar/Blue"   the emergency lamps (Police and Ambulance only)
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"

namespace content {

// The vehicle types, in the order the pool lists them.
const std::vector<std::string>& TrafficVehicleTypes();
std::string TrafficTemplateName(const std::string& type);
// Builds one vehicle of `type`, fitted out for the game (driver, health, wreck, damage look);
// nullptr for an unknown type.
engine::SceneObject* BuildTrafficVehicle(const std::string& type);
// The bare model and traffic body of `type`, without the game's components.
engine::SceneObject* BuildTrafficVehicleModel(const std::string& type);
void RegisterTrafficVehicleTemplates();

}  // namespace content
