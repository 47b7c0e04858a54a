// The enter/exit coordinator end to end on a small world: the finder's offer, the advertisement
// gate and the free list, the walk to the door, the drive, the exit button and the way back.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/persist/DataAssets.h"
#include "game/core/GameDataAssets.h"
#include "game/gameplay/LevelInfo.h"
#include "game/vehicles/ActiveDriveableBiker.h"
#include "game/vehicles/ActiveGetToDriveable.h"
#include "game/vehicles/PlayerVehicleSpawn.h"
#include "packages/character/ThirdPersonCharacter.h"
#include "tests/game/vehicles/VehiclesFixture.h"

namespace vehicles_test {
namespace {

// Adds nothing to the shared fixture; it gives these tests their own suite name. Those that enter
// a car keep one order: build the world, make the car, step once, wait for the finder's scan, then
// click. They follow the result through the recorded controller changes, the buttons and the cars'
// own counters.
class EnterExitTest : public VehiclesTest {};

TEST_F(EnterExitTest, FirstEntryCostsARewardedAdThenTheCloneWalksToTheDoorAndDrives) {
    BuildWorld();
    TestCar c = MakeCar("CarA", {0, 0, 4});
    // The counters have to be attached before the entry, since they count events as they fire and
    // would miss earlier ones.
    CountHooks(c);
    Step();
    EXPECT_EQ(Last(), ControllerType::TPS);
    EXPECT_FALSE(Shown(enterButton));
    WaitForScan();
    ASSERT_TRUE(Shown(enterButton));
    EXPECT_TRUE(BadgeShown());
    // The coordinator already holds the offered car before the click, so the click enters this car
    // and does not search again.
    EXPECT_EQ(coordinator->driveable.get(), c.root->transform());

    Click("HudCanvas/EnterButton");
    EXPECT_EQ(RewardedShown(), 1);
    EXPECT_TRUE(walker->activeSelf()) << "nothing changes before the advertisement has paid out";
    // One second is enough for the advertisement to pay out and the clone to replace the walker,
    // but too short for the clone to reach the seat.
    StepSeconds(1);
    EXPECT_EQ(clonesMade, 1);
    EXPECT_FALSE(walker->activeSelf());
    EXPECT_FALSE(Shown(enterButton));
    ASSERT_TRUE(coordinator->cloneCharacter);
    // The active player changes hands twice: from the walker to the clone for the walk, and then
    // to the car's root once the drive begins.
    EXPECT_EQ(coordinator->GetActivePlayer(), coordinator->cloneCharacter->gameObject());
    EXPECT_TRUE(std::find(changes.begin(), changes.end(), ControllerType::TPSDriveable) != changes.end());

    StepSeconds(7);
    EXPECT_EQ(Last(), ControllerType::Car);
    EXPECT_EQ(c.entered, 1);
    EXPECT_TRUE(c.controller->enabled());
    EXPECT_TRUE(c.controller->canControl);
    EXPECT_TRUE(c.controller->engineRunning());
    EXPECT_EQ(carManager->activePlayerVehicle.get(), c.controller);
    EXPECT_EQ(coordinator->cloneCharacter->parent(), c.seat) << "the driver sits in the seat";
    EXPECT_EQ(coordinator->GetActivePlayer(), c.root);
    EXPECT_TRUE(carHudObj->activeSelf());
    EXPECT_EQ(RewardedShown(), 1);
}

TEST_F(EnterExitTest, AClosedAdvertisementStartsNoEntryAndTheButtonStaysOffered) {
    // Makes the advertisement close without a reward. It must be set before the click that shows
    // it.
    ads::Settings().rewarded = ads::RewardedBehaviour::Close;
    BuildWorld();
    TestCar c = MakeCar("CarA", {0, 0, 4});
    Step();
    WaitForScan();
    Click("HudCanvas/EnterButton");
    // This is twice the time the paid entry needs to produce its clone, so a count of 0 means that
    // the entry was refused and not merely late.
    StepSeconds(2);
    EXPECT_EQ(RewardedShown(), 1);
    EXPECT_EQ(clonesMade, 0);
    EXPECT_TRUE(walker->activeSelf());
    EXPECT_TRUE(Shown(enterButton));
    EXPECT_EQ(Last(), ControllerType::TPS);
    EXPECT_FALSE(c.controller->enabled());
}

TEST_F(EnterExitTest, ExitButtonComesTwoSecondsIntoTheDriveAndTwoClicksRunOneExit) {
    BuildWorld();
    TestCar c = MakeCar("CarA", {0, 0, 4});
    CountHooks(c);
    Step();
    WaitForScan();
    EnterWithClick();
    ASSERT_EQ(Last(), ControllerType::Car);
    // Back to the moment the drive began: the button waits its two seconds from there.
    EXPECT_TRUE(Shown(exitButton));

    // Both clicks are handed to the input system before a single step, so the second arrives
    // before any frame has reacted to the first. Two clicks with a step between them would not
    // test this.
    engine().GetOrAddSystem<engine::InputSystem>().Apply(engine::InputEvent::ClickEvent("HudCanvas/ExitButton"));
    engine().GetOrAddSystem<engine::InputSystem>().Apply(engine::InputEvent::ClickEvent("HudCanvas/ExitButton"));
    Step();
    EXPECT_FALSE(Shown(exitButton));
    StepSeconds(4);
    EXPECT_EQ(c.exits, 1);
    EXPECT_EQ(Last(), ControllerType::TPS);
    // The counter on the car shows that one exit finished; this count shows that no second one was
    // even begun.
    EXPECT_EQ(std::count(changes.begin(), changes.end(), ControllerType::TPSExitDriveable), 1);
    EXPECT_TRUE(walker->activeSelf());
    EXPECT_FALSE(c.controller->enabled());
    Step();
    EXPECT_FALSE(coordinator->cloneCharacter) << "the clone is removed once the walker is back";
    // The walker stands where the clone stepped out, beside the driver's door.
    Vector3 at = walker->transform()->position(), door = c.target->position();
    // Height is set to 0 on both sides, so just the distance along the ground counts and the
    // walker's own standing height does not matter.
    EXPECT_LT(Vector3::Distance({at.x, 0, at.z}, {door.x, 0, door.z}), 0.1f);
}

TEST_F(EnterExitTest, ExitButtonIsNotShownBeforeTwoSecondsOfDriving) {
    BuildWorld();
    TestCar c = MakeCar("CarA", {0, 0, 4});
    Step();
    WaitForScan();
    Click("HudCanvas/EnterButton");
    // Step until the car takes over, then check both sides of the two seconds.
    for (int i = 0; i < 60 * 10 && Last() != ControllerType::Car; ++i) Step();
    // The loop also stops after 600 steps. This check tells a real takeover from a timeout,
    // without which the two seconds would be measured from the wrong moment.
    ASSERT_EQ(Last(), ControllerType::Car);
    StepSeconds(1.9f);
    EXPECT_FALSE(Shown(exitButton));
    // 1.9 + 0.2 gives 2.1 s of driving, so the two checks enclose the two-second mark with a tenth
    // to spare on either side.
    StepSeconds(0.2f);
    EXPECT_TRUE(Shown(exitButton));
}

TEST_F(EnterExitTest, AfterLeavingOnceTheCarIsFreeAndTheBadgeIsHidden) {
    BuildWorld();
    TestCar c = MakeCar("CarA", {0, 0, 4});
    CountHooks(c);
    Step();
    WaitForScan();
    EnterWithClick();
    Click("HudCanvas/ExitButton");
    StepSeconds(4);
    ASSERT_EQ(c.exits, 1);
    // Leaving puts the car on the free list under the instance id of its root transform. Comparing
    // the whole list also rules out duplicates and strangers.
    EXPECT_EQ(coordinator->driveableInstanceIDs, std::vector<int>{c.root->transform()->GetInstanceID()});

    WaitForScan();
    ASSERT_TRUE(Shown(enterButton));
    EXPECT_FALSE(BadgeShown());
    EnterWithClick();
    EXPECT_EQ(Last(), ControllerType::Car);
    EXPECT_EQ(c.entered, 2);
    EXPECT_EQ(RewardedShown(), 1) << "the second entry shows no advertisement";

    // One click, one exit, however many drives came before.
    Click("HudCanvas/ExitButton");
    StepSeconds(4);
    EXPECT_EQ(c.exits, 2);
    // The second exit finds the id already listed and must not add it again.
    EXPECT_EQ(coordinator->driveableInstanceIDs.size(), 1u) << "a car is listed once";
}

TEST_F(EnterExitTest, OfTwoCarsInRangeOnlyTheAcceptedOneIsEnteredAndOtherMoversAreIgnored) {
    BuildWorld();
    TestCar a = MakeCar("CarA", {0, 0, 4});
    TestCar b = MakeCar("CarB", {3.2f, 0, 3});
    CountHooks(a);
    CountHooks(b);
    Step();
    WaitForScan();
    ASSERT_TRUE(Shown(enterButton));
    // Both cars are in range and the test does not assume which one wins. It reads the
    // coordinator's choice and sorts the cars into chosen and other from that.
    engine::Transform* accepted = coordinator->driveable.get();
    ASSERT_TRUE(accepted == a.root->transform() || accepted == b.root->transform());
    // References, not copies: the hooks were attached to the two original records, and a copy
    // would keep the counts it had when it was made.
    TestCar& chosen = accepted == a.root->transform() ? a : b;
    TestCar& other = accepted == a.root->transform() ? b : a;
    // Only the accepted car prepared its walk destination.
    EXPECT_EQ(chosen.mover->destination.get(), chosen.target);
    EXPECT_FALSE(other.mover->destination);

    Click("HudCanvas/EnterButton");
    // At 0.7 s the advertisement is over and the clone is still walking, the one phase in which a
    // mover's arrival could start a drive.
    StepSeconds(0.7f);
    ASSERT_EQ(Last(), ControllerType::TPSDriveable);
    // The other car's mover finishes a walk of its own: no entry starts from that.
    SceneObject* stranger = Make("Stranger");
    // Placing the stranger on a node of the other car's ring gives that mover a real walk to
    // finish, with its own walker and its own destination.
    stranger->transform()->SetPosition(other.mover->nodes[0]->position());
    other.mover->toMove = stranger->transform();
    other.mover->destination = other.target;
    other.mover->FindTheShortestPath();
    // Reports the arrival by hand. The coordinator has to compare the mover with that of the
    // accepted car; if it took any arrival as its own, the drive would start here with the clone
    // still on its way.
    coordinator->OnReachedDriveable(other.mover);
    EXPECT_EQ(Last(), ControllerType::TPSDriveable);
    StepSeconds(8);
    EXPECT_EQ(chosen.entered, 1);
    EXPECT_EQ(other.entered, 0);
    EXPECT_FALSE(other.controller->enabled());
}

TEST_F(EnterExitTest, ACarOnItsRoofIsNeverOffered) {
    BuildWorld();
    TestCar c = MakeCar("CarA", {0, 1.5f, 4});
    // Kinematic, so physics neither drops the car nor rolls it back while the scan runs, and the
    // half turn about z stays as set.
    c.body->SetIsKinematic(true);
    c.root->transform()->SetEulerAngles({0, 0, 180});
    Step();
    WaitForScan();
    EXPECT_FALSE(Shown(enterButton));
    EXPECT_FALSE(coordinator->driveable);
}

TEST_F(EnterExitTest, CharacterSwapOnFootKeepsTPSAndRetargetsTheCameraButIsRefusedWhileDriving) {
    BuildWorld();
    // The car stands 30 away, out of the finder's reach at first, so the swap below happens on
    // foot with no offer involved.
    TestCar c = MakeCar("CarA", {0, 0, 30});
    Step();
    SceneObject* second = Make("SecondWalker");
    second->SetActive(false);
    second->AddComponent<PlayerInfo>()->id = 2;
    second->AddComponent<DriveableFinder>();
    // Drops the changes from start-up, so the comparison after the swap sees what the swap alone
    // caused: TPS once more, although it was already the current type.
    changes.clear();
    Tovrin::Events::EventBus<Driveable::Core::OnTPSSelected>::Raise(Driveable::Core::OnTPSSelected(second));
    EXPECT_EQ(changes, std::vector<ControllerType>{ControllerType::TPS});
    EXPECT_EQ(coordinator->tpsCharacter.tpsCharacterController.get(), second->transform());
    EXPECT_EQ(thirdPerson->target(), second->transform());
    EXPECT_TRUE(second->activeSelf());
    EXPECT_FALSE(walker->activeSelf());
    EXPECT_EQ(coordinator->GetActivePlayer(), second);

    // Walk the new character up to the car and get in: its look goes to the clone.
    second->transform()->SetPosition({-1.5f, 0, 27});
    WaitForScan();
    ASSERT_TRUE(Shown(enterButton));
    EnterWithClick();
    ASSERT_EQ(Last(), ControllerType::Car);
    // The id 2 given to the second walker's PlayerInfo is carried into the static index from which
    // a new clone picks its look.
    EXPECT_EQ(ActiveGetToDriveable::activeIndex, 2);
    EXPECT_EQ(ActiveDriveableBiker::index, 2) << "a bike's rider is the same person";
    changes.clear();
    Tovrin::Events::EventBus<Driveable::Core::OnTPSSelected>::Raise(Driveable::Core::OnTPSSelected(walker));
    // The event is handled at once, with no step in between. An empty list therefore means that
    // the swap was refused and not that it is still waiting.
    EXPECT_TRUE(changes.empty()) << "a swap while driving would strand the car";
    EXPECT_EQ(coordinator->tpsCharacter.tpsCharacterController.get(), second->transform());
}

}  // namespace
}  // namespace vehicles_test

namespace vehicles_test {
namespace {

TEST_F(EnterExitTest, ALevelPlacesTheCoordinatorsWalkerNotTheFirstWalkerItFinds) {
    // The decoy is created before the world, so a search that simply took the first walker would
    // keep finding it. With no coordinator yet, it is also the right answer for the check that
    // follows.
    SceneObject* decoy = Make("OtherWalker");
    decoy->AddComponent<character::ThirdPersonCharacter>();
    EXPECT_EQ(LevelInfo::FindWalkingCharacter(), decoy->transform()) << "no coordinator: the scene's walker";
    BuildWorld();
    Step();
    EXPECT_EQ(LevelInfo::FindWalkingCharacter(), walker->transform());
    SceneObject* second = Make("SecondWalker");
    // The second character has no ThirdPersonCharacter component, so a search by that component
    // could not find it. The answer has to come from the coordinator.
    Tovrin::Events::EventBus<Driveable::Core::OnTPSSelected>::Raise(Driveable::Core::OnTPSSelected(second));
    EXPECT_EQ(LevelInfo::FindWalkingCharacter(), second->transform()) << "after a swap, the new character";
}

}  // namespace
}  // namespace vehicles_test

namespace vehicles_test {
namespace {

class PlayerVehicleSpawnTest : public testing_support::WorldTest {
protected:
    PlayerVehicleSpawnTest() {
        RegisterGameDataAssetTypes();
        // Registers plain objects under the names TestDrive_0 to TestDrive_5, so 3 and 0 in the
        // cases below have a template while 9 and -1 have none. The index is captured by value
        // because the template runs long after the loop has ended.
        for (int i = 0; i < 6; ++i)
            engine::RegisterTemplate("TestDrive_" + std::to_string(i),
                                     [i] { return SceneObject::Create("Car" + std::to_string(i)); });
    }
    // The setup asset is shared and keeps the chosen index, so it goes back to 0 for later tests.
    ~PlayerVehicleSpawnTest() override { setup()->sVehicleIndex = 0; }
    SetupSO* setup() { return engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup); }
    PlayerVehicleSpawn* Spawn(const std::string& prefix) {
        SceneObject* at = Make("VehicleSpawn");
        at->transform()->SetPosition({3, 0, 7});
        at->transform()->SetEulerAngles({0, 90, 0});
        auto* s = at->AddComponent<PlayerVehicleSpawn>();
        // The prefix is assigned before the step, as the spawn reads it when it runs. The car's
        // index must be in the setup asset by then too.
        s->templatePrefix = prefix;
        Step();
        return s;
    }
};

TEST_F(PlayerVehicleSpawnTest, TheGaragesCarIsParkedAtTheSpawnAndAStaleChoiceFallsBackToTheFirstCar) {
    ASSERT_NE(setup(), nullptr);
    struct Case {
        int chosen;
        const char* made;
        bool warned;
    };
    for (Case k : {Case{3, "Car3", false}, Case{0, "Car0", false}, Case{9, "Car0", true}, Case{-1, "Car0", true}}) {
        SCOPED_TRACE(k.chosen);
        // Starts each case with an empty log, so the check for the warning sees messages from this
        // spawn alone.
        log().Clear();
        setup()->sVehicleIndex = k.chosen;
        PlayerVehicleSpawn* s = Spawn("TestDrive_");
        ASSERT_NE(s->spawned(), nullptr);
        EXPECT_EQ(s->spawned()->name(), k.made);
        EXPECT_LT(Vector3::Distance(s->spawned()->transform()->position(), {3, 0, 7}), 1e-4f);
        EXPECT_NEAR(s->spawned()->transform()->eulerAngles().y, 90, 0.01f);
        // Compared with the flag in both directions: a warning is required for 9 and -1 and
        // forbidden for 3 and 0. An explicit choice of car 0 must stay silent although it yields
        // the same car as the fallback.
        EXPECT_EQ(log().Contains("PlayerVehicleSpawn: vehicle index " + std::to_string(k.chosen) +
                                 " is out of range, car 0 is used"),
                  k.warned);
    }
}

TEST_F(PlayerVehicleSpawnTest, AMissingTemplateIsReportedAndNothingIsPlaced) {
    // The index is one that works with the registered prefix, so the unknown prefix is the sole
    // cause of the miss. The reported name is the two joined, NoSuchCar_ and 2.
    setup()->sVehicleIndex = 2;
    PlayerVehicleSpawn* s = Spawn("NoSuchCar_");
    EXPECT_EQ(s->spawned(), nullptr);
    EXPECT_TRUE(log().Contains("PlayerVehicleSpawn: no template NoSuchCar_2"));
}

}  // namespace
}  // namespace vehicles_test
