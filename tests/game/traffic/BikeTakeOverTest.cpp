// Taking a motorbike from traffic: the game's own traffic bike carries an NPC rider of the traffic
// driver list, and a paid advertisement swaps it for the rideable bike of the same model at the
// same pose, with the same rider on it, who is pulled off and runs away. Wrecked, a traffic bike
// leaves its loose bike and traffic gets a new one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/Content.h"
#include "content/gameplay/GameplayParts.h"
#include "content/traffic/TrafficBikes.h"
#include "content/traffic/TrafficGameplay.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/traffic/NPCDriverController.h"
#include "game/vehicles/AnimatorIK.h"
#include "game/vehicles/DriveableBike.h"
#include "game/vehicles/DriverSO.h"
#include "tests/game/traffic/LogText.h"
#include "tests/game/traffic/TrafficFixture.h"

namespace traffic_test {
namespace {

class BikeTakeOverTest : public TrafficTest {
protected:
    void SetUp() override {
        // Templates are looked up by name later on, so registration comes before anything that
        // builds or spawns.
        content::RegisterContent(engine());
        content::gameplay::RegisterDrivingTemplates();
        BuildWorld();
        // The player's clone is the game's own: it plays the grab, pull and mounting clips.
        coordinator->tpsCharacter.tpsGetToDriveableCharacter = engine::FindTemplate("PlayerClone");
        BuildTraffic(false);
        // The bike is the pool's only entry, so the tests that count vehicles or check a
        // replacement's type deal with bikes alone.
        pool_.vehicles = {{content::kTrafficBikeType, "Traffic_Bike", 1.0f}};
    }
    traffic::TrafficVehicle* PlaceBike(float s) {
        return system->PlaceVehicle(content::kTrafficBikeType, FirstStreetLane(), s);
    }
    // The first of a few traffic bikes whose rider is not model 0 of the list, so "the same rider"
    // cannot pass by the copy falling back to the first model.
    traffic::TrafficVehicle* BikeWithRiderOtherThanFirst() {
        // The four stand 15 apart on the same lane. If all four riders turn out to be model 0 the
        // result is nullptr, and the caller's ASSERT_NE ends the test.
        traffic::TrafficVehicle* bikes[4] = {PlaceBike(20), PlaceBike(35), PlaceBike(50), PlaceBike(65)};
        // driverIndex means something only after the rider has been seated, which happens during
        // these steps.
        Step(2);
        for (traffic::TrafficVehicle* v : bikes)
            if (v && v->GetComponent<TrafficVehicleDriveable>()->trafficDriver->driverIndex != 0) return v;
        return nullptr;
    }
    // Before the swap the coordinator's driveable is the traffic bike itself, so the result stands
    // for the copy only after the takeover. It is null while the coordinator has no driveable.
    DriveableBike* Copy() const {
        engine::Transform* t = coordinator->driveable.get();
        return t ? t->gameObject()->GetComponent<DriveableBike>() : nullptr;
    }
    // Clicks the enter button and waits out the advertisement (the reward comes when it closes).
    void ClickEnterAndWatch(engine::Ref<traffic::TrafficVehicle> bike) {
        Click("HudCanvas/EnterButton");
        // Stops as soon as the traffic bike is destroyed. After 400 steps it gives up without
        // failing, so the caller has to check what came of it.
        for (int i = 0; i < 400 && bike; ++i) Step();
    }
};

TEST_F(BikeTakeOverTest, ATrafficBikeCarriesARiderOfTheTrafficListAstrideWithHandsOnTheGripsAndFeetOnThePegs) {
    traffic::TrafficVehicle* v = PlaceBike(30);
    ASSERT_NE(v, nullptr);
    Step(2);
    auto* take = v->GetComponent<TrafficVehicleDriveable>();
    ASSERT_NE(take, nullptr);
    ASSERT_NE(take->trafficDriver, nullptr);
    EXPECT_EQ(take->DriveableTemplate().name(),
              content::gameplay::DriveableBikeTemplateName(content::kTrafficBikeModel));
    EXPECT_EQ(v->transform()->Find("Rider"), nullptr) << "no plain model any more: a driver of the list";
    SceneObject* rider = take->trafficDriver->driverClone.get();
    ASSERT_NE(rider, nullptr);
    const auto* list = engine::LoadDataAsset<DriverSO>(content::kTrafficDriversPath);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(take->trafficDriver->driverSO, list);
    // The clone carries its template's name, so the name proves that the model belongs to
    // driverIndex.
    EXPECT_EQ(rider->name(), list->drivers[static_cast<size_t>(take->trafficDriver->driverIndex)].driverTemplate);
    EXPECT_EQ(rider->transform()->parent(), take->trafficDriver->transform());
    auto* rig = rider->GetComponentInChildren<AnimatorIK>(true);
    ASSERT_NE(rig, nullptr);
    engine::Transform* root = v->transform();
    EXPECT_EQ(rig->leftHandIK.get(), root->Find("ForkPivot/BikeSteering/LeftGrip"));
    EXPECT_EQ(rig->rightHandIK.get(), root->Find("ForkPivot/BikeSteering/RightGrip"));
    EXPECT_EQ(rig->leftFootIK.get(), root->Find("LeftFootPeg"));
    EXPECT_EQ(rig->rightFootIK.get(), root->Find("RightFootPeg"));
    // The four comparisons above would also hold if the rig targets and the searched children were
    // both null. These two checks rule that out for a hand and a foot.
    EXPECT_NE(rig->leftHandIK.get(), nullptr);
    EXPECT_NE(rig->leftFootIK.get(), nullptr);
}

TEST_F(BikeTakeOverTest,
       ThePaidAdvertisementSwapsTheBikeForTheRideableOneAtItsPoseWithTheSameRiderWhoIsPulledOffAndRuns) {
    traffic::TrafficVehicle* v = BikeWithRiderOtherThanFirst();
    ASSERT_NE(v, nullptr);
    auto* take = v->GetComponent<TrafficVehicleDriveable>();
    // Name, pose and count are copied now because v is destroyed by the swap; from then on only
    // the Ref may be asked about it.
    const std::string rider = take->trafficDriver->driverClone->name();
    const Vector3 pose = v->transform()->position();
    const engine::Quaternion turn = v->transform()->rotation();
    const int before = system->VehicleCount();
    engine::Ref<traffic::TrafficVehicle> taken(v);
    StandBeside(v);
    WaitForScan();
    ASSERT_TRUE(Shown(enterButton));
    EXPECT_EQ(coordinator->driveable.get(), v->transform());
    EXPECT_TRUE(BadgeShown()) << "a bike from traffic always costs an advertisement";

    ClickEnterAndWatch(taken);
    EXPECT_EQ(RewardedShown(), 1);
    DriveableBike* copy = Copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_LT(Vector3::Distance(copy->root->position(), pose), 1e-4f);
    // A quaternion and its negative describe the same turn, hence the absolute value. A dot
    // product of 0.9999 allows about 1.6 degrees of difference.
    EXPECT_GT(std::fabs(engine::Quaternion::Dot(copy->root->rotation(), turn)), 0.9999f);
    engine::Ref<SceneObject> npc(copy->npcDriver());
    ASSERT_TRUE(npc);
    EXPECT_EQ(npc->name(), rider) << "the same person sits on the copy";
    EXPECT_EQ(npc->transform()->parent(), copy->driverSeatTransform.get());
    Step();
    EXPECT_FALSE(taken) << "the traffic bike is gone";
    EXPECT_EQ(system->VehicleCount(), before) << "and a new one rides somewhere else";

    bool riding = false;
    // The grab, pull and mounting clips take many steps. The loop ends on the first step with the
    // player riding, and running out of steps fails the assertion below.
    for (int i = 0; i < 2000 && !riding; ++i) {
        Step();
        riding = copy->isRidden();
    }
    ASSERT_TRUE(riding);
    EXPECT_TRUE(log().Contains("Riding Vehicle_Bike_0"));
    EXPECT_EQ(copy->driver.driverSO, nullptr);
    ASSERT_TRUE(npc) << "pulled off, he is on his feet for a while";
    EXPECT_EQ(npc->transform()->parent(), nullptr);
    auto* runner = npc->GetComponent<NPCDriverController>();
    ASSERT_NE(runner, nullptr);
    // Either flag will do: depending on where the bike stood he may still be crossing the road or
    // already be on the footpath.
    EXPECT_TRUE(runner->isRunningToFootpath || runner->isRunningOnFootpath) << "he runs off";
    EXPECT_TRUE(runner->agent && runner->agent->enabled());
}

TEST_F(BikeTakeOverTest, AClosedAdvertisementLeavesTheBikeInTrafficWithItsRider) {
    // Set before the click, so the advertisement opens and is closed without earning the reward.
    ads::Settings().rewarded = ads::RewardedBehaviour::Close;
    traffic::TrafficVehicle* v = PlaceBike(30);
    Step(2);
    SceneObject* rider = v->GetComponent<TrafficVehicleDriveable>()->trafficDriver->driverClone.get();
    StandBeside(v);
    WaitForScan();
    ASSERT_TRUE(Shown(enterButton));
    Click("HudCanvas/EnterButton");
    StepSeconds(5);
    EXPECT_EQ(RewardedShown(), 1);
    EXPECT_TRUE(InTraffic(v));
    EXPECT_TRUE(v->gameObject()->activeSelf());
    // Compares the object and not the name, so a new rider of the same model would not pass for
    // the old one.
    EXPECT_EQ(v->GetComponent<TrafficVehicleDriveable>()->trafficDriver->driverClone.get(), rider);
    EXPECT_EQ(engine::FindObjectByName("Vehicle_Bike_0"), nullptr);
    EXPECT_TRUE(walker->activeSelf());
}

TEST_F(BikeTakeOverTest, AWreckedTrafficBikeLeavesItsLooseBikeAndTrafficGetsANewFittedOne) {
    traffic::TrafficVehicle* v = PlaceBike(30);
    Step(2);
    // Counts the bike about to be wrecked, so an equal number afterwards means exactly one came in
    // for it.
    const int before = system->VehicleCount();
    engine::Transform* h = v->transform()->Find(content::kTrafficHealthChild);
    ASSERT_NE(h, nullptr);
    auto* destruction = h->gameObject()->GetComponent<TrafficVehicleDestruction>();
    ASSERT_NE(destruction, nullptr);
    ASSERT_TRUE(destruction->setUp());
    EXPECT_EQ(destruction->destroyedPrefab.name(), "Bike_Wreck_0");
    engine::Ref<traffic::TrafficVehicle> wrecked(v);
    auto* health = h->gameObject()->GetComponent<character::Health>();
    // Taking the full maxHealth kills it whatever that value is.
    health->ChangeHealth(-health->maxHealth);
    // The wreck is read before any step, because the destruction component goes away with its
    // vehicle.
    EXPECT_NE(destruction->destroyedInstance.get(), nullptr);
    EXPECT_EQ(destruction->destroyedInstance->name(), "Bike_Wreck_0");
    StepSeconds(0.5f);
    EXPECT_FALSE(wrecked);
    EXPECT_TRUE(Logged(log(), "Requesting a new Bike at "));
    EXPECT_EQ(system->VehicleCount(), before);
    ASSERT_FALSE(system->Vehicles().empty());
    traffic::TrafficVehicle* fresh = system->Vehicles().front();
    EXPECT_EQ(fresh->vehicleType, content::kTrafficBikeType);
    // The replacement needs its own steps before its rider is seated.
    Step(2);
    auto* take = fresh->GetComponent<TrafficVehicleDriveable>();
    ASSERT_NE(take, nullptr);
    EXPECT_NE(take->trafficDriver->driverClone.get(), nullptr) << "the new bike has its own rider";
    engine::Transform* freshHealth = fresh->transform()->Find(content::kTrafficHealthChild);
    ASSERT_NE(freshHealth, nullptr);
    EXPECT_FALSE(freshHealth->gameObject()->GetComponent<TrafficVehicleDestruction>()->isDestroyed);
}

}  // namespace
}  // namespace traffic_test
