// The drivable car on its own: parking, the brake after an exit, the rolled-over exit, the
// companions that must react only for their own car, and the drift button.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "game/gameplay/Collector.h"
#include "game/gameplay/ParkingCollectibles.h"
#include "game/gameplay/SimpleLevelWin.h"
#include "game/vehicles/AnimationEvents.h"
#include "game/vehicles/AnimatorIK.h"
#include "game/vehicles/BodyWheelsTransform.h"
#include "game/vehicles/DriverSO.h"
#include "game/vehicles/ToggleCarDrift.h"
#include "packages/character/CharacterParts.h"
#include "tests/game/vehicles/VehiclesFixture.h"

namespace vehicles_test {
namespace {

using Driveable::Core::OnTrafficToDriveable;
using Tovrin::Events::EventBus;

// Seat skips the search for a car and the walk to it, so a test can begin with a driven car. The
// traffic and pull-out fixtures further down build on this one.
class DriveableCarTest : public VehiclesTest {
protected:
    // Puts a clone in the seat and the car in the driven state, as the end of an entry does.
    engine::Transform* Seat(TestCar& c) {
        SceneObject* clone = Make("Driver");
        clone->transform()->SetPosition(c.target->position());
        // These four lines do by hand what finding a car would have done: the coordinator has to
        // name the clone and the car that belong together.
        coordinator->cloneCharacter = clone->transform();
        coordinator->currentDriveable = c.car;
        coordinator->driveable = c.root->transform();
        coordinator->driveableInstanceID = c.car->DriveableInstanceID();
        // The clone already stands on this spot, so the walk to the car has no distance to cover.
        c.mover->destination = c.target;
        c.car->EnterDriveable(clone->transform());
        // Long enough for the door and the sitting down to finish; the tests that count hooks
        // check c.entered right after this.
        StepSeconds(4);
        return clone->transform();
    }
};

TEST_F(DriveableCarTest, AParkedCarIsHeldByItsWheelCollidersAndDoesNotSlideSideways) {
    BuildWorld();
    TestCar c = MakeCar("CarA", {0, 0.05f, 10});
    StepSeconds(1);
    // Parked, the car controller is off and the wheel colliders carry the car. Driving swaps the
    // two, as the next test shows.
    EXPECT_FALSE(c.controller->enabled());
    for (auto* w : c.wheels) EXPECT_TRUE(w->enabled());
    EXPECT_FALSE(c.hud->activeSelf());
    const Vector3 before = c.root->transform()->position();
    // A shove from the side and from behind: the frozen axes keep it where it was parked.
    c.body->AddForce({6000, 0, 6000}, engine::ForceMode::Impulse);
    StepSeconds(1);
    const Vector3 after = c.root->transform()->position();
    // The parked constraints freeze X and Z but leave Y free, so the height check below can still
    // catch a car that sinks.
    EXPECT_NEAR(after.x, before.x, 0.01f);
    EXPECT_NEAR(after.z, before.z, 0.01f);
    // Its body hangs 0.5 above the ground: only the wheel colliders keep it from settling there.
    EXPECT_NEAR(after.y, 0.0f, 0.05f) << "it stands on its wheels";
}

TEST_F(DriveableCarTest, SeatingDrivesTheCarAndExitingParksItAgain) {
    BuildWorld();
    TestCar c = MakeCar("CarA", {0, 0, 10});
    // Has to come before Seat, or the entry would go by uncounted.
    CountHooks(c);
    Step();
    Seat(c);
    ASSERT_EQ(c.entered, 1);
    EXPECT_TRUE(c.controller->enabled());
    // A constraint left over from parking would pin the car in place while it is being driven.
    EXPECT_EQ(c.body->constraints(), engine::RigidbodyConstraints::None);
    for (auto* w : c.wheels) EXPECT_FALSE(w->enabled());
    EXPECT_TRUE(c.hud->activeSelf());

    // The character who leaves is read back from the coordinator, where Seat put it.
    c.car->ExitDriveable(coordinator->cloneCharacter.get());
    StepSeconds(4);
    EXPECT_EQ(c.exits, 1);
    EXPECT_FALSE(c.controller->enabled());
    EXPECT_FALSE(c.controller->engineRunning());
    EXPECT_EQ(c.body->constraints(),
              engine::RigidbodyConstraints::FreezePositionX | engine::RigidbodyConstraints::FreezePositionZ);
    for (auto* w : c.wheels) EXPECT_TRUE(w->enabled());
    EXPECT_FALSE(c.hud->activeSelf());
    EXPECT_NEAR(c.door->localEulerAngles().y, 0, 0.5f) << "the door is closed again";
}

TEST_F(DriveableCarTest, TheBrakeAfterAnExitHoldsTheFullPedalAndStopsAtTheNextEntry) {
    BuildWorld();
    TestCar c = MakeCar("CarA", {0, 0, 10});
    Step();
    engine::Transform* clone = Seat(c);
    c.car->ExitDriveable(clone);
    // Checked on each frame and not just at the end, so a pedal that adds up beyond 1 is caught on
    // the frame where it happens.
    for (int i = 0; i < 30; ++i) {
        Step();
        ASSERT_LE(c.controller->brakeInput(), 1.0f);
    }
    EXPECT_TRUE(c.car->brakeRoutineRunning());
    EXPECT_FLOAT_EQ(c.controller->brakeInput(), 1.0f);
    StepSeconds(4);
    EXPECT_FLOAT_EQ(c.controller->brakeInput(), 1.0f) << "many frames later it is still the full pedal, no more";

    // The next entry ends the routine and drives off with the brake released.
    Seat(c);
    // A routine left running would go on pressing the brake of a car that is being driven.
    EXPECT_FALSE(c.car->brakeRoutineRunning());
    EXPECT_FLOAT_EQ(c.controller->brakeInput(), 0.0f);
}

// The limit is a tilt of 60 degrees to either side, with 60 itself still upright. Angles run from
// 0 to 360, so a tilt of -60 reads as 300: 61 to 299 leaves at once, while 60 and 300 use the
// door.
TEST_F(DriveableCarTest, RolledCarsAreLeftAtOnceUprightOnesWithTheDoorAnimation) {
    struct Case {
        float roll;
        bool instant;
    };
    BuildWorld();
    int index = 0;
    for (Case k :
         {Case{0, false}, Case{60, false}, Case{61, true}, Case{180, true}, Case{299, true}, Case{300, false}}) {
        SCOPED_TRACE("roll " + std::to_string(k.roll));
        // The cars of earlier cases stay in the world, so each new one is placed 8 units further
        // along.
        TestCar c = MakeCar("Car" + std::to_string(index), {index * 8.0f, 0, 10});
        ++index;
        CountHooks(c);
        Step();
        engine::Transform* clone = Seat(c);
        ASSERT_EQ(c.entered, 1);
        // Kinematic, so that gravity and contacts cannot turn the car away from the roll set on
        // the next line.
        c.body->SetIsKinematic(true);
        c.root->transform()->SetEulerAngles({0, 0, k.roll});
        c.car->ExitDriveable(clone);
        // No frame has run since the call. An instant exit is already complete when ExitDriveable
        // returns, while the door exit still has its animation to play.
        EXPECT_EQ(c.exits, k.instant ? 1 : 0);
        if (k.instant) {
            // The character must be detached from the seat, or it would keep moving and tilting
            // with the rolled car.
            EXPECT_EQ(clone->parent(), nullptr);
            EXPECT_LT(Vector3::Distance(clone->position(), c.target->position()), 0.01f);
            EXPECT_NEAR(clone->eulerAngles().z, 0, 0.01f) << "the character stands upright";
        }
        StepSeconds(4);
        // One exit in both cases: the instant way must not be followed by a second one from the
        // animated way.
        EXPECT_EQ(c.exits, 1);
        Step();
    }
}

TEST_F(DriveableCarTest, BodyAndWheelHeightsChangeOnlyOnTheCarThatWasEntered) {
    BuildWorld();
    TestCar a = MakeCar("CarA", {0, 0, 10});
    TestCar b = MakeCar("CarB", {8, 0, 10});
    BodyWheelsTransform* bw[2];
    TestCar* cars[2] = {&a, &b};
    // bw[i] belongs to cars[i]; index 0 is car A and index 1 is car B.
    for (int i = 0; i < 2; ++i) {
        engine::Transform* body = cars[i]->root->transform()->Find("DriverSeat");
        bw[i] = cars[i]->root->AddComponent<BodyWheelsTransform>();
        // The seat stands in for the body here; any child with a height of its own will do.
        bw[i]->bodyParent = body;
        bw[i]->wheelCollidersParent = cars[i]->root->transform()->Find("WheelColliders");
        bw[i]->wheelsYOffset = 0.12f;
    }
    Step();
    // The coordinator names car B as the one being entered; car A is the one that seats a driver.
    coordinator->driveableInstanceID = b.car->DriveableInstanceID();
    // The notification carries the id of car A while the coordinator names car B, so a component
    // that asked the coordinator instead of reading the id would move the wrong car.
    DriveableCar::OnDriveableEnterAction.Invoke(a.car->DriveableInstanceID());
    // The body is taken out of the physics while its parts change height, and this happens within
    // the call, before any frame.
    EXPECT_TRUE(a.body->isKinematic());
    EXPECT_FALSE(a.body->useGravity());
    EXPECT_FLOAT_EQ(bw[0]->wheelCollidersParent->localPosition().y, 0.12f);
    // The height is set and not added: the seat started at 0.6, the value car B still has below.
    EXPECT_FLOAT_EQ(bw[0]->bodyParent->localPosition().y, -0.03f);
    EXPECT_FALSE(b.body->isKinematic());
    EXPECT_FLOAT_EQ(bw[1]->wheelCollidersParent->localPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(bw[1]->bodyParent->localPosition().y, 0.6f);
    // The hold is temporary: after this short wait the body has to be back under physics with its
    // gravity on.
    StepSeconds(0.6f);
    EXPECT_FALSE(a.body->isKinematic());
    EXPECT_TRUE(a.body->useGravity());
}

// Adds NPC drivers that are made from a registered template and counted in npcsMade, so a test can
// tell a refused driver from one that was made and then lost.
class TrafficDriverTest : public DriveableCarTest {
protected:
    void SetUp() override {
        // The lambda captures the fixture and runs each time a driver is made, so the template
        // must not be used once the fixture is gone.
        npcTemplate = engine::RegisterTemplate("TestNpcDriver", [this] {
            ++npcsMade;
            SceneObject* npc = SceneObject::Create("TestNpcDriver");
            npc->AddComponent<AnimationEvents>();
            return npc;
        });
        // Two entries, so 0 and 1 are the valid indices; both name the same template.
        so.drivers = {{"TestNpcDriver", {}}, {"TestNpcDriver", {}}};
    }
    // The cars share the fixture's one DriverSO and hold a plain pointer to it, so clearing it on
    // one car must not alter the data itself.
    void GiveDriver(TestCar& c) {
        c.car->driver.driverSO = &so;
        c.car->driver.driverTransform = c.seat;
    }
    engine::Template npcTemplate;
    DriverSO so;
    int npcsMade = 0;
};

TEST_F(TrafficDriverTest, OnlyTheReplacementAwaitingItsDriverSeatsTheNpc) {
    BuildWorld();
    TestCar placed = MakeCar("Placed", {0, 0, 10});
    TestCar replacement = MakeCar("Replacement", {8, 0, 10});
    GiveDriver(placed);
    GiveDriver(replacement);
    // Both cars have drivers and a seat, and index 1 is valid for both. This call is the sole
    // difference between them.
    replacement.car->AwaitTrafficDriver();
    Step();
    EventBus<OnTrafficToDriveable>::Raise(OnTrafficToDriveable(1));
    EXPECT_EQ(npcsMade, 1);
    EXPECT_FALSE(placed.car->npcDriver());
    ASSERT_TRUE(replacement.car->npcDriver());
    EXPECT_EQ(replacement.car->npcDriver()->transform()->parent(), replacement.seat);
    // Seating uses up the waiting state, which is why the second hand-over below finds no car to
    // fill.
    EXPECT_FALSE(replacement.car->IsAwaitingTrafficDriver());
    // A later hand-over elsewhere does not stack a second driver into this car.
    EventBus<OnTrafficToDriveable>::Raise(OnTrafficToDriveable(0));
    EXPECT_EQ(npcsMade, 1);
}

TEST_F(TrafficDriverTest, AnIndexBeyondTheCarsDriversIsRefusedWithAWarning) {
    BuildWorld();
    TestCar replacement = MakeCar("Replacement", {8, 0, 10});
    GiveDriver(replacement);
    replacement.car->AwaitTrafficDriver();
    Step();
    // One past the last driver, and a negative index.
    for (int bad : {2, -1}) {
        log().Clear();
        // Armed again for each index, so the second refusal does not depend on what the first one
        // left behind.
        replacement.car->AwaitTrafficDriver();
        EventBus<OnTrafficToDriveable>::Raise(OnTrafficToDriveable(bad));
        EXPECT_TRUE(
            log().Contains("Replacement: no NPC driver " + std::to_string(bad) + " among 2, the car stays empty"));
    }
    EXPECT_EQ(npcsMade, 0);
}

// Both cars point at the same driver data. The removal names one car by its id and has to drop
// that car's references, leaving the other's pointer as it was.
TEST_F(TrafficDriverTest, RemovingTheDriverDataOfOneCarLeavesTheOthersAlone) {
    BuildWorld();
    TestCar a = MakeCar("CarA", {0, 0, 10});
    TestCar b = MakeCar("CarB", {8, 0, 10});
    GiveDriver(a);
    GiveDriver(b);
    Step();
    EventBus<Driveable::Core::OnDriverSORemove>::Raise(Driveable::Core::OnDriverSORemove(a.car->DriveableInstanceID()));
    EXPECT_EQ(a.car->driver.driverSO, nullptr);
    EXPECT_FALSE(a.car->driver.driverTransform);
    EXPECT_EQ(b.car->driver.driverSO, &so);
}

TEST_F(DriveableCarTest, TheFoundNotificationSetsTheWalkDestinationOfThatCarOnly) {
    BuildWorld();
    TestCar a = MakeCar("CarA", {0, 0, 10});
    TestCar b = MakeCar("CarB", {8, 0, 10});
    Step();
    // This is the finder's action, raised when a car is found; the action of the same name on
    // DriveableCar, used further up, announces the entry itself.
    DriveableFinder::OnDriveableEnterAction.Invoke(b.car->DriveableInstanceID());
    EXPECT_FALSE(a.mover->destination);
    EXPECT_EQ(b.mover->destination.get(), b.target);
}

TEST_F(DriveableCarTest, TheDriftButtonIsOnWheneverItsHudAppearsAndAClickTurnsItOff) {
    BuildWorld();
    SceneObject* canvas = content::ui::Canvas("CarCanvas");
    auto* button =
        content::ui::Button("Drift", canvas->transform(), content::ui::Place::Center({0, 0}, {100, 50}), "Drift");
    SceneObject* holder = Make("DriftToggle");
    // Kept inactive until the button is assigned, because the toggle does its work on becoming
    // active and needs the button by then.
    holder->SetActive(false);
    auto* toggle = holder->AddComponent<ToggleCarDrift>();
    toggle->driftButton.button = button;
    holder->SetActive(true);
    Step();
    // The car settings are shared and not held by the toggle, so what the toggle chooses is read
    // there.
    EXPECT_EQ(car::Settings().selectedBehaviour, car::kDriftBehaviour);
    EXPECT_TRUE(toggle->driftButton.toggled);
    Click("CarCanvas/Drift");
    EXPECT_EQ(car::Settings().selectedBehaviour, car::kNormalBehaviour);
    EXPECT_FALSE(toggle->driftButton.toggled);
    // Hidden and shown again (the next drive): on again, whatever it was.
    holder->SetActive(false);
    holder->SetActive(true);
    // No frame runs after the holder is shown again: becoming active is enough to choose drift,
    // even though the click had turned it off.
    EXPECT_EQ(car::Settings().selectedBehaviour, car::kDriftBehaviour);
}

}  // namespace
}  // namespace vehicles_test

namespace vehicles_test {
namespace {

// What parks: a body with a collector, moved into a bay. Vehicles' collectors say so.
struct Parker {
    SceneObject* obj;
    // The physics carries out the move in its next step, so the caller has to step the world
    // before looking for a result.
    void MoveTo(Vector3 p) { obj->GetComponent<engine::Rigidbody>()->MovePosition(p); }
};

class ParkingByCarTest : public testing_support::WorldTest {
protected:
    // Hides the Make of WorldTest, hence the qualified calls. The body starts 20 units away, clear
    // of a trigger at the origin, and is kinematic so it goes just where MoveTo sends it. The
    // collector's onVehicle flag is what sets a car apart from a walker.
    Parker Make(const std::string& name, bool vehicle) {
        SceneObject* o = WorldTest::Make(name);
        o->transform()->SetPosition({0, 1, -20});
        auto* body = o->AddComponent<engine::Rigidbody>();
        body->SetIsKinematic(true);
        o->AddComponent<engine::BoxCollider>()->SetSize({1.5f, 1, 3});
        o->AddComponent<Collector>()->onVehicle = vehicle;
        return {o};
    }
    ParkingCollectibles* Bay(bool vehiclesOnly) {
        SceneObject* o = WorldTest::Make("Bay");
        o->transform()->SetPosition({0, 1, 0});
        auto* box = o->AddComponent<engine::BoxCollider>();
        // Much larger than the parker's 1.5 by 3 footprint, so a body moved to the centre lies
        // wholly inside.
        box->SetSize({4.5f, 2, 7.5f});
        box->SetIsTrigger(true);
        auto* spot = o->AddComponent<ParkingCollectibles>();
        spot->parkingType = ParkingType::SimpleWin;
        spot->vehiclesOnly = vehiclesOnly;
        return spot;
    }
};

TEST_F(ParkingByCarTest, ACarParksInAnyBayAWalkerOnlyInBaysThatAreNotTheCarsAlone) {
    struct Case {
        bool vehiclesOnly, byCar, parks;
    };
    // All four pairings of bay and visitor; the walker in a car bay is the one that must be turned
    // away.
    for (Case k :
         {Case{false, false, true}, Case{false, true, true}, Case{true, true, true}, Case{true, false, false}}) {
        SCOPED_TRACE(std::string(k.vehiclesOnly ? "car bay" : "open bay") + (k.byCar ? ", by car" : ", on foot"));
        ParkingCollectibles* bay = Bay(k.vehiclesOnly);
        Parker p = Make(k.byCar ? "Car" : "Walker", k.byCar);
        int parked = 0;
        auto sub = ParkingCollectibles::OnParked.Subscribe([&](engine::Transform*, ParkingType) { ++parked; });
        // Lets the bay and the parker settle while still apart, so the move that follows is a real
        // entry into the trigger.
        Step(2);
        p.MoveTo({0, 1, 0});
        StepSeconds(0.5f);
        EXPECT_EQ(parked, k.parks ? 1 : 0);
        // Both go before the next case, or the old parker would still be standing in the spot
        // where the new bay appears.
        engine::Destroy(bay->gameObject());
        engine::Destroy(p.obj);
        Step();
    }
}

TEST_F(ParkingByCarTest, ADrivingChallengeGateWinsOnlyForTheCar) {
    for (bool byCar : {false, true}) {
        SCOPED_TRACE(byCar ? "by car" : "on foot");
        SceneObject* gate = WorldTest::Make("Gate");
        gate->transform()->SetPosition({0, 1, 0});
        auto* box = gate->AddComponent<engine::BoxCollider>();
        box->SetSize({6, 3, 1});
        box->SetIsTrigger(true);
        gate->AddComponent<SimpleLevelWin>()->vehiclesOnly = true;
        Parker p = Make(byCar ? "Car" : "Walker", byCar);
        Step(2);
        // Cleared after the setup, so the message looked for below can come from nothing but this
        // entry.
        log().Clear();
        p.MoveTo({0, 1, 0});
        StepSeconds(0.2f);
        // No GameManager here: a win that is let through says so in the log.
        EXPECT_EQ(log().Contains("SimpleLevelWin: no GameManager in the scene; Gate wins nothing"), byCar);
        engine::Destroy(gate);
        engine::Destroy(p.obj);
        Step();
    }
}

}  // namespace
}  // namespace vehicles_test

namespace vehicles_test {
namespace {

// A clone and an NPC whose controllers hold the states the pull-out plays, each a second long.
std::shared_ptr<engine::AnimatorController> PullStates() {
    // Each call builds a separate controller, so the clone and the NPC do not share one.
    auto c = std::make_shared<engine::AnimatorController>();
    auto& layer = c->AddLayer();
    layer.ikPass = true;
    // States are looked up by name, so these strings have to match the ones the entry and the
    // pull-out play, spaces and capitals included.
    for (const char* s : {"Idle", "Run", "EnteringCar", "EnterCarSecondHalf", "Exiting Car", "Pull Heavy Object Start",
                          "Pull Heavy Object", "Pull Heavy Object Stop", "Pulled From Seat"})
        layer.AddState(s, 1.0f, std::string(s) == "Idle");
    return c;
}

class NpcPullOutTest : public DriveableCarTest {
protected:
    void SetUp() override {
        engine::RegisterTemplate("PullNpc", [this] {
            SceneObject* npc = SceneObject::Create("PullNpc");
            npc->AddComponent<engine::Animator>()->SetRuntimeAnimatorController(PullStates());
            npc->AddComponent<AnimationEvents>();
            auto* vanish = npc->AddComponent<character::SelfDestruct>();
            vanish->delay = 2;
            // Off until the driver has been pulled out. Left on, its two-second delay would remove
            // the NPC while it was still in the seat.
            vanish->SetEnabled(false);
            ++npcs;
            return npc;
        });
        so.drivers = {{"PullNpc", {}}};
    }
    DriverSO so;
    int npcs = 0;
};

TEST_F(NpcPullOutTest, TheSeatedDriverIsDraggedOutDroppedAndGoneThenThePlayerSits) {
    BuildWorld();
    TestCar c = MakeCar("Taken", {0, 0, 10});
    CountHooks(c);
    SceneObject* drop = Make("Drop", c.root->transform());
    drop->transform()->SetLocalPosition({-3, 0, -1});
    SceneObject* grab = Make("Grab", c.root->transform());
    grab->transform()->SetLocalPosition({-1.3f, 0, 0.2f});
    // Where the NPC is let go and where it is grabbed. Both points are children of the car, so
    // their offsets hold wherever the car stands.
    c.car->npcDriverDropTransform = drop->transform();
    c.car->npcDriverGrabPointTransform = grab->transform();
    c.car->driver.driverSO = &so;
    c.car->driver.driverTransform = c.seat;
    ASSERT_TRUE(c.car->SeatNpcDriver(0));
    // A Ref and not a raw pointer: it turns empty once the NPC is destroyed, which the end of the
    // test relies on.
    engine::Ref<SceneObject> npc(c.car->npcDriver());
    EXPECT_EQ(npc->transform()->parent(), c.seat);
    // The refused call must not make a driver either; the count of 1 at the end confirms it.
    EXPECT_FALSE(c.car->SeatNpcDriver(0)) << "one driver per seat";
    Step();

    SceneObject* clone = Make("Clone");
    // The player's clone plays the pulling states, so it needs an animator that has them.
    clone->AddComponent<engine::Animator>()->SetRuntimeAnimatorController(PullStates());
    clone->transform()->SetPosition(c.target->position());
    coordinator->cloneCharacter = clone->transform();
    coordinator->currentDriveable = c.car;
    coordinator->driveable = c.root->transform();
    c.mover->destination = c.target;
    c.car->EnterDriveable(clone->transform());
    StepSeconds(3);
    // With a driver in the seat the entry takes longer: the pull comes first, and the player may
    // not count as seated before it ends.
    EXPECT_EQ(c.entered, 0) << "still pulling";
    EXPECT_TRUE(npc);
    // Nine seconds in all, enough for the pull-out and then the usual sitting down.
    StepSeconds(6);
    EXPECT_EQ(c.entered, 1);
    EXPECT_EQ(c.car->driver.driverSO, nullptr) << "the car has no NPC driver any more";
    EXPECT_EQ(clone->transform()->parent(), c.seat);
    // Longer than the NPC's delay of 2 seconds, which starts when the pull-out switches its
    // self-destruction on.
    StepSeconds(3);
    EXPECT_FALSE(npc) << "the dropped driver goes a little later";
    EXPECT_EQ(npcs, 1);
}

}  // namespace
}  // namespace vehicles_test
