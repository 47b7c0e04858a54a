#pragma once
// A mode's level countdown: counts down while GameManager says the timer runs and shows
// "MM:SS", or the bare seconds in red once ten seconds or less are left. Running out of time only
// stops the countdown; the level is neither won nor lost by it.
#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"

class GameManager;

class TimerController final : public engine::Component {
public:
    // Editor data.
    engine::Ref<engine::SceneObject> clockObj;
    engine::Ref<engine::ui::Text> timerText;
    bool useSeconds = true;  // false: `time` is given in minutes
    float time = 0;          // remaining seconds (after the conversion at start)

    float minutes = 0, seconds = 0;  // last displayed parts
    engine::Ref<GameManager> gameManager;

    // Editor-bound: switches the countdown, the clock icon and the text together.
    void TimeRunningState(bool _state);
    // Shows a remaining time the way the countdown does.
    void DisplayTime(float timeToDisplay);

    void OnStart() override;
    void OnUpdate() override;
};
