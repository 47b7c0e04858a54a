/*
 * Supplies the fixed list of one-line hints that BuildSplashScene hands to its Loading component.
 * The texts are literals, copied into a new vector on each call, so no state is kept here.
 */
#include "content/scenes/LoadingTips.h"

namespace content {

// The caller owns the result and can change it without affecting later calls. The texts repeat
// rules and controls that live elsewhere, such as F or Enter to get in, so a change to one of
// those needs the same change here. The splash label that receives a tip is 1100 by 40 units at
// size 22, which leaves room for one short line.
std::vector<std::string> LoadingTips() {
    return {"Winning a level pays its reward and unlocks the next level of that mode.",
            "Coins you pick up in a level are added to your balance when you win it.",
            "In a timed level the clock counts down while you play and stops at zero.",
            "Enter the green parking bay to finish a parking level; a grey one is somebody else's.",
            "Keep out of the red zones: walking or driving into one fails the level.",
            "Some levels draw a guide line: follow it to your goal.",
            "The pause button at the top right holds the game: resume, restart or go home from there.",
            "Walk up to a car and press F or Enter to get in; the first time costs a short advertisement.",
            "A car you have left once is yours to take again for free.",
            "Space is the handbrake; the drift button lets the car slide through the corners.",
            "Coins buy cars in the garage, and the car you select waits at the start of every level.",
            "Traffic stops at red lights and for whatever stands in the road.",
            "Any car in traffic can be yours after an advertisement; its driver runs for the pavement.",
            "Ram traffic hard and cars burn out, but wreck your own car and the level is lost.",
            "Drive off past the edge of the town and you are put back on the nearest road.",
            "A car knocks over signs, bollards, fences and bins; they stand again a while after you leave."};
}

}  // namespace content
