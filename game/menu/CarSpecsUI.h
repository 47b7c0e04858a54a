/*
 * Declares a component that takes a vehicle's spec asset and shows its values as fill bars and as
 * texts, each with its own switch and optional animation.
 */
#pragma once
// The garage's performance bars and numbers for the shown vehicle, animated upwards.
#include <vector>

#include "engine/ui/Graphic.h"

class VehicleSpecsSO;

class CarSpecsUI final : public engine::Component {
public:
    bool useSpecsFiller = true;
    bool useFillerLerp = true;
    std::vector<engine::Ref<engine::ui::Image>> specsFillers;
    bool useSpecsText = true;
    bool useTextLerp = true;
    std::vector<engine::Ref<engine::ui::Text>> specsTexts;
    float lerpDuration = 3;

    void UpdateVehicleSpecs(const VehicleSpecsSO* asset);
    // 75 for 75.0, 72.5 for 72.5.
    static std::string ShortestText(float v);

private:
    // The values are passed by copy, so the routine still owns them after it suspends.
    engine::Routine FillerLerp(std::vector<float> specs);
    engine::Routine TextLerp(std::vector<float> specs);
    engine::RoutineHandle fillerRoutine_, textRoutine_;
};
