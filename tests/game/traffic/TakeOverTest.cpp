// Taking a car from traffic: the finder offers the traffic vehicle, the enter button always costs
// an advertisement, and a paid one swaps the vehicle for a drivable copy at the same pose that
// seats the same NPC driver, while traffic gets a new vehicle of the same type.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "tests/game/traffic/TrafficFixture.h"

namespace traffic_test {
namespace {

class TakeOverTest : public TrafficTest {
protected:
    void SetUp() override {
        BuildWorld();
        BuildTraffic(false);
    }
    // The first of a few traffic cars whose driver is not model 0, so "the same driver" cannot pass
    // by the copy falling back to the first model.
    traffic::TrafficVehicle* CarWithDriverOtherThanFirst() {
        traffic::TrafficVehicle* cars[3] = {PlaceCar(20), PlaceCar(40), PlaceCar(60)};
        Step(2);
        for (traffic::TrafficVehicle* v : cars) {
            auto* take = v->GetComponent<TrafficVehicleDriveable>();
            if (take->trafficDriver->driverIndex != 0) return v;
        }
        return nullptr;
    }
    SceneObject* FindCopy() const { return engine::FindObjectByName("Copy"); }
    // Clicks the enter button and waits out the advertisement (the reward comes when it closes).
    void ClickEnterAndWatch() {
        Click("HudCanvas/EnterButton");
        for (int i = 0; i < 400 && !FindCopy(); ++i) Step();
    }
};

TEST_F(TakeOverTest, TheFinderOffersATrafficCarAndThePaidAdvertisementSwapsItForACopyWithTheSameDriver) {
    traffic::TrafficVehicle* v = CarWithDriverOtherThanFirst();
    ASSERT_NE(v, nullptr);
    auto* take = v->GetComponent<TrafficVehicleDriveable>();
    const int driverIndex = take->trafficDriver->driverIndex;
    ASSERT_NE(take->trafficDriver->driverClone, nullptr);
    EXPECT_EQ(take->trafficDriver->driverClone->name(), "TestNpc_" + std::to_string(driverIndex));
    const Vector3 pose = v->transform()->position();
    const engine::Quaternion turn = v->transform()->rotation();
    const int before = system->VehicleCount();
    engine::Ref<traffic::TrafficVehicle> taken(v);
    StandBeside(v);
    WaitForScan();
    ASSERT_TRUE(Shown(enterButton));
    EXPECT_EQ(coordinator->driveable.get(), v->transform());
    EXPECT_TRUE(BadgeShown());

    ClickEnterAndWatch();
    EXPECT_EQ(RewardedShown(), 1);
    SceneObject* copy = FindCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_LT(Vector3::Distance(copy->transform()->position(), pose), 1e-4f);
    EXPECT_GT(std::fabs(engine::Quaternion::Dot(copy->transform()->rotation(), turn)), 0.9999f);
    EXPECT_EQ(coordinator->driveable.get(), copy->transform());
    EXPECT_EQ(Last(), Driveable::Core::ControllerType::TPSDriveable);
    EXPECT_FALSE(walker->activeSelf());
    auto* car = copy->GetComponent<DriveableCar>();
    ASSERT_NE(car->npcDriver(), nullptr);
    EXPECT_EQ(car->npcDriver()->name(), "TestNpc_" + std::to_string(driverIndex));
    // The traffic vehicle has left traffic and is gone; the street is as busy as before.
    Step();
    EXPECT_FALSE(taken);
    EXPECT_EQ(system->VehicleCount(), before);
    for (traffic::TrafficVehicle* other : system->Vehicles()) EXPECT_EQ(other->vehicleType, "TestCar");
}

TEST_F(TakeOverTest, ATrafficCarCostsAnAdvertisementEvenWhenItsIdIsOnTheFreeList) {
    traffic::TrafficVehicle* v = PlaceCar(30);
    Step(2);
    coordinator->AddFreeDriveable(v->transform()->GetInstanceID());
    StandBeside(v);
    WaitForScan();
    ASSERT_TRUE(Shown(enterButton));
    EXPECT_TRUE(BadgeShown());
    ClickEnterAndWatch();
    EXPECT_EQ(RewardedShown(), 1);
    EXPECT_NE(FindCopy(), nullptr);
}

TEST_F(TakeOverTest, AClosedAdvertisementLeavesTheCarInTrafficAndThePlayerOnFoot) {
    ads::Settings().rewarded = ads::RewardedBehaviour::Close;
    traffic::TrafficVehicle* v = PlaceCar(30);
    Step(2);
    StandBeside(v);
    WaitForScan();
    ClickEnterAndWatch();
    EXPECT_EQ(RewardedShown(), 1);
    EXPECT_EQ(FindCopy(), nullptr);
    EXPECT_TRUE(InTraffic(v));
    EXPECT_TRUE(v->gameObject()->activeSelf());
    EXPECT_TRUE(walker->activeSelf());
    EXPECT_EQ(clonesMade, 0);
}

TEST_F(TakeOverTest, OtherCarsWithDriverDataSeatNobodyWhenTheCopyTakesItsDriver) {
    vehicles_test::TestCar parked = MakeCar("Parked", {30, 0, 30});
    parked.car->driver.driverSO = &drivers_;
    parked.car->driver.driverTransform = parked.seat;
    traffic::TrafficVehicle* v = PlaceCar(30);
    Step(2);
    StandBeside(v);
    WaitForScan();
    ClickEnterAndWatch();
    ASSERT_NE(FindCopy(), nullptr);
    EXPECT_NE(FindCopy()->GetComponent<DriveableCar>()->npcDriver(), nullptr);
    EXPECT_EQ(parked.car->npcDriver(), nullptr);
}

TEST_F(TakeOverTest, ATrafficCarShowingNobodyHandsOverAnEmptyCopyThatIsEnteredWithoutAPull) {
    traffic::TrafficVehicle* v = PlaceCar(30);
    Step(2);
    auto* take = v->GetComponent<TrafficVehicleDriveable>();
    // Nobody behind the wheel, as when the driver data lists nobody.
    engine::Destroy(take->trafficDriver->driverClone.get());
    Step();
    ASSERT_FALSE(take->trafficDriver->driverClone);
    StandBeside(v);
    WaitForScan();
    ClickEnterAndWatch();
    SceneObject* copy = FindCopy();
    ASSERT_NE(copy, nullptr);
    auto* car = copy->GetComponent<DriveableCar>();
    EXPECT_EQ(car->npcDriver(), nullptr);
    EXPECT_EQ(car->driver.driverSO, nullptr) << "no NPC to drag out of an empty seat";
    EXPECT_FALSE(car->IsAwaitingTrafficDriver());
}

TEST_F(TakeOverTest, ACarOnItsRoofIsNeverOffered) {
    // Off the lanes (traffic would set it upright again): a lone overturned traffic car.
    SceneObject* wreck = BuildTrafficCar(false);
    wreck->transform()->SetPositionAndRotation({40, 0, 40}, engine::Quaternion::Euler({0, 0, 180}));
    Step(2);
    walker->transform()->SetPositionAndRotation({37.8f, 0, 40}, engine::Quaternion::LookRotation(Vector3::right));
    WaitForScan();
    EXPECT_FALSE(Shown(enterButton));
    EXPECT_EQ(coordinator->driveable.get(), nullptr);
}

TEST_F(TakeOverTest, ATemplateWithoutADrivableVehicleIsReportedAndCancelsTheEntry) {
    engine::Template plain = engine::MakeTemplate("NotACar", [] { return SceneObject::Create("NotACar"); });
    traffic::TrafficVehicle* v = PlaceCar(30);
    Step(2);
    auto* take = v->GetComponent<TrafficVehicleDriveable>();
    take->driveableTemplate = plain;
    EXPECT_EQ(take->SpawnDriveableAndRespawnAI(v->transform()->position(), v->transform()->rotation()), nullptr);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "NotACar has no IDriveable; the entry is cancelled"));
    Step();
    EXPECT_EQ(engine::FindObjectByName("NotACar"), nullptr);
    EXPECT_TRUE(InTraffic(v));
    // Made with such a template, a traffic vehicle says so as soon as it exists.
    SceneObject* inactive = SceneObject::Create("Holder");
    inactive->SetActive(false);
    auto* late = inactive->AddComponent<TrafficVehicleDriveable>();
    late->driveableTemplate = plain;
    inactive->SetActive(true);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Drivable template NotACar has no IDriveable"));
}

TEST_F(TakeOverTest, BackFromTheCopyTheWalkerStandsWhereTheCloneGotOut) {
    SceneObject* clone = SceneObject::Create("SteppedOut", Vector3{12, 0, -7});
    clone->transform()->SetRotation(engine::Quaternion::Euler({0, 90, 0}));
    Tovrin::Events::EventBus<Driveable::Core::OnTPSActive>::Raise(Driveable::Core::OnTPSActive(clone->transform()));
    EXPECT_LT(Vector3::Distance(walker->transform()->position(), {12, 0, -7}), 1e-4f);
    Step();
    EXPECT_EQ(engine::FindObjectByName("SteppedOut"), nullptr);
}

}  // namespace
}  // namespace traffic_test
