#pragma once
// Motorbikes in the city's traffic: the template "Traffic_Bike", the sports bike with a rider of
// the roster astride it (the looks take turns), on a kinematic body with one box collider, carrying
// the traffic package's vehicle component of type "Bike". The rider is the child "Rider".
#include "engine/core/SceneObject.h"

namespace content {

inline constexpr const char* kTrafficBikeType = "Bike";
engine::SceneObject* BuildTrafficBike();
void RegisterTrafficBikeTemplate();

}  // namespace content
