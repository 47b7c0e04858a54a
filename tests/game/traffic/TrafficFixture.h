#pragma once
// The vehicles' small world (walker, finder, coordinator, buttons, advertisement facade) with a
// traffic system on a street grid and traffic vehicles that can be taken over: each carries the
// traffic component, the hand-over, a seat with an NPC driver of a three-model driver asset and a
// health child with its wreck handling. The drivable copy is a car of the vehicles' world.
#include <string>

#include "engine/core/Template.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/traffic/TrafficDriver.h"
#include "game/traffic/TrafficVehicleDestruction.h"
#include "game/traffic/TrafficVehicleDriveable.h"
#include "game/vehicles/DriverSO.h"
#include "packages/character/CharacterParts.h"
#include "packages/traffic/TrafficSystem.h"
#include "packages/traffic/TrafficVehicle.h"
#include "packages/traffic/VehiclePool.h"
#include "tests/game/vehicles/VehiclesFixture.h"

namespace traffic_test {

using engine::SceneObject;
using engine::Vector3;

class TrafficTest : public vehicles_test::VehiclesTest {
protected:
    void BuildTraffic(bool withHealth = true) {
        drivers_.drivers = {{"TestNpc_0", {}}, {"TestNpc_1", {}}, {"TestNpc_2", {}}};
        for (int i = 0; i < 3; ++i)
            engine::RegisterTemplate("TestNpc_" + std::to_string(i),
                                     [i] { return SceneObject::Create("TestNpc_" + std::to_string(i)); });
        copyTemplate = engine::MakeTemplate("TestCopy", [this] {
            vehicles_test::TestCar c = MakeCar("Copy", {0, 0, 0});
            c.car->driver.driverSO = &drivers_;
            c.car->driver.driverTransform = c.seat;
            return c.root;
        });
        engine::RegisterTemplate("TestTraffic_Car", [this, withHealth] { return BuildTrafficCar(withHealth); });
        pool_.vehicles = {{"TestCar", "TestTraffic_Car", 1.0f}};
        SceneObject* o = Make("Traffic");
        system = o->AddComponent<traffic::TrafficSystem>();
        system->seed = 5;
        traffic::StreetGrid grid;
        grid.nodesX = grid.nodesZ = 3;
        grid.pitch = 90;
        grid.origin = {-90, 0, -90};
        system->BuildGraph(grid);
        // Parked on their lanes: the tests decide where everything is.
        system->cruiseSpeed = 0;
        system->turnSpeed = 0;
        system->Initialise(walker->transform(), 0, &pool_);
    }

    SceneObject* BuildTrafficCar(bool withHealth) {
        SceneObject* root = SceneObject::Create("TrafficCar");
        auto* box = root->AddComponent<engine::BoxCollider>();
        box->SetSize({1.9f, 1.4f, 4.4f});
        box->SetCenter({0, 0.8f, 0});
        auto* rb = root->AddComponent<engine::Rigidbody>();
        rb->SetMass(1200);
        rb->SetIsKinematic(true);
        root->AddComponent<traffic::TrafficVehicle>()->vehicleType = "TestCar";
        auto* take = root->AddComponent<TrafficVehicleDriveable>();
        take->root = root->transform();
        take->driveableTemplate = copyTemplate;
        SceneObject* seat = SceneObject::Create("DriverSeat", root->transform());
        seat->transform()->SetLocalPosition({-0.4f, 0.5f, 0.2f});
        auto* driver = seat->AddComponent<TrafficDriver>();
        driver->driverSO = &drivers_;
        take->trafficDriver = driver;
        if (withHealth) {
            SceneObject* h = SceneObject::Create("Health", root->transform());
            auto* health = h->AddComponent<character::Health>();
            health->maxHealth = 100;
            auto* d = h->AddComponent<TrafficVehicleDestruction>();
            d->destroyedPrefab = wreckTemplate;
            d->trafficCamera = walker->transform();
            if (nextComesUsed) {
                // As a vehicle the system hands out again: wrecked once already, and battered.
                d->isDestroyed = true;
                health->ChangeHealth(-70);
            }
        }
        return root;
    }

    // A traffic car on the first street lane, `s` metres along it.
    traffic::TrafficVehicle* PlaceCar(float s) { return system->PlaceVehicle("TestCar", FirstStreetLane(), s); }
    int FirstStreetLane() const {
        const auto& lanes = system->graph().lanes();
        for (int i = 0; i < static_cast<int>(lanes.size()); ++i)
            if (!lanes[static_cast<size_t>(i)].connector) return i;
        return 0;
    }
    // Puts the walker two metres beside the vehicle's left flank, facing it.
    void StandBeside(const traffic::TrafficVehicle* v) {
        const engine::Transform* t = v->transform();
        Vector3 left = -t->right();
        walker->transform()->SetPositionAndRotation(t->position() + left * 2.2f,
                                                    engine::Quaternion::LookRotation(-left));
    }
    bool InTraffic(const traffic::TrafficVehicle* v) const {
        for (traffic::TrafficVehicle* x : system->Vehicles())
            if (x == v) return true;
        return false;
    }

    DriverSO drivers_;
    traffic::VehiclePool pool_;
    engine::Template copyTemplate;
    engine::Template wreckTemplate;
    traffic::TrafficSystem* system = nullptr;
    bool nextComesUsed = false;
};

}  // namespace traffic_test
