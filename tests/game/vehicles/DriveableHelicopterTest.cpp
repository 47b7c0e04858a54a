// The flyable helicopter: getting in (door handle, seat, pin), flight switched on with the rotors
// and the follow camera's target, and the instant exit on the ground and in the air.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "game/vehicles/AnimatorIK.h"
#include "game/vehicles/DriveableHelicopter.h"
#include "packages/heli/HelicopterController.h"
#include "packages/heli/HelicopterFollowCamera.h"
#include "packages/heli/MainRotorController.h"
#include "packages/heli/SubRotorController.h"
#include "tests/game/vehicles/VehiclesFixture.h"

namespace vehicles_test {
namespace {

using engine::RigidbodyConstraints;

// Plain pointers to the parts of one helicopter, filled in by MakeHeli. The struct owns nothing;
// it lets a test compare what the drive component reports with the very objects it was wired to,
// such as the seat against the clone's parent.
struct TestHeli {
    SceneObject* root = nullptr;
    DriveableHelicopter* drive = nullptr;
    heli::HelicopterController* controller = nullptr;
    heli::MainRotorController* mainRotor = nullptr;
    heli::SubRotorController* tailRotor = nullptr;
    engine::Transform* seat = nullptr;
    engine::Transform* target = nullptr;
    engine::Transform* camTarget = nullptr;
    SceneObject* enterCam = nullptr;
};

class DriveableHelicopterTest : public VehiclesTest {
protected:
    // The camera's notification hook is static and outlives a test, and one test points it at the
    // helicopter's entered action. Clearing it here keeps that wiring out of whichever test runs
    // next.
    ~DriveableHelicopterTest() override { heli::HelicopterFollowCamera::targetNotification = nullptr; }

    // Assembles the helicopter under an inactive root and activates the root last, once all
    // references are set. Whatever start-up work the components do on activation therefore finds
    // rotors, seat, waypoints and cameras already in place.
    TestHeli MakeHeli(Vector3 at) {
        TestHeli h;
        h.root = SceneObject::Create("Heli", at);
        h.root->SetActive(false);
        auto* box = h.root->AddComponent<engine::BoxCollider>();
        box->SetSize({2, 2.6f, 4.4f});
        // With a height of 2.6 and its centre at 1.3 the box runs from y 0 to y 2.6, so the root's
        // origin is the underside. Tests can place the helicopter at y 0 and read the root's
        // height as height above the ground.
        box->SetCenter({0, 1.3f, 0});
        h.root->AddComponent<engine::Rigidbody>()->SetMass(1200);
        // Hangs the new object under the root unless a parent is given. The offset is set after
        // parenting, so it is relative to that parent and moves along with the helicopter.
        auto child = [&](const std::string& n, Vector3 local, engine::Transform* parent = nullptr) {
            SceneObject* o = SceneObject::Create(n, parent ? parent : h.root->transform());
            o->transform()->SetLocalPosition(local);
            return o->transform();
        };
        h.mainRotor = child("MainRotor", {0, 3, 0})->gameObject()->AddComponent<heli::MainRotorController>();
        h.tailRotor = child("TailRotor", {0, 2, -5})->gameObject()->AddComponent<heli::SubRotorController>();
        h.controller = h.root->AddComponent<heli::HelicopterController>();
        h.controller->MainRotorController = h.mainRotor;
        h.controller->SubRotorController = h.tailRotor;
        h.controller->groundProbeHeight = 1.0f;
        h.seat = child("Seat", {-0.4f, 1, 0.5f});
        // The box ends at x -1, so this point lies 1.3 outside the left side, level with the
        // underside. The pilot steps to it on the way in and is put there on the way out.
        h.target = child("ExitPoint", {-2.3f, 0, 0.6f});
        h.camTarget = child("CameraTarget", {0, 5, -12});
        h.enterCam = child("EnterCam", {-6, 3, 4})->gameObject();
        h.enterCam->SetActive(false);
        engine::Transform* ring = child("Waypoints", {});
        auto* mover = ring->gameObject()->AddComponent<NavigateToTarget>();
        mover->moveSpeed = 4;
        // The waypoints ring the hull outside the box, which reaches 1 sideways and 2.2
        // lengthwise: the nodes sit at 2.6 to the side or at 4 ahead. A node inside the box would
        // lead the walk through the collider.
        for (Vector3 p :
             {Vector3{-2.6f, 0, 3}, Vector3{0, 0, 4}, Vector3{2.6f, 0, 3}, Vector3{2.6f, 0, -3}, Vector3{-2.6f, 0, -3}})
            mover->nodes.push_back(child("WP", p, ring));
        h.drive = h.root->AddComponent<DriveableHelicopter>();
        h.drive->root = h.root->transform();
        h.drive->target = h.target;
        h.drive->driverSeatTransform = h.seat;
        h.drive->navigateToTarget = mover;
        h.drive->enterExitCamera = h.enterCam;
        h.drive->doorHandleIK = child("DoorHandle", {-1, 1.5f, 0.7f});
        h.drive->cameraTransform = h.camTarget;
        h.root->SetActive(true);
        return h;
    }

    // Walks the player from the start into the pilot seat (the helicopter is free to enter).
    void FlyIn(TestHeli& h) {
        // The id goes on the free list before the click, so the button leads to the entry itself
        // and not to a rewarded advertisement first.
        coordinator->AddFreeDriveable(h.drive->DriveableInstanceID());
        WaitForScan();
        ASSERT_TRUE(Shown(enterButton));
        Click("HudCanvas/EnterButton");
        StepSeconds(8);
        // A fatal assertion in a helper returns from the helper alone. The calling test still runs
        // on, so its later failures may only be the result of this one.
        ASSERT_EQ(Last(), ControllerType::Helicopter);
    }
    void HoldLift(float seconds) {
        auto& input = engine().GetOrAddSystem<engine::InputSystem>();
        // The axis is set once and counted on to hold its value while time is stepped. The closing
        // event with 0 is what ends the climb; without it the lift would carry on into the
        // caller's next steps.
        input.Apply(engine::InputEvent::AxisEvent("Lift", 1));
        StepSeconds(seconds);
        input.Apply(engine::InputEvent::AxisEvent("Lift", 0));
    }
    void ClickExit() {
        // Checks that the button is showing first, so a failure points at the hidden button and
        // not at an exit that did nothing.
        ASSERT_TRUE(exitButton->gameObject()->activeSelf());
        Click("HudCanvas/ExitButton");
    }
};

TEST_F(DriveableHelicopterTest, ParkedItStandsStillWithEngineAndRotorsOffAndItsSlideAndTurnFrozen) {
    BuildWorld();
    TestHeli h = MakeHeli({0, 0, 5});
    Step();
    EXPECT_FALSE(h.controller->enabled());
    EXPECT_FALSE(h.mainRotor->enabled());
    EXPECT_FALSE(h.tailRotor->enabled());
    // Y is the one axis left out of the freeze: the parked body can still settle or fall straight
    // down, but it can neither slide nor turn.
    EXPECT_EQ(h.drive->body()->constraints(), RigidbodyConstraints::FreezePositionX |
                                                  RigidbodyConstraints::FreezePositionZ |
                                                  RigidbodyConstraints::FreezeRotation);
    EXPECT_EQ(h.drive->DriveableController(), h.controller);
}

TEST_F(DriveableHelicopterTest, ThePilotReachesForTheHandleIsSeatedHalfASecondLaterAndFlightTakesOver) {
    BuildWorld();
    TestHeli h = MakeHeli({0, 0, 5});
    // Connects the camera to the entered action by hand, as the camera knows the helicopter only
    // through this hook. It has to be set before the entry, or the camera's target would stay
    // unset.
    heli::HelicopterFollowCamera::targetNotification = &DriveableHelicopter::OnDriveableEnteredAction;
    SceneObject* camObj = Make("HeliCam");
    auto* follow = camObj->AddComponent<heli::HelicopterFollowCamera>();
    camObj->SetActive(false);
    // The camera object starts inactive and is listed under the coordinator's helicopter set, so
    // finding it active later shows that the coordinator switched to that set.
    coordinator->cameraCanvas.heli = {camObj};
    std::vector<int> enteredIds;
    auto sub = DriveableHelicopter::OnDriveableEnterAction.Subscribe([&](int id) { enteredIds.push_back(id); });
    int entered = 0;
    h.drive->OnDriveableEntered.AddListener([&] { ++entered; });
    Step();

    SceneObject* clone = Make("Clone");
    // The entry is started directly, without the finder's offer or the coordinator's walk, so the
    // test sets the destination itself. This also makes the call to EnterDriveable the zero point
    // for the times below.
    h.drive->navigateToTarget->destination = h.target;
    h.drive->EnterDriveable(clone->transform());
    StepSeconds(0.3f);
    EXPECT_FALSE(h.drive->seated()) << "not before half a second";
    EXPECT_TRUE(h.enterCam->activeSelf());
    EXPECT_NEAR((clone->transform()->position() - h.target->position()).Magnitude(), 0, 0.05f)
        << "the clone stepped to the cabin";
    // Together with the first 0.3 s this makes 0.55 s, just past the half second at which the
    // pilot is seated.
    StepSeconds(0.25f);
    ASSERT_TRUE(h.drive->seated());
    EXPECT_EQ(clone->transform()->parent(), h.seat);
    EXPECT_TRUE(h.drive->pinning());
    EXPECT_FALSE(h.enterCam->activeSelf());
    EXPECT_TRUE(h.controller->enabled());
    EXPECT_TRUE(h.mainRotor->enabled());
    EXPECT_TRUE(h.tailRotor->enabled());
    EXPECT_EQ(h.drive->body()->constraints(), RigidbodyConstraints::None);
    EXPECT_FALSE(h.drive->body()->isKinematic());
    EXPECT_EQ(Last(), ControllerType::Helicopter);
    EXPECT_TRUE(camObj->activeSelf());
    EXPECT_EQ(follow->target.get(), h.camTarget) << "the follow camera heard who to follow";
    EXPECT_EQ(entered, 1);
    // The static action carries the id of the root's transform, while the event on the instance
    // carries nothing. Comparing the whole list also proves that the action fired once.
    EXPECT_EQ(enteredIds, std::vector<int>{h.root->transform()->GetInstanceID()});
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "Flying Heli"));
    // Pinned: whatever pushes the pilot, the seat holds it until the pin runs out.
    clone->transform()->SetLocalPosition({0.5f, 0.5f, 0});
    Step();
    EXPECT_NEAR(clone->transform()->localPosition().Magnitude(), 0, 1e-4f);
    // The pin starts with the seating at 0.5 s and so ends at 3.0 s. By now at least 0.55 + 2.6 =
    // 3.15 s have passed.
    StepSeconds(2.6f);
    EXPECT_FALSE(h.drive->pinning()) << "the pin lasts two and a half seconds";
}

TEST_F(DriveableHelicopterTest, LeavingInTheAirPutsThePilotAtTheDoorPointAndTheHelicopterDropsWithoutTurning) {
    BuildWorld();
    TestHeli h = MakeHeli({0, 0, 5});
    Step();
    FlyIn(h);
    HoldLift(3);
    StepSeconds(0.5f);
    // Height is read half a second after the lift is released, so the later fall is measured from
    // the coasting helicopter and not from a point still under power.
    const float height = h.root->transform()->position().y;
    ASSERT_GT(height, 5) << "the helicopter climbed";
    EXPECT_TRUE(h.drive->airborne());
    const Vector3 before = h.root->transform()->position();
    const float yaw = h.root->transform()->eulerAngles().y;
    engine::Transform* clone = coordinator->cloneCharacter.get();
    ASSERT_NE(clone, nullptr);

    ClickExit();
    EXPECT_EQ(Last(), ControllerType::TPS);
    EXPECT_FALSE(h.controller->enabled());
    EXPECT_FALSE(h.mainRotor->enabled());
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "Heli left in the air"));
    EXPECT_TRUE(walker->activeSelf()) << "the walking character is back";
    // The walker took the clone's place: the door point, wherever the helicopter hovered.
    EXPECT_NEAR(walker->transform()->position().x, h.target->position().x, 0.05f);
    EXPECT_NEAR(walker->transform()->position().z, h.target->position().z, 0.05f);
    // Checked straight after the click with no time stepped, so the walker has not begun to fall.
    // The exit point has a local height of 0, which is why the helicopter's own height is the one
    // to expect.
    EXPECT_NEAR(walker->transform()->position().y, before.y, 0.5f);
    StepSeconds(3);
    const Vector3 after = h.root->transform()->position();
    // The climb passed 5, so a drop of 2 still ends above 3 and the ground cannot cut it short.
    EXPECT_LT(after.y, height - 2) << "it falls";
    EXPECT_NEAR(after.x, before.x, 0.01f);
    EXPECT_NEAR(after.z, before.z, 0.01f);
    EXPECT_NEAR(h.root->transform()->eulerAngles().y, yaw, 0.1f);
    // FlyIn had already listed the id, so this shows that the exit leaves it on the list.
    EXPECT_TRUE(coordinator->IsFree(h.drive->DriveableInstanceID()));
}

TEST_F(DriveableHelicopterTest, AnExitWhileThePilotIsStillPinnedEndsThePinAndNeverDragsThePilotBack) {
    BuildWorld();
    TestHeli h = MakeHeli({0, 0, 5});
    Step();
    SceneObject* clone = Make("Clone");
    h.drive->navigateToTarget->destination = h.target;
    h.drive->EnterDriveable(clone->transform());
    // At 0.6 s the pilot has been seated for about 0.1 s and some 2.4 s of the pin remain, so the
    // exit falls well inside it.
    StepSeconds(0.6f);
    ASSERT_TRUE(h.drive->pinning());
    // The raw pointer cannot tell whether its object still exists. The Ref turns false once the
    // clone is destroyed, which is what the check further down relies on.
    engine::Ref<SceneObject> cloneRef(clone);
    h.drive->ExitDriveable(clone->transform());
    EXPECT_FALSE(h.drive->pinning());
    EXPECT_EQ(clone->transform()->parent(), nullptr);
    const Vector3 door = h.target->position();
    EXPECT_NEAR((clone->transform()->position() - door).Magnitude(), 0, 0.05f);
    // The walker takes the clone's place and the clone is destroyed; whatever the entry left
    // running must neither touch the destroyed clone nor move the walker.
    StepSeconds(2.5f);
    EXPECT_FALSE(cloneRef);
    EXPECT_NEAR((walker->transform()->position() - door).Magnitude(), 0, 0.05f);
    EXPECT_EQ(walker->transform()->parent(), nullptr);
}

TEST_F(DriveableHelicopterTest, AnExitBeforeTheSeatIsReachedCancelsTheSeating) {
    BuildWorld();
    TestHeli h = MakeHeli({0, 0, 5});
    Step();
    SceneObject* clone = Make("Clone");
    h.drive->EnterDriveable(clone->transform());
    // The exit comes at 0.2 s, ahead of the seating at 0.5 s. The further second below runs to 1.2
    // s, so a seating that had not been cancelled would have shown by then.
    StepSeconds(0.2f);
    h.drive->ExitDriveable(clone->transform());
    EXPECT_EQ(clone->transform()->parent(), nullptr);
    StepSeconds(1);
    EXPECT_FALSE(h.drive->seated());
    EXPECT_FALSE(h.controller->enabled());
    EXPECT_EQ(walker->transform()->parent(), nullptr);
    EXPECT_EQ(Last(), ControllerType::TPS);
}

TEST_F(DriveableHelicopterTest, ASecondFlightStartsFromTheParkedConstraintsAndClearsThem) {
    BuildWorld();
    TestHeli h = MakeHeli({0, 0, 5});
    Step();
    FlyIn(h);
    // FlyIn's eight seconds include the walk, so the flight itself may have only just begun.
    // Another 2.1 s outlasts the two-second delay of the exit button.
    StepSeconds(2.1f);
    ClickExit();
    StepSeconds(1);
    // The parked freeze must be back before the second entry. Otherwise the final check for no
    // constraints could pass on what the first flight left behind.
    ASSERT_NE(h.drive->body()->constraints(), RigidbodyConstraints::None);
    const int adsBefore = RewardedShown();
    WaitForScan();
    ASSERT_TRUE(Shown(enterButton));
    EXPECT_FALSE(BadgeShown()) << "left once, it is free";
    Click("HudCanvas/EnterButton");
    StepSeconds(8);
    EXPECT_EQ(Last(), ControllerType::Helicopter);
    EXPECT_EQ(RewardedShown(), adsBefore);
    EXPECT_EQ(h.drive->body()->constraints(), RigidbodyConstraints::None);
    EXPECT_TRUE(h.controller->enabled());
}

}  // namespace
}  // namespace vehicles_test
