#pragma once
// Joins the on-screen joystick and the run button to whichever walker the player has now (a
// character swap hands them to the new one): the run button switches running on and off, the
// joystick hears the walker's sprint state to offer its run lock, and while the lock holds the
// walker keeps running with no button held. Hidden (the player drives), the joystick lets go of
// its axes, so a locked run never carries over into a vehicle.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"

namespace character {
class ThirdPersonCharacter;
}
namespace engine::ui {
class Button;
}
class CharacterJoystick;

class OnFootTouchControls final : public engine::Component {
public:
    // Editor data.
    engine::Ref<CharacterJoystick> joystick;
    engine::Ref<engine::ui::Button> runButton;
    std::string runLabel = "Run";
    std::string runningLabel = "Running";

    // The walker the controls drive now: the coordinator's walking character.
    character::ThirdPersonCharacter* Walker() const;
    void ToggleRun();

    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    void Follow(character::ThirdPersonCharacter* walker);
    engine::Ref<character::ThirdPersonCharacter> followed_;
    engine::Hook<bool>::Subscription sprintSubscription_;
    engine::Hook<bool>::Subscription lockSubscription_;
    bool shownOn_ = false;
};
