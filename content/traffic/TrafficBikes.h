#pragma once
// Motorbikes in the city's traffic: the template "Traffic_Bike", the sports bike on a kinematic body
// with one box collider, carrying the traffic package's vehicle component of type "Bike", fitted
// out like every traffic vehicle (FitOutTrafficVehicle): an NPC of the traffic driver list astride
// it on the seat "DriverSeat", hands on the grips and feet on the pegs; health with the loose bike
// as its wreck, crash damage and smoke; and the hand-over to the rideable bike of the same model.
#include "engine/core/SceneObject.h"

namespace content {

inline constexpr const char* kTrafficBikeType = "Bike";
// The bike model traffic rides (see content/vehicles/Bikes.h).
inline constexpr int kTrafficBikeModel = 0;
engine::SceneObject* BuildTrafficBike();
void RegisterTrafficBikeTemplate();

}  // namespace content
