#pragma once
// The driving HUD's read-outs: speed in the unit the settings ask for, the unit's label and the
// gear ("R", "N", "1".."6"). It reads the car it is given, or else the scene manager's active
// player vehicle, every frame; a HUD for some other vehicle (the bike's) hands it a reading instead.
#include <functional>
#include <string>

#include "engine/core/Component.h"

namespace engine::ui {
class Text;
}

namespace car {

class CarController;

// What a speedometer shows: the speed in metres per second, the gear (negative = reverse) and
// whether the engine runs.
struct DashboardReading {
    float metersPerSecond = 0;
    int gear = 0;
    bool engineRunning = false;
};

class CarDashboard final : public engine::Component {
public:
    engine::Ref<CarController> car;  // empty: the car the player drives now
    // Set: shown instead of any car; returning false leaves the numbers as they are.
    std::function<bool(DashboardReading&)> reading;
    engine::Ref<engine::ui::Text> speedText;
    engine::Ref<engine::ui::Text> unitText;
    engine::Ref<engine::ui::Text> gearText;

    // "R" in reverse, "N" when neutral or the engine is off, else the gear's number.
    static std::string GearLabel(int gear, bool engineRunning);
    // Whole units, rounded half to even like every number the HUD shows.
    static std::string SpeedLabel(float speedInUnit);

    void OnUpdate() override;
};

}  // namespace car
