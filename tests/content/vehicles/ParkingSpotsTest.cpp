// Kerbside parking in the city: spots on the streets' parking strips, clear of crossings, the
// plaza and each other, the same for a seed; cars parked on them stand still where they are put.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "content/vehicles/CarModels.h"
#include "content/world/CityEnvironment.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "packages/car/CarController.h"
#include "tests/support/HeadlessWorld.h"

namespace content_test {
namespace {
using namespace engine;

// Distance from the nearest street's centre line, and from the nearest crossing along it.
constexpr float kHalf = 7 * 84.0f * 0.5f;
float Wrap(float v) {
    return v + kHalf - std::floor((v + kHalf) / 84.0f) * 84.0f;
}  // 0..84 past a line
float FromLine(float v) {
    float m = Wrap(v);
    return std::min(m, 84.0f - m);
}

TEST(ParkingSpotsTest, SpotsLieOnTheParkingStripsClearOfCrossingsAndEachOther) {
    const std::vector<content::ParkingSpot> spots = content::CityParkingSpots(60, 7);
    ASSERT_EQ(spots.size(), 60u);
    for (size_t i = 0; i < spots.size(); ++i) {
        const content::ParkingSpot& s = spots[i];
        const bool alongX = std::fmod(s.yaw, 180.0f) != 0;  // heading east or west
        const float across = alongX ? FromLine(s.position.z) : FromLine(s.position.x);
        const float along = alongX ? FromLine(s.position.x) : FromLine(s.position.z);
        EXPECT_NEAR(across, 5.7f, 0.01f) << i << ": on the parking strip";
        EXPECT_GT(along, 12.9f) << i << ": clear of the crossing";
        EXPECT_FALSE(std::fabs(s.position.x) < 34 && std::fabs(s.position.z) < 34) << i << ": not on the plaza";
        EXPECT_GE(s.vehicleIndex, 0);
        EXPECT_LT(s.vehicleIndex, content::kGarageCarCount);
        for (size_t j = 0; j < i; ++j)
            EXPECT_GT(Vector3::Distance(s.position, spots[j].position), 7.9f) << i << " and " << j;
    }
    // Right-hand traffic: a car heading east parks on the south side of its street.
    for (const auto& s : spots)
        if (s.yaw == 90.0f) {
            const float offset = Wrap(s.position.z);
            EXPECT_GT(offset, 42.0f) << "south of the centre line";
        }
    // The same seed gives the same spots; another seed others.
    const auto again = content::CityParkingSpots(60, 7);
    const auto other = content::CityParkingSpots(60, 8);
    int same = 0;
    for (size_t i = 0; i < spots.size(); ++i) {
        EXPECT_EQ(again[i].position, spots[i].position);
        EXPECT_EQ(again[i].vehicleIndex, spots[i].vehicleIndex);
        same += other[i].position == spots[i].position;
    }
    EXPECT_LT(same, 5);
    EXPECT_TRUE(content::CityParkingSpots(0, 7).empty());
}

TEST(ParkingSpotsTest, CarsParkedOnTheSpotsStandStill) {
    testing_support::HeadlessWorld world{0.02f};
    {
        BuildScope scope;
        content::BuildCityEnvironment();
    }
    std::vector<SceneObject*> cars;
    const auto spots = content::CityParkingSpots(24, 11);
    for (const auto& s : spots) {
        SceneObject* car = content::BuildCar(s.vehicleIndex);
        car->transform()->SetPositionAndRotation(s.position, Quaternion::Euler(0, s.yaw, 0));
        cars.push_back(car);
    }
    world.StepSeconds(3);
    for (size_t i = 0; i < cars.size(); ++i) {
        Transform* t = cars[i]->transform();
        EXPECT_LT(Vector3::Angle(t->up(), Vector3::up), 2.0f) << i;
        Vector3 moved = t->position() - spots[i].position;
        EXPECT_LT(Vector3(moved.x, 0, moved.z).Magnitude(), 0.1f) << i << ": nothing pushed it";
        EXPECT_NEAR(t->position().y, 0.0f, 0.15f) << i;
    }
}

TEST(BoostPadsTest, PadsAcrossTheStreetsBoostACarDrivingOverThem) {
    testing_support::HeadlessWorld world{0.02f};
    SceneObject* city = nullptr;
    {
        BuildScope scope;
        city = content::BuildCityEnvironment();
    }
    Transform* pads = city->transform()->Find("BoostPads");
    ASSERT_NE(pads, nullptr);
    ASSERT_GE(pads->childCount(), 4);
    for (int i = 0; i < pads->childCount(); ++i) {
        SceneObject* pad = pads->GetChild(i)->gameObject();
        EXPECT_EQ(pad->tag(), "Boost");
        auto* volume = pad->GetComponent<BoxCollider>();
        ASSERT_NE(volume, nullptr);
        EXPECT_TRUE(volume->isTrigger());
        // On a street: one coordinate on a street's centre line.
        Vector3 p = pad->transform()->position();
        EXPECT_LT(std::min(FromLine(p.x), FromLine(p.z)), 0.01f) << i;
    }
    for (const auto& s : content::CityParkingSpots(400, 3))
        for (int i = 0; i < pads->childCount(); ++i)
            EXPECT_GT(Vector3::Distance(s.position, pads->GetChild(i)->position()), 6.0f) << "no car parks on a pad";

    // A car 40 m before the first pad, heading for it.
    Vector3 pad = pads->GetChild(0)->position();
    SceneObject* root = content::BuildCar(0);
    root->transform()->SetPositionAndRotation({pad.x - 40, 0.02f, pad.z - 3.5f}, Quaternion::Euler(0, 90, 0));
    world.StepSeconds(1);
    auto* c = root->GetComponent<car::CarController>();
    std::vector<bool> raised;
    c->OnBoostState.AddListener([&](bool on) { raised.push_back(on); });
    c->SetEnabled(true);
    c->canControl = true;
    c->useKeyboardInput = false;
    c->StartEngine();
    c->SetDriverInput(1, 0, false);
    world.StepSeconds(8);
    EXPECT_EQ(raised, (std::vector<bool>{true, false}));
    EXPECT_GT(root->transform()->position().x, pad.x + 5);
}

}  // namespace
}  // namespace content_test
