#pragma once
// A bare test bike with the proportions of a small sports bike: 1.4 m between the axles, 0.32 m
// wheels, a fork raked back 15 degrees, a frozen-rotation body on the ignore-ray layer, bound to
// W/S accelerate and reverse, A/D steer, Space hand brake and left Shift wheelie.
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/math/Vector.h"
#include "game/bike/KestroBikeController.h"

namespace bike_test {

struct RigOptions {
    bool skidmarks = true;
    bool smoke = true;
    bool sounds = true;
};

// Builds the bike as one template (so the controller sees its whole hierarchy on creation) with
// its root at `at`.
Kestro::KestroBikeController* MakeTestBike(engine::Vector3 at, RigOptions options = {});
// A 1 km static floor whose top is at y = 0.
engine::SceneObject* MakeFloor();

}  // namespace bike_test
