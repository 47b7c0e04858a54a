#pragma once
// The menu's one input switch (the event-system object held by MenuManager) and the button sound,
// shared by every menu component so none of them reaches into MenuManager's fields on its own.
namespace engine {
class SceneObject;
}

namespace MenuInput {
// Turns every touch on the menu on or off; nothing happens without a MenuManager or its object.
void Set(bool on);
bool IsOn();
// Panels whose opening switches input back on when it completes (slide choreographies, faders).
// A panel shown after a closing choreography that has none of them gets input back at once, so a
// plain target panel can never leave the menu locked.
void AfterPanelShown(engine::SceneObject* panel);
void PlayButtonSound();
}  // namespace MenuInput

// Marker for components whose opening ends by switching the menu's input back on.
class IReenablesMenuInput {
public:
    virtual ~IReenablesMenuInput() = default;
};
