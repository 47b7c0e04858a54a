#pragma once
// Turns a tap on a mode button into the chosen mode and announces it.
#include <vector>

#include "engine/ui/Selectable.h"

class ModeSelect final : public engine::Component {
public:
    std::vector<engine::Ref<engine::ui::Button>> modeButtons;
    std::vector<engine::Ref<engine::ui::Button>> skipLevelSelectionButtons;

    void OnModeSelect(int _index);
    void OnModeSkipLevel(int _index);
    void OnStart() override;
};
