#pragma once
// Runs the game: opens the player's store, loads the content, initialises the event bus, boots the
// bootstrap scene and steps frames until the run ends.
#include <filesystem>
#include <iosfwd>

#include "app/Options.h"

namespace engine {
class Engine;
}

namespace app {

// Everything between an open preference store and the first frame: the content, the start choice
// of the command line, the event buses, the notification hub and the bootstrap scene. The game and
// the benchmarks that measure it start the same way.
void StartGame(engine::Engine& engine, const Options& options, const std::filesystem::path& dataDir);

// Returns the process exit status. Messages for the player go to `err`.
int RunGame(const Options& options, std::ostream& err);

}  // namespace app
