#pragma once
// On every traffic vehicle the player may take: swaps it for a drivable copy at the same pose,
// takes it out of traffic (the traffic system gets a new vehicle of the same type somewhere
// around, so the street stays as busy) and announces the driver the copy must seat.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Template.h"
#include "game/vehicles/ITrafficDriveable.h"

class TrafficDriver;

class TrafficVehicleDriveable final : public engine::Component, public Driveable::ITrafficDriveable {
public:
    // Editor data.
    engine::Ref<engine::Transform> root;  // carries the traffic package's vehicle component
    engine::Template driveableTemplate;
    engine::Ref<TrafficDriver> trafficDriver;

    engine::Template DriveableTemplate() const { return driveableTemplate; }

    Driveable::IDriveable* SpawnDriveableAndRespawnAI(engine::Vector3 spawnPosition,
                                                      engine::Quaternion spawnRotation) override;

    void OnCreate() override;
};
