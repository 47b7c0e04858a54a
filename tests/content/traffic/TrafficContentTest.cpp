// The city's traffic as content: the vehicle pool asset, the vehicle models, and the city's traffic
// following the stored density, the settings and the active player.
#include <gtest/gtest.h>

#include <string>

#include "content/traffic/CityTraffic.h"
#include "content/traffic/TrafficVehicles.h"
#include "content/world/CityEnvironment.h"
#include "engine/core/Engine.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/persist/DataAssets.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/GameDataAssets.h"
#include "packages/traffic/TrafficSignals.h"
#include "packages/traffic/TrafficSystem.h"
#include "packages/traffic/TrafficVehicle.h"
#include "packages/traffic/VehiclePool.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using testing_support::WorldTest;

namespace {

// Every test starts and ends with empty preferences, because the traffic density is read from
// them.
class TrafficContentTest : public WorldTest {
protected:
    // The asset types and vehicle templates are registered first, since the tests load the setup
    // and pool assets and look templates up by name.
    void SetUp() override {
        RegisterGameDataAssetTypes();
        traffic::RegisterVehiclePoolAssetType();
        content::RegisterTrafficVehicleTemplates();
        Prefs::DeleteAll();
    }
    void TearDown() override { Prefs::DeleteAll(); }
    // The key comes from the setup asset, so the tests follow it if it is renamed there. It works
    // only after SetUp has registered the asset types.
    static std::string DensityKey() { return LoadDataAsset<SetupSO>(AssetPaths::kSetup)->trafficDensityPref; }
};

TEST_F(TrafficContentTest, ThePoolNamesAtLeastFiveTypesEachWithATemplateAndThePoliceAmongThem) {
    const auto* pool = LoadDataAsset<traffic::VehiclePool>(traffic::kVehiclePoolPath);
    ASSERT_NE(pool, nullptr);
    ASSERT_GE(pool->vehicles.size(), 5u);
    EXPECT_NE(pool->Find("Police"), nullptr);
    for (const traffic::VehiclePoolEntry& e : pool->vehicles) {
        // An entry needs both a positive weight and a template that can be found under its name.
        EXPECT_GT(e.weight, 0) << e.type;
        EXPECT_TRUE(FindTemplate(e.templateName)) << e.templateName;
    }
}

TEST_F(TrafficContentTest, EveryModelIsAKinematicTrafficVehicleWhoseColliderFitsItsSize) {
    for (const std::string& type : content::TrafficVehicleTypes()) {
        // Placed at the origin without rotation, so the world heights measured below are heights
        // above the road at y = 0.
        SceneObject* v = Instantiate(FindTemplate(content::TrafficTemplateName(type)), {0, 0, 0}, Quaternion::identity);
        ASSERT_NE(v, nullptr) << type;
        auto* tv = v->GetComponent<traffic::TrafficVehicle>();
        ASSERT_NE(tv, nullptr) << type;
        EXPECT_EQ(tv->vehicleType, type);
        auto* rb = v->GetComponent<Rigidbody>();
        ASSERT_NE(rb, nullptr);
        EXPECT_TRUE(rb->isKinematic());
        auto* box = v->GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_FLOAT_EQ(box->size().z, tv->length) << type;
        EXPECT_FLOAT_EQ(box->size().x, tv->width) << type;
        // Centre minus half the height is the underside of the box: a centre at 0.8 with a height
        // of 1.0 gives 0.3, within the 0.45 allowed.
        EXPECT_NEAR(box->center().y - box->size().y * 0.5f, 0.0f, 0.45f) << type << " sits low on the road";
        // Four wheels touching the road and enough pieces to read as a vehicle.
        int wheels = 0;
        // Only direct children of Body are counted, and rfind from position 0 matches the prefix
        // at the very start of the name.
        for (Transform* t : v->transform()->Find("Body")->children())
            if (t->gameObject()->name().rfind("Wheel", 0) == 0) {
                ++wheels;
                // The x scale is taken as the wheel's diameter, so a wheel scaled to 0.7 must have
                // its centre at 0.35.
                EXPECT_NEAR(t->position().y - t->lossyScale().x * 0.5f, 0.0f, 0.01f) << type;
            }
        EXPECT_EQ(wheels, 4) << type;
        EXPECT_GE(v->GetComponentsInChildren<MeshRenderer>().size(), 14u) << type;
        const bool emergency = type == "Police" || type == "Ambulance";
        // Comparing with the flag tests both ways: emergency vehicles must have the lamp and all
        // other types must lack it.
        EXPECT_EQ(v->transform()->Find("LightBar/Red") != nullptr, emergency) << type;
        EXPECT_EQ(v->transform()->Find("LightBar/Blue") != nullptr, emergency) << type;
    }
    EXPECT_EQ(content::BuildTrafficVehicle("Spaceship"), nullptr);
}

TEST_F(TrafficContentTest, TheCityDrivesTheStoredDensityAroundThePlayerAndFollowsTheSettings) {
    // The density and the tagged player are in place before the city is built, so its traffic
    // finds both when it starts. 12.4 becomes 12.
    Prefs::SetFloat(DensityKey(), 12.4f);
    SceneObject* player = Make("Player");
    player->SetTag("Player");
    SceneObject* city = content::BuildCityEnvironment();
    Step(2);
    auto* system = city->GetComponentInChildren<traffic::TrafficSystem>();
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(system->IsInitialised());
    EXPECT_EQ(system->VehicleCount(), 12) << "the stored density, as a whole number of vehicles";
    EXPECT_EQ(system->camera(), player->transform());
    EXPECT_GT(system->graph().laneCount(), 400);

    // The settings are saved with the top density.
    Prefs::SetFloat(DensityKey(), 100.0f);
    // No Step follows the event, so the count must be right as soon as Raise returns. The same
    // holds for the change of player below.
    Tovrin::Events::EventBus<OnSettingSave>::Raise({});
    EXPECT_EQ(system->VehicleCount(), 100);

    // The player takes a car: traffic now gathers around it.
    SceneObject* car = Make("PlayerCar");
    Tovrin::Events::EventBus<Driveable::Core::OnActivePlayer>::Raise(Driveable::Core::OnActivePlayer(car->transform()));
    EXPECT_EQ(system->camera(), car->transform());

    // Traffic moves.
    auto* first = system->Vehicles().front();
    Vector3 before = first->transform()->position();
    StepSeconds(4);
    EXPECT_GT(Vector3::Distance(before, first->transform()->position()), 1.0f);
    Destroy(city);
    Step();
}

TEST_F(TrafficContentTest, SignalsStandAtEveryLitJunctionAndShowWhatTheLightsSay) {
    SceneObject* city = content::BuildCityEnvironment();
    Step(2);
    auto* system = city->GetComponentInChildren<traffic::TrafficSystem>();
    ASSERT_NE(system, nullptr);
    int approaches = 0;
    // Only junctions of three or more streets are lit: a crossing of four adds 4 heads, a bend
    // joining two adds none.
    for (const traffic::Intersection& n : system->graph().intersections())
        if (n.approaches >= 3) approaches += n.approaches;
    auto* signals = city->GetComponentInChildren<traffic::TrafficSignals>();
    ASSERT_NE(signals, nullptr);
    EXPECT_EQ(static_cast<int>(signals->heads.size()), approaches) << "one head per street at every lit junction";
    bool sawRed = false, sawGreen = false;
    // 1800 frames looked at every 30, which makes 60 samples, enough for the lights to show both
    // colours.
    for (int frame = 0; frame < 60 * 30; frame += 30) {
        Step(30);
        for (const traffic::TrafficSignals::Head& h : signals->heads) {
            const bool green = system->IsGreen(h.node, h.axis);
            // Exactly one of the two lamps is on, and it must agree with what the system tells the
            // vehicles for that node and axis.
            ASSERT_EQ(h.greenLamp->activeSelf(), green);
            ASSERT_EQ(h.redLamp->activeSelf(), !green);
            // Gathered over all heads and samples: each colour has to turn up somewhere, not on
            // every head.
            sawRed |= !green, sawGreen |= green;
        }
    }
    EXPECT_TRUE(sawRed && sawGreen);
    Destroy(city);
    Step();
}

TEST_F(TrafficContentTest, AStoredZeroMeansNoTrafficAndNothingStoredTheDefault) {
    // This has to come before the first SetFloat, while the preferences are still empty from
    // SetUp.
    EXPECT_EQ(CityTraffic::StoredDensity(), CityTraffic::kDefaultDensity);
    Prefs::SetFloat(DensityKey(), 0.0f);
    SceneObject* city = content::BuildCityEnvironment();
    Step(2);
    auto* system = city->GetComponentInChildren<traffic::TrafficSystem>();
    ASSERT_NE(system, nullptr);
    // No traffic is a valid state: the system still starts up, just with no vehicles.
    EXPECT_TRUE(system->IsInitialised());
    EXPECT_EQ(system->VehicleCount(), 0);
    Prefs::SetFloat(DensityKey(), -3.0f);
    EXPECT_EQ(CityTraffic::StoredDensity(), 0) << "a negative stored value is no traffic, not an error";
    // Rounded to the nearest whole number, not cut off: 7.6 gives 8, where the 12.4 used earlier
    // gives 12.
    Prefs::SetFloat(DensityKey(), 7.6f);
    EXPECT_EQ(CityTraffic::StoredDensity(), 8);
    Destroy(city);
    Step();
}

}  // namespace
