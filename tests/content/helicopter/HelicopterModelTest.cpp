// The helicopter template: its named points, its parked state, and that it sits on its skids and
// flies with its own rotors and colliders.
#include <gtest/gtest.h>

#include <string>

#include "content/vehicles/Helicopter.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/input/InputSystem.h"
#include "engine/math/Mathf.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "packages/heli/HelicopterController.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using testing_support::WorldTest;

namespace {
// Spawns the helicopter away from the origin and turned by 30 degrees, so world axes do not line
// up with its own. Tests about its layout go through Local for that reason.
class HelicopterModelTest : public WorldTest {
protected:
    SceneObject* heli = nullptr;
    heli::HelicopterController* controller = nullptr;
    void SetUp() override {
        SceneObject* ground = Make("Ground");
        ground->AddComponent<BoxCollider>()->SetSize({400, 1, 400});
        ground->transform()->SetPosition({0, -0.5f, 0});
        content::RegisterHelicopterTemplate();
        Template t = FindTemplate(content::kHelicopterTemplate);
        ASSERT_TRUE(t);
        // Starts 0.05 above the ground, whose top is at y = 0, so it has to drop onto its skids.
        // Tests that need it at rest step the world first.
        heli = Instantiate(t, {5, 0.05f, -3}, Quaternion::Euler(0, 30, 0));
        controller = heli->GetComponent<heli::HelicopterController>();
        ASSERT_NE(controller, nullptr);
    }
    Transform* Child(const std::string& path) { return heli->transform()->Find(path); }
    // The path has to exist, because the result of Child is used without a null check.
    Vector3 Local(const std::string& path) { return heli->transform()->InverseTransformPoint(Child(path)->position()); }
};
}  // namespace

TEST_F(HelicopterModelTest, HasEveryNamedPointWhereAPilotNeedsIt) {
    for (const char* path : {"Body", "MainRotorPivot", "TailRotorPivot", "DoorHandle", "Seat", "ExitPoint",
                             "CameraTarget", "Seat/LeftHand", "Seat/RightHand", "Seat/LeftFoot", "Seat/RightFoot"})
        EXPECT_NE(Child(path), nullptr) << path;
    EXPECT_LT(Local("DoorHandle").x, -0.9f) << "the door is on the left";
    // Measured against the handle, not the centre line: with the handle at x = -1.0 the exit has
    // to be beyond -1.5.
    EXPECT_LT(Local("ExitPoint").x, Local("DoorHandle").x - 0.5f) << "the exit is outside the door";
    // The root's origin is at skid level, so local y = 0 is the ground when parked.
    EXPECT_NEAR(Local("ExitPoint").y, 0.0f, 0.01f) << "on the ground";
    EXPECT_LT(Local("CameraTarget").z, -8.0f);
    EXPECT_GT(Local("CameraTarget").y, 3.0f);
    EXPECT_GT(Local("MainRotorPivot").y, Local("Seat").y + 1.0f);
    EXPECT_LT(Local("TailRotorPivot").z, -5.0f);
    EXPECT_GT(heli->GetComponentsInChildren<MeshRenderer>().size(), 20u) << "a whole machine, not a box";
}

TEST_F(HelicopterModelTest, IsBuiltParkedAndWiredToItsRotors) {
    ASSERT_TRUE(controller->MainRotorController);
    ASSERT_TRUE(controller->SubRotorController);
    // The rotors have to be this instance's own pivots. A reference still aimed at another object
    // would spin something else while these blades stood still.
    EXPECT_EQ(controller->MainRotorController->transform(), Child("MainRotorPivot"));
    EXPECT_EQ(controller->SubRotorController->transform(), Child("TailRotorPivot"));
    EXPECT_FALSE(controller->enabled());
    EXPECT_FALSE(controller->MainRotorController->enabled());
    EXPECT_FALSE(controller->SubRotorController->enabled());
    ASSERT_TRUE(controller->MainRotorController->rotorSound);
    EXPECT_TRUE(controller->MainRotorController->rotorSound->loop);
    EXPECT_FALSE(controller->MainRotorController->rotorSound->playOnAwake);
    // Controller and rotors are off here, so only gravity and the skids act on the body.
    StepSeconds(2.0f);
    EXPECT_NEAR(heli->transform()->position().y, 0.0f, 0.05f) << "rests on its skids";
    EXPECT_LT(Vector3::Angle(heli->transform()->up(), Vector3::up), 1.0f);
    EXPECT_FALSE(controller->MainRotorController->rotorSound->isPlaying());
}

TEST_F(HelicopterModelTest, FliesWithItsOwnRotorsAndSeesTheGroundPastItsOwnColliders) {
    // The drop onto the skids has to be over before the height is read.
    StepSeconds(1.0f);
    controller->SetEnabled(true);
    StepSeconds(0.2f);
    // Height counts from the skids. The reading has to come from the ground and not from one of
    // the helicopter's own colliders.
    EXPECT_NEAR(controller->heightAboveGround(), 0.0f, 0.05f);
    // At zero height the ground effect is at its full value, so a strength of 0.3 would give a
    // factor of 1.3.
    EXPECT_NEAR(controller->groundEffect(), 1 + controller->groundEffectStrength, 0.01f);
    Transform* blade = Child("MainRotorPivot/Blade0");
    const Vector3 bladeBefore = blade->forward();
    auto& input = engine().GetOrAddSystem<InputSystem>();
    input.Apply(InputEvent::KeyEvent(KeyCode::Space, true));
    // Adds the rotor's own spin-up time, so about two seconds of climbing remain even if that time
    // is tuned.
    StepSeconds(controller->MainRotorController->spinUpTime + 2.0f);
    input.Apply(InputEvent::KeyEvent(KeyCode::Space, false));
    EXPECT_GT(heli->transform()->position().y, 5.0f);
    EXPECT_GT(Vector3::Angle(blade->forward(), bladeBefore), 1.0f) << "the blades turn with the pivot";
    EXPECT_TRUE(controller->MainRotorController->rotorSound->isPlaying());
    // Lets the climb die away after Space is released. Height is then compared across five seconds
    // with no key held, which shows a hover and not a slow sink.
    StepSeconds(3.0f);
    const float held = heli->transform()->position().y;
    StepSeconds(5.0f);
    EXPECT_NEAR(heli->transform()->position().y, held, 0.5f);
    EXPECT_LT(Vector3::Angle(heli->transform()->up(), Vector3::up), 1.0f);
}

TEST_F(HelicopterModelTest, TakesOffFliesAheadAndLandsUpright) {
    auto& input = engine().GetOrAddSystem<InputSystem>();
    // Presses a key, runs the world and releases the key, so one phase of the flight never leaks
    // input into the next.
    auto hold = [&](KeyCode key, float seconds) {
        input.Apply(InputEvent::KeyEvent(key, true));
        StepSeconds(seconds);
        input.Apply(InputEvent::KeyEvent(key, false));
    };
    StepSeconds(1.0f);
    const Vector3 start = heli->transform()->position();
    // Saved before take-off, so a turn in flight cannot change the direction that the distance is
    // measured along.
    const Vector3 ahead = heli->transform()->forward();
    controller->SetEnabled(true);
    // The rotor reaches speed before Space goes down, so the 2.5 seconds of climb are not spent on
    // spin-up.
    StepSeconds(controller->MainRotorController->spinUpTime);
    hold(KeyCode::Space, 2.5f);
    hold(KeyCode::W, 4.0f);
    StepSeconds(6.0f);  // levels out and the hover brake stops it
    EXPECT_LT(Vector3::Distance(controller->body()->velocity(), Vector3::zero), 0.5f);
    hold(KeyCode::LeftControl, 12.0f);
    StepSeconds(2.0f);
    const Vector3 end = heli->transform()->position();
    // The dot product counts only travel along the starting heading. A move of (15, 0, 26) along
    // (0.5, 0, 0.866) gives 7.5 + 22.5, about 30.
    EXPECT_GT(Vector3::Dot(end - start, ahead), 30.0f) << "flew forward";
    EXPECT_NEAR(end.y, 0.0f, 0.05f) << "back on its skids";
    EXPECT_LT(Vector3::Angle(heli->transform()->up(), Vector3::up), 1.0f);
    controller->SetEnabled(false);
    // Disabling the controller starts the rotor running down instead of stopping it at once, so
    // the wait covers that time plus a margin.
    StepSeconds(controller->MainRotorController->spinDownTime + 0.5f);
    EXPECT_FALSE(controller->MainRotorController->spinning());
    EXPECT_NEAR(heli->transform()->position().y, 0.0f, 0.05f) << "parked where it landed";
}
