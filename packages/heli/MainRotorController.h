#pragma once
// The main rotor above the cabin; its speed is how much lift the flight controller can get.
#include "packages/heli/RotorController.h"

namespace heli {

class MainRotorController final : public RotorController {};

}  // namespace heli
