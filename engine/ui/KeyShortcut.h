#pragma once
// A keyboard shortcut for a button the player uses often (F enters a car, Escape pauses): a key
// going down clicks the button on this object, but only while a player could click it, so a hidden
// enter button is not pressed from the keyboard either.
#include <vector>

#include "engine/core/Component.h"
#include "engine/input/Input.h"

namespace engine::ui {

class KeyShortcut final : public Component {
public:
    std::vector<KeyCode> keys;  // any of them clicks
    void OnUpdate() override;
};

}  // namespace engine::ui
