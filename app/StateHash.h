#pragma once
// A fingerprint of the game's state at one moment: every object's name, active flag and exact
// pose, every rigid body's pose and velocities as the simulation holds them, the random
// generator's state, and every stored preference. Two runs with the same seed and input must
// agree on it; a run that drifted in any of these shows a different hash.
#include <string>

namespace engine {
class Engine;
}

namespace app {
std::string StateHash(engine::Engine& engine);
}
