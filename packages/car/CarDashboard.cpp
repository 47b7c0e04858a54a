/*
 * Formats speed and gear as text and writes them to the HUD on each update. The source is the
 * reading callback if set, then the given car, then the scene manager's active vehicle. The unit
 * label is written before that choice, so it stays current even without a source.
 */
#include "packages/car/CarDashboard.h"

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/ui/Graphic.h"
#include "packages/car/CarController.h"
#include "packages/car/CarSceneManager.h"
#include "packages/car/CarSettings.h"

namespace car {

std::string CarDashboard::GearLabel(int gear, bool engineRunning) {
    if (!engineRunning || gear == 0) return "N";
    if (gear < 0) return "R";
    return std::to_string(gear);
}

std::string CarDashboard::SpeedLabel(float speedInUnit) {
    // Not-a-number and infinity have no integer to round to, so they show as 0.
    if (!std::isfinite(speedInUnit)) return "0";
    return std::to_string(engine::Mathf::RoundToInt(std::fabs(speedInUnit)));
}

void CarDashboard::OnUpdate() {
    if (unitText) unitText->text = SpeedUnitLabel(Settings().speedUnit);
    if (reading) {
        DashboardReading r;
        if (!reading(r)) return;
        if (speedText) speedText->text = SpeedLabel(SpeedInUnit(std::fabs(r.metersPerSecond), Settings().speedUnit));
        if (gearText) gearText->text = GearLabel(r.gear, r.engineRunning);
        return;
    }
    CarController* c = car.get();
    if (!c)
        if (CarSceneManager* m = CarSceneManager::Instance()) c = m->activePlayerVehicle.get();
    if (!c) return;
    if (speedText) speedText->text = SpeedLabel(c->speed());
    if (gearText) gearText->text = GearLabel(c->currentGear(), c->engineRunning());
}

}  // namespace car
