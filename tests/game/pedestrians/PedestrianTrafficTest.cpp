// Traffic and the city's people: a traffic car's forward probe sees a pedestrian standing in its
// lane, stops short of it without touching it, and drives on once the street is clear.
#include <gtest/gtest.h>

#include "content/traffic/TrafficVehicles.h"
#include "engine/physics/BoxCollider.h"
#include "packages/traffic/TrafficSystem.h"
#include "packages/traffic/TrafficVehicle.h"
#include "packages/traffic/VehiclePool.h"
#include "tests/game/pedestrians/PedestrianWorld.h"

using namespace engine;

namespace pedestrians_test {
namespace {

class PedestrianTrafficTest : public PedestrianWorld {};

TEST_F(PedestrianTrafficTest, ATrafficCarStopsShortOfAPedestrianInItsLaneAndGoesOnWhenItHasGone) {
    content::RegisterTrafficVehicleTemplates();
    traffic::RegisterVehiclePoolAssetType();
    SceneObject* ground = Make("Ground", {0, -0.5f, 0});
    // The slab is 1 m thick and centred at y = -0.5, so its top lies at y = 0.
    ground->AddComponent<BoxCollider>()->SetSize({1000, 1, 1000});
    SceneObject* anchor = Make("Anchor");
    auto* system = Make("Traffic")->AddComponent<traffic::TrafficSystem>();
    system->seed = 77;
    traffic::StreetGrid grid;
    grid.nodesX = grid.nodesZ = 2;
    grid.pitch = 300;
    grid.origin = {-150, 0, -150};
    system->BuildGraph(grid);
    const auto* pool = LoadDataAsset<traffic::VehiclePool>(traffic::kVehiclePoolPath);
    ASSERT_NE(pool, nullptr);
    ASSERT_TRUE(system->Initialise(anchor->transform(), 0, pool));
    int lane = -1;
    // Keeps the last street lane longer than 250 m, because the test uses positions up to 160 m
    // along it. If none qualifies, the -1 stays and the assertion below ends the test.
    for (int id : system->graph().streetLanes())
        if (system->graph().lane(id).length() > 250) lane = id;
    ASSERT_GE(lane, 0);

    // The person stands 150 m along the lane and the car starts at 60, which leaves 90 m to notice
    // them and brake.
    const traffic::LanePose at = system->graph().PoseAt(lane, 150);
    SceneObject* person = Instantiate(FindTemplate("Pedestrian"), at.position, Quaternion::identity);
    traffic::TrafficVehicle* car = system->PlaceVehicle(pool->vehicles.front().type, lane, 60);
    ASSERT_NE(car, nullptr);
    StepSeconds(20);
    const auto stopped = system->StateOf(*car);
    EXPECT_LT(stopped.speed, 0.1f);
    // Adding half the length to s gives the front end: a 4 m car has to stop with s below 147.7.
    EXPECT_LT(stopped.s + car->length * 0.5f, 150.0f - 0.3f) << "short of the pedestrian";
    EXPECT_GT(stopped.s, 120.0f) << "but drove up to them";
    EXPECT_TRUE(car->onLane()) << "no contact was made";
    EXPECT_FALSE(log().Contains(LogLevel::Info, "Collision detected, triggering death"));

    // Deactivating the person clears the lane. Passing 160 means the car has driven over the spot
    // at 150 where they stood.
    person->SetActive(false);
    StepSeconds(5);
    EXPECT_GT(system->StateOf(*car).s, 160.0f);
}

}  // namespace
}  // namespace pedestrians_test
