#pragma once
// Cycles through several bikes in a scene with a next and a previous button: exactly one bike and
// its camera rig are active at a time.
#include <vector>

#include "engine/core/Component.h"

namespace engine::ui {
class Button;
}

namespace Kestro {

class KestroBikeController;

class BikeSwitcher final : public engine::Component {
public:
    std::vector<engine::Ref<KestroBikeController>> bikes;
    engine::Ref<engine::ui::Button> nextBikeButton, previousBikeButton;
    int currentBikeIndex = 0;

    void SwitchToNextBike();
    void SwitchToPreviousBike();
    // The bike at the current index, or null when the index is outside the list.
    KestroBikeController* GetCurrentBike() const;
    void EnableBike(int index);
    void DisableBike(int index);

    void OnStart() override;

private:
    void Step(int by);
};

// Two buttons for the switcher's current bike: one stands a crashed rider back on it, the other
// also puts the bike back at its start, upright and still.
class ResetBike final : public engine::Component {
public:
    engine::Ref<BikeSwitcher> bikeSwitcher;
    engine::Ref<engine::ui::Button> UnRagdollBikeButton, resetBikeButton;

    void UnRagdoll();
    void Reset();
    void OnStart() override;
};

}  // namespace Kestro
