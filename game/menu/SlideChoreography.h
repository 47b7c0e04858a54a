#pragma once
// The staggered slide-in and slide-out shared by the main menu, mode and level panels: a list of
// paused, replayable slides, counters of running slides, and the reverse stack the exit pops.
// Rebuilding kills the previous slides first, so a panel opened twice in a row never has an old
// slide report into the new counters.
#include <functional>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/tween/Tween.h"

namespace engine {
class SceneObject;
}

class SlideChoreography {
public:
    std::vector<engine::tween::Tween> tweeners;
    std::vector<engine::tween::Tween> reverseStack;  // back() is the top
    int activeForwardTweens = 0;
    int activeReverseTweens = 0;

    // Kills every slide of the previous opening and empties both lists.
    void Reset();
    // Wires a built slide into the counters and both lists; `onAllForward` runs once the last
    // running slide completes.
    void Add(engine::tween::Tween slide, std::function<void()> onAllForward);
    void PlayForward();
    // Pops the top slide, has its rewind report to `onRewound`, and plays it backwards.
    bool PopBackwards(std::function<void()> onRewound);
    // Plays the reverse stack back, one slide every 0.1 s, each reporting to `onRewound` when it is
    // back; with no slides `onRewound` runs at once.
    engine::Routine PlayAllBackwards(std::function<void()> onRewound);
    // Counts one slide back; true once it was the last of the exit.
    bool LastReverseDone() { return --activeReverseTweens <= 0; }
    // The exit's hand-over: `own` hidden, `next` shown, the slides forgotten.
    void HandOver(engine::SceneObject* own, engine::SceneObject* next);
    ~SlideChoreography() { Reset(); }

private:
    void CheckForward(const std::function<void()>& onAllForward);
};
