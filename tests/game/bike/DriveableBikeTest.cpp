// Getting on and off the game's motorbikes: the mounting clip's events place the clone's limbs in
// order, the bike becomes ridden with the chosen character's rider shown; getting off releases the
// limbs in order, parks the bike once and hands the player back on foot.
#include <gtest/gtest.h>

#include <cmath>

#include "content/traffic/TrafficBikes.h"
#include "content/traffic/TrafficGameplay.h"
#include "content/vehicles/Bikes.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/persist/DataAssets.h"
#include "game/traffic/TrafficDriver.h"
#include "game/vehicles/AnimationEvents.h"
#include "game/vehicles/DriverSO.h"
#include "packages/character/CharacterParts.h"
#include "packages/traffic/TrafficVehicle.h"
#include "packages/traffic/VehiclePool.h"
#include "tests/game/bike/RidingFixture.h"

using namespace riding_test;
using engine::Quaternion;
using engine::Transform;

namespace {

// Maps the 0 to 360 degree roll to -180 to 180, so 350 becomes -10 and a bike a hair off upright
// reads about 0 instead of 359.9.
float Roll(const Transform* t) {
    float z = t->eulerAngles().z;
    return z > 180 ? z - 360 : z;
}

TEST_F(RidingTest, MountingPlacesFeetAndHandsInOrderThenRidesWithTheChosenCharactersRider) {
    Bike b = MakeBike(0, {0, 0, 0});
    CountHooks(b);
    // The choice of character is shared static state and has to be set before mounting, when the
    // rider model is picked.
    ActiveDriveableBiker::index = 2;
    Transform* clone = MakeClone({-1, 0, 0});
    Step();
    // A bike nobody rides starts parked: its controller is off and its body is kinematic. The
    // checks after mounting are the reverse of these two.
    EXPECT_FALSE(b.controller->enabled());
    EXPECT_TRUE(b.body->isKinematic());

    Mount(b, clone);
    const auto& k = b.drive->driverIK;
    // Filtering by the clone's id leaves out limb requests made for other characters.
    const std::vector<IkRequest> seq = IkFor(clone->GetInstanceID());
    ASSERT_EQ(seq.size(), 4u);
    const Transform* lh = k.leftHandIK.get();
    const Transform* rh = k.rightHandIK.get();
    const Transform* lf = k.leftFootIK.get();
    const Transform* rf = k.rightFootIK.get();
    // One row per request. A request carries the wanted state of all four limbs, not just the one
    // that changed, so the rows build up; null means that limb is not held.
    struct Want {
        const Transform *lh, *rh, *lf, *rf;
    };
    const Want want[] = {
        {nullptr, nullptr, lf, nullptr}, {lh, nullptr, lf, nullptr}, {lh, nullptr, lf, rf}, {lh, rh, lf, rf}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seq[i].lh, want[i].lh);
        EXPECT_EQ(seq[i].rh, want[i].rh);
        EXPECT_EQ(seq[i].lf, want[i].lf);
        EXPECT_EQ(seq[i].rf, want[i].rf);
    }

    EXPECT_TRUE(b.controller->enabled());
    EXPECT_TRUE(b.controller->canAccelerate);
    EXPECT_TRUE(b.drive->isRidden());
    EXPECT_FALSE(b.body->isKinematic());
    // Ridden, the body may move freely but not turn; the parked state adds position locks to this.
    EXPECT_EQ(b.body->constraints(), engine::RigidbodyConstraints::FreezeRotation);
    EXPECT_FLOAT_EQ(b.body->drag(), 0);
    // The clone waits hidden on the seat; the bike's own rider of character 2 is the one seen.
    EXPECT_FALSE(clone->gameObject()->activeSelf());
    // The clone becomes a child of the seat, so it travels with the bike while hidden and is at
    // hand for getting off.
    EXPECT_EQ(clone->parent(), b.drive->driverSeatTransform.get());
    ASSERT_NE(b.biker, nullptr);
    EXPECT_TRUE(b.biker->gameObject()->activeInHierarchy());
    EXPECT_EQ(b.biker->activeDriver(), b.biker->drivers[2].get());
    EXPECT_EQ(b.enterStarts, 1);
    EXPECT_EQ(b.enters, 1);
    EXPECT_EQ(b.exits, 0);
    // Guards the back() call below, which needs a non-empty list.
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), ControllerType::Bike);
    EXPECT_TRUE(log().Contains("Riding Vehicle_Bike_0"));
}

TEST_F(RidingTest, GettingOffReleasesTheLimbsInOrderParksOnceAndPutsTheCloneBackBesideTheBike) {
    Bike b = MakeBike(1, {0, 0, 0});
    CountHooks(b);
    Transform* clone = MakeClone({-1, 0, 0});
    Step();
    Mount(b, clone);
    ASSERT_TRUE(b.drive->isRidden());
    // Drops the four mounting requests, so that what is counted below comes from getting off.
    ik.clear();

    b.drive->ExitDriveable(clone);
    // Half a second is early enough to catch the brake routine still running: the rider has lost
    // the throttle, but the controller has not been switched off yet.
    StepSeconds(0.5f);
    // Braking to a stop first: still enabled, no drive, held back by drag.
    EXPECT_TRUE(b.controller->enabled());
    EXPECT_FALSE(b.controller->canAccelerate);
    EXPECT_FLOAT_EQ(b.body->drag(), DriveableBike::kParkedDrag);
    EXPECT_TRUE(b.drive->brakeRoutineRunning());

    // Four seconds in total since the exit began, enough for both the braking and the dismount
    // clip to finish.
    StepSeconds(3.5f);
    const std::vector<IkRequest> seq = IkFor(clone->GetInstanceID());
    // Three requests for four limbs, because the right hand and right foot let go together. The
    // left hand follows, and the left foot, on which the clone stands last, comes at the end.
    ASSERT_EQ(seq.size(), 3u);
    const auto& k = b.drive->driverIK;
    EXPECT_EQ(seq[0].lh, k.leftHandIK.get());
    EXPECT_EQ(seq[0].rh, nullptr);
    EXPECT_EQ(seq[0].lf, k.leftFootIK.get());
    EXPECT_EQ(seq[0].rf, nullptr);
    EXPECT_EQ(seq[1].lh, nullptr);
    EXPECT_EQ(seq[1].lf, k.leftFootIK.get());
    EXPECT_EQ(seq[2].lh, nullptr);
    EXPECT_EQ(seq[2].lf, nullptr);

    EXPECT_EQ(b.exits, 1) << "parked once, though both the timer and the dismount refresh the state";
    EXPECT_FALSE(b.controller->enabled());
    EXPECT_TRUE(b.body->isKinematic());
    // Sideways and forward movement and all rotation are locked; the vertical axis is not part of
    // the parked constraints.
    EXPECT_EQ(b.body->constraints(), engine::RigidbodyConstraints::FreezePositionX |
                                         engine::RigidbodyConstraints::FreezePositionZ |
                                         engine::RigidbodyConstraints::FreezeRotation);
    EXPECT_FLOAT_EQ(b.body->drag(), DriveableBike::kParkedDrag) << "the drag stays until the next mount";
    EXPECT_FALSE(b.biker->gameObject()->activeInHierarchy());
    EXPECT_TRUE(clone->gameObject()->activeSelf());
    EXPECT_EQ(clone->parent(), nullptr);
    // The clone is unparented and stands at the drive's target point, within a millimetre.
    EXPECT_LT((clone->position() - b.drive->target->position()).Magnitude(), 1e-3f);
    EXPECT_EQ(changes.back(), ControllerType::TPS);
    EXPECT_TRUE(log().Contains("Off Vehicle_Bike_1"));

    // Mounting again clears the drag and fires the enter event once more.
    Mount(b, clone);
    EXPECT_FLOAT_EQ(b.body->drag(), 0);
    // Two enters against one exit: the second mount raised its own event, and the earlier parking
    // was not announced again.
    EXPECT_EQ(b.enters, 2);
    EXPECT_EQ(b.exits, 1);
}

TEST_F(RidingTest, OnlyTheBikeBeingMountedIsStoodUpright) {
    // Both bikes start with a tilt and a heading. The mounted one must lose its 12 degree roll but
    // keep its 30 degree heading, so standing it upright may not reset the whole rotation.
    Bike mounted = MakeBike(0, {0, 0, 0}, Quaternion::Euler(0, 30, 12));
    Bike other = MakeBike(1, {8, 0, 0}, Quaternion::Euler(0, -20, 15));
    Transform* clone = MakeClone({-1, 0, 0});
    Step();
    Mount(mounted, clone);
    EXPECT_NEAR(Roll(mounted.root->transform()), 0, 0.1f);
    EXPECT_NEAR(mounted.root->transform()->eulerAngles().y, 30, 0.1f);
    EXPECT_NEAR(Roll(other.root->transform()), 15, 0.1f) << "a parked bike elsewhere hears the event too";
}

// Calls the event handler directly, without a clip or a clone, to pin down what each name does.
// The bike is tilted by 10 degrees so that an unwanted standing up would show.
TEST_F(RidingTest, EachLimbEventAsksForItsLimbsAndAnyOtherNameChangesNothing) {
    Bike b = MakeBike(0, {0, 0, 0}, Quaternion::Euler(0, 0, 10));
    Step();
    const auto& k = b.drive->driverIK;
    Transform *lh = k.leftHandIK.get(), *rh = k.rightHandIK.get(), *lf = k.leftFootIK.get(), *rf = k.rightFootIK.get();
    struct Case {
        const char* name;
        int requests;
        Transform *lh, *rh, *lf, *rf;
    };
    // The rows share one bike and run in order, each building on the limbs set by the rows before
    // it. The second row expects the left foot because the first put it there, so rows cannot be
    // reordered or removed on their own. Names match exactly, case included: the right foot's
    // event ends in "Ik", and the "IK" spelling is ignored.
    const Case cases[] = {
        {"OnLeftFootIK", 1, nullptr, nullptr, lf, nullptr},
        {"OnLeftHandIK", 1, lh, nullptr, lf, nullptr},
        {"OnRightFootIk", 1, lh, nullptr, lf, rf},
        {"OnRightHandIK", 1, lh, rh, lf, rf},
        {"OffRightSideIK", 1, lh, nullptr, lf, nullptr},
        {"OffLeftHandIK", 1, nullptr, nullptr, lf, nullptr},
        {"OffLeftFootIK", 1, nullptr, nullptr, nullptr, nullptr},
        {"OnRightFootIK", 0, nullptr, nullptr, nullptr, nullptr},
        {"onLeftFootIK", 0, nullptr, nullptr, nullptr, nullptr},
        {"OnFootStepSound", 0, nullptr, nullptr, nullptr, nullptr},
        {"", 0, nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first makes ik[0] the request of this very event.
        ik.clear();
        b.drive->AssignIKDuringAnimation(c.name);
        ASSERT_EQ(static_cast<int>(ik.size()), c.requests);
        // With no request there is no ik[0] to compare.
        if (c.requests == 0) continue;
        EXPECT_EQ(ik[0].lh, c.lh);
        EXPECT_EQ(ik[0].rh, c.rh);
        EXPECT_EQ(ik[0].lf, c.lf);
        EXPECT_EQ(ik[0].rf, c.rf);
    }
    // Time for a standing-up movement to show in the roll, had one been started.
    StepSeconds(1.5f);
    // Not being mounted, the bike kept its tilt through "OnLeftHandIK".
    EXPECT_NEAR(Roll(b.root->transform()), 10, 0.1f);
}

TEST_F(RidingTest, ACloneWithoutAnAnimatorIsNotMountedAndTheBikeStaysParked) {
    Bike b = MakeBike(0, {0, 0, 0});
    CountHooks(b);
    SceneObject* bare = Make("BareClone");
    Step();
    // The attempt is announced through the start event, but it goes no further: no enter event, no
    // change to the bike controls, and a warning naming the bike.
    b.drive->EnterDriveable(bare->transform());
    StepSeconds(3);
    EXPECT_FALSE(b.controller->enabled());
    EXPECT_FALSE(b.drive->isRidden());
    EXPECT_EQ(b.enters, 0);
    EXPECT_EQ(b.enterStarts, 1);
    // The list may well be empty here, and the short circuit keeps back() from being called on it.
    EXPECT_TRUE(changes.empty() || changes.back() != ControllerType::Bike);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning,
                               "Vehicle_Bike_0: the clone has no animator, it cannot get on the bike"));
}

TEST_F(RidingTest, AnOutOfRangeCharacterShowsTheFirstRiderRatherThanNone) {
    Bike b = MakeBike(0, {0, 0, 0});
    // Past the end of the rider models: the choice falls back to model 0 with a warning, so the
    // bike is not ridden by nobody.
    ActiveDriveableBiker::index = 99;
    Transform* clone = MakeClone({-1, 0, 0});
    Step();
    Mount(b, clone);
    EXPECT_EQ(b.biker->activeDriver(), b.biker->drivers[0].get());
    EXPECT_TRUE(
        log().Contains(engine::LogLevel::Warning, "RiderRig: no rider model for character 99, showing model 0"));
}

class NpcRiderTest : public RidingTest {
protected:
    // Model 1 with a driver list attached, which is what lets the bike seat an NPC. The asset is
    // loaded by path, so the first NPC test checks that it was found.
    Bike TrafficBike() {
        Bike b = MakeBike(1, {0, 0, 0});
        b.drive->driver.driverSO = engine::LoadDataAsset<DriverSO>("ScriptableObjects/Driver/DriverSO_Cars");
        return b;
    }
};

TEST_F(NpcRiderTest, TheNpcRiderIsPulledOffCursingAtTheGrabAndThePlayerRidesOn) {
    Bike b = TrafficBike();
    ASSERT_NE(b.drive->driver.driverSO, nullptr);
    ASSERT_TRUE(b.drive->SeatNpcDriver(1));
    SceneObject* npc = b.drive->npcDriver();
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->transform()->parent(), b.drive->driverSeatTransform.get());
    // The voice belongs to the animation-event component somewhere below the NPC's root, hence the
    // search through its children.
    auto* voice = npc->GetComponentInChildren<AnimationEvents>()->m_AudioSource.get();
    ASSERT_NE(voice, nullptr);
    Transform* clone = MakeClone({-1.5f, 0, 0});
    Step();
    // Silence before the grab is checked so that the sound after it can be put down to the grab.
    EXPECT_FALSE(voice->isPlaying());

    b.drive->EnterDriveable(clone);
    // A single frame is allowed: the cursing starts with the grab, long before the bike counts as
    // ridden.
    Step();
    EXPECT_TRUE(voice->isPlaying()) << "the rider swears the moment he is grabbed";
    EXPECT_FALSE(b.drive->isRidden());

    // Long enough for the whole chain: the NPC is pulled off, then the player goes through the
    // normal mounting.
    StepSeconds(14);
    // Both the driver list and the NPC are gone, so the bike no longer has a traffic rider to seat
    // or to throw off.
    EXPECT_EQ(b.drive->driver.driverSO, nullptr);
    EXPECT_EQ(b.drive->npcDriver(), nullptr);
    EXPECT_TRUE(b.drive->isRidden());
    EXPECT_TRUE(log().Contains("Riding Vehicle_Bike_1"));
}

TEST_F(NpcRiderTest, OnlyABikeWaitingForItsTrafficRiderSeatsOneAndABadIndexIsRefused) {
    Bike waiting = TrafficBike();
    Bike parked = TrafficBike();
    // Both bikes are made at the origin; this one is moved 6 m away before the first step so that
    // they do not collide.
    parked.root->transform()->SetPosition({6, 0, 0});
    waiting.drive->AwaitTrafficDriver();
    Step();
    // The event goes out on a shared bus rather than to one bike. Only the one that was told to
    // await a driver may act on it.
    Tovrin::Events::EventBus<Driveable::Core::OnTrafficToDriveable>::Raise(Driveable::Core::OnTrafficToDriveable(0));
    EXPECT_NE(waiting.drive->npcDriver(), nullptr);
    EXPECT_EQ(parked.drive->npcDriver(), nullptr);
    // The second announcement finds the waiting bike already seated.
    SceneObject* first = waiting.drive->npcDriver();
    // Asks for a different rider index; the unchanged pointer shows that the seated NPC was
    // neither replaced nor seated twice.
    Tovrin::Events::EventBus<Driveable::Core::OnTrafficToDriveable>::Raise(Driveable::Core::OnTrafficToDriveable(1));
    EXPECT_EQ(waiting.drive->npcDriver(), first);

    // The list has four riders, so 57 is refused: the call returns false, the seat stays empty and
    // the log gives both numbers.
    EXPECT_FALSE(parked.drive->SeatNpcDriver(57));
    EXPECT_EQ(parked.drive->npcDriver(), nullptr);
    EXPECT_TRUE(
        log().Contains(engine::LogLevel::Warning, "Vehicle_Bike_1: no NPC rider 57 among 4, the bike stays empty"));
}

}  // namespace

namespace {

TEST_F(RidingTest, TrafficHasMotorbikesWithRidersOnKinematicBodies) {
    const auto* pool = engine::LoadDataAsset<traffic::VehiclePool>(traffic::kVehiclePoolPath);
    ASSERT_NE(pool, nullptr);
    // Goes through the same pool that names the traffic's templates, so a missing entry, a zero
    // weight or a wrong template name fails here.
    const traffic::VehiclePoolEntry* entry = pool->Find(content::kTrafficBikeType);
    ASSERT_NE(entry, nullptr);
    EXPECT_GT(entry->weight, 0);
    SceneObject* a = engine::Instantiate(engine::FindTemplate(entry->templateName), {0, 0, 0}, Quaternion::identity);
    ASSERT_NE(a, nullptr);
    auto* tv = a->GetComponent<traffic::TrafficVehicle>();
    ASSERT_NE(tv, nullptr);
    EXPECT_EQ(tv->vehicleType, "Bike");
    EXPECT_TRUE(a->GetComponent<engine::Rigidbody>()->isKinematic());
    // The collider's z size and the vehicle's stated length have to agree.
    EXPECT_FLOAT_EQ(a->GetComponent<engine::BoxCollider>()->size().z, tv->length);
    // The rider is looked up after a first frame has run.
    Step();
    // The rider is one of the traffic's drivers, sitting astride on the bike's seat.
    Transform* seat = a->transform()->Find("DriverSeat");
    ASSERT_NE(seat, nullptr);
    auto* driver = seat->GetComponent<TrafficDriver>();
    ASSERT_NE(driver, nullptr);
    SceneObject* rider = driver->driverClone.get();
    ASSERT_NE(rider, nullptr);
    const auto* list = engine::LoadDataAsset<DriverSO>(content::kTrafficDriversPath);
    ASSERT_NE(list, nullptr);
    // The rider carries the name of the template at the driver's index, which ties the spawned
    // object to the shared driver list.
    EXPECT_EQ(rider->name(), list->drivers[static_cast<size_t>(driver->driverIndex)].driverTemplate);
    EXPECT_LT(Vector3::Distance(seat->localPosition(), content::RiderPointsOf(content::kTrafficBikeModel).seat), 1e-4f)
        << "where the rideable bike's rider sits";
    // Compared in world space: the rider stands exactly at the seat, with no offset of its own.
    EXPECT_LT(Vector3::Distance(rider->transform()->position(), seat->position()), 1e-4f);
    EXPECT_TRUE(rider->GetComponent<engine::Animator>()->GetCurrentAnimatorStateInfo(0).IsName("Riding"));
}

}  // namespace
