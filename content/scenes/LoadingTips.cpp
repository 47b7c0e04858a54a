#include "content/scenes/LoadingTips.h"

namespace content {

std::vector<std::string> LoadingTips() {
    return {"Winning a level pays its reward and unlocks the next level of that mode.",
            "Coins you pick up in a level are added to your balance when you win it.",
            "In a timed level the clock counts down while you play and stops at zero.",
            "Enter the green parking bay to finish a parking level; a grey one is somebody else's.",
            "Keep out of the red zones: stepping into one fails the level.",
            "Some levels draw a guide line: follow it to your goal.",
            "The pause button at the top right holds the game: resume, restart or go home from there."};
}

}  // namespace content
