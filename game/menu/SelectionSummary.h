#pragma once
// A label that always reads the menu's current choice (mode, level, vehicle) from the setup asset.
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"

class SelectionSummary final : public engine::Component {
public:
    engine::Ref<engine::ui::Text> label;
    std::vector<std::string> modeNames;
    bool showVehicle = false;
    bool onlyVehicle = false;  // "Driving: <car>" alone
    std::vector<std::string> vehicleNames;
    void OnUpdate() override;
};
