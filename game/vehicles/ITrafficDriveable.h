#pragma once
// A vehicle of the city's traffic that the player may take over. The enter/exit coordinator and
// the finder only know this contract; the traffic side (game/traffic) fulfils it by swapping the
// traffic vehicle for a drivable copy.
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace Driveable {

class IDriveable;

class ITrafficDriveable {
public:
    virtual ~ITrafficDriveable() = default;
    // Puts a drivable copy of this vehicle at the given pose and takes the traffic vehicle out of
    // traffic; nullptr (and the entry is cancelled) when no copy could be made.
    virtual IDriveable* SpawnDriveableAndRespawnAI(engine::Vector3 spawnPosition, engine::Quaternion spawnRotation) = 0;
};

}  // namespace Driveable
