#pragma once
// What the player currently controls; the numeric values are part of the contract.
namespace Driveable::Core {
enum class ControllerType { None = 0, TPS = 1, TPSDriveable = 2, TPSDriveableBrain = 3, TPSExitDriveable = 4, Car = 5, Bike = 6, Helicopter = 7 };
}
