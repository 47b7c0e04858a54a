#pragma once
// A fingerprint of the game's state at one moment: every object's name, active flag and exact
// pose, and every stored preference. Two runs with the same seed and input must agree on it.
#include <string>

namespace engine {
class Engine;
}

namespace app {
std::string StateHash(engine::Engine& engine);
}
