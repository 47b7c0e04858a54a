#pragma once
// What an input file's drive goals steer: the player's walker or vehicle, read from the game.
#include <optional>

#include "engine/input/InputScript.h"

namespace app {

// Nothing while no level runs or while the clone walks to a door or climbs in or out (the game
// moves it then, not the player).
std::optional<engine::PilotView> PlayerPilotView();

}  // namespace app
