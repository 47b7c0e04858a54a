/*
 * Holds the one settings object in a function-local static, built on first use, and converts
 * speeds and indices to display units.
 */
#include "packages/car/CarSettings.h"

namespace car {
namespace {
CarGlobalSettings& Storage() {
    static CarGlobalSettings settings;
    return settings;
}
}  // namespace

CarGlobalSettings& Settings() {
    return Storage();
}
void ResetSettings() {
    // Assigns into the existing object, so references handed out by Settings() stay valid and see
    // the defaults.
    Storage() = CarGlobalSettings{};
}

float SpeedInUnit(float metersPerSecond, SpeedUnit unit) {
    // 10 m/s gives 36 km/h, or about 22.4 mph.
    float kmh = metersPerSecond * kMetersPerSecondToKmh;
    return unit == SpeedUnit::MilesPerHour ? kmh / kKmhPerMph : kmh;
}

const char* SpeedUnitLabel(SpeedUnit unit) {
    return unit == SpeedUnit::MilesPerHour ? "mph" : "km/h";
}

SpeedUnit SpeedUnitFromIndex(int index, SpeedUnit current) {
    if (index == 0) return SpeedUnit::KilometersPerHour;
    if (index == 1) return SpeedUnit::MilesPerHour;
    return current;
}

}  // namespace car
