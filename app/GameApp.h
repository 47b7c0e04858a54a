#pragma once
// Runs the game: opens the player's store, loads the content, initialises the event bus, boots the
// bootstrap scene and steps frames until the run ends.
#include <iosfwd>

#include "app/Options.h"

namespace app {

// Returns the process exit status. Messages for the player go to `err`.
int RunGame(const Options& options, std::ostream& err);

}  // namespace app
