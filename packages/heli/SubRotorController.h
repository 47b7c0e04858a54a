#pragma once
// The tail rotor: spins about the tail's side axis, faster than the main rotor.
#include "packages/heli/RotorController.h"

namespace heli {

class SubRotorController final : public RotorController {
public:
    SubRotorController() {
        spinAxis = engine::Vector3::right;
        maxSpeed = 3600.0f;
    }
};

}  // namespace heli
