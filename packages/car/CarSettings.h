#pragma once
// The car package's global settings: one set per process, written by the game (settings screen,
// drift button) and read by every car controller at each physics step.
namespace car {

enum class SpeedUnit : int { KilometersPerHour = 0, MilesPerHour = 1 };
enum class MobileControllerType : int { TouchScreenButtons = 0, SteeringWheel = 1, Gyro = 2 };

// Driving behaviours by index; the game's drift button switches between these two.
inline constexpr int kNormalBehaviour = 2;
inline constexpr int kDriftBehaviour = 4;

inline constexpr float kMetersPerSecondToKmh = 3.6f;
inline constexpr float kKmhPerMph = 1.609344f;

struct CarGlobalSettings {
    int selectedBehaviour = kNormalBehaviour;
    SpeedUnit speedUnit = SpeedUnit::KilometersPerHour;
    MobileControllerType mobileController = MobileControllerType::SteeringWheel;
};

// The process-wide settings (outlive scenes, like the stored preferences they mirror).
CarGlobalSettings& Settings();
// Back to the defaults above (tests, a fresh run).
void ResetSettings();

// A speed in m/s shown in the given unit.
float SpeedInUnit(float metersPerSecond, SpeedUnit unit);
// "km/h" or "mph".
const char* SpeedUnitLabel(SpeedUnit unit);
// Settings value (0 or 1) to unit; any other value keeps `current`.
SpeedUnit SpeedUnitFromIndex(int index, SpeedUnit current);

}  // namespace car
