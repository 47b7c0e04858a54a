// The on-screen controls: the run button and the joystick's run lock driving a real walker, the
// hold buttons of the car (pedals, steering) and which driving controls the chosen scheme shows.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "game/vehicles/CharacterJoystick.h"
#include "game/vehicles/DrivingControlsScheme.h"
#include "game/vehicles/OnFootTouchControls.h"
#include "game/vehicles/TouchAxisButton.h"
#include "packages/car/CarSettings.h"
#include "packages/character/ThirdPersonCharacter.h"
#include "tests/engine/ui/UiFixture.h"

namespace {
using namespace ui_test;

// Screen 1280 x 720, one pixel per canvas unit: the stick rests at (240, 160), the run button
// sits 250 pixels above it.
class TouchControlsTest : public UiTest {
protected:
    // Both points are in screen pixels, while the builders below take offsets from the canvas
    // centre; that is why kCentre is subtracted when placing and not when touching.
    static constexpr Vector2 kRest{240, 160};
    static constexpr Vector2 kRunButton{240, 410};
    Canvas* hud = nullptr;
    SceneObject* controls = nullptr;
    CharacterJoystick* stick = nullptr;
    character::ThirdPersonCharacter* walker = nullptr;

    void SetUp() override {
        // The scheme test changes these shared settings, so every test starts by restoring them.
        car::ResetSettings();
        SceneObject* ground = Make("Ground");
        auto* box = ground->AddComponent<BoxCollider>();
        box->SetSize({200, 1, 200});
        // The box is 1 thick, so lowering it by 0.5 puts its top face at y = 0, where the walker
        // stands.
        ground->transform()->SetPosition({0, -0.5f, 0});
        walker = Make("Walker")->AddComponent<character::ThirdPersonCharacter>();
        MakeEventSystem();
        hud = MakeCanvas("Hud");
        {
            BuildScope scope;
            controls = MakeRect("OnFoot", hud, kCentre - kCentre, {1280, 720})->gameObject();
            Button* run =
                MakeButton("RunButton", controls->GetComponent<RectTransform>(), kRunButton - kCentre, {100, 100});
            RectTransform* base =
                MakeImage("Base", controls->GetComponent<RectTransform>(), kRest - kCentre, {200, 200})
                    ->gameObject()
                    ->GetComponent<RectTransform>();
            // The joystick sits on the knob, a child of the base, so hiding the knob alone
            // disables the stick while the rest of the controls stays up.
            stick = MakeImage("Knob", base, {0, 0}, {80, 80})->gameObject()->AddComponent<CharacterJoystick>();
            stick->runButton = run->gameObject()->GetComponent<RectTransform>();
            auto* link = controls->AddComponent<OnFootTouchControls>();
            link->joystick = stick;
            link->runButton = run;
        }
        // Gives the new components their first frames before any touch arrives.
        Step(2);
    }
    // Leaves the finger down: the caller must lift it with Up, or hide the control to test what
    // happens then.
    void Drag(Vector2 from, Vector2 to) {
        Down(from);
        Move(from + Vector2(0, 20));
        Move(to);
        Step();
    }
    // Height is left out, so settling or falling onto the ground does not count as walking speed.
    float Speed() const {
        const Vector3 v = walker->velocity();
        return std::sqrt(v.x * v.x + v.z * v.z);
    }
};

TEST_F(TouchControlsTest, RunningThenDraggingOntoTheRunButtonLocksTheRunAndATapThereEndsIt) {
    Tap(kRunButton);
    ASSERT_TRUE(walker->runHeld()) << "the run button switches running on";
    Drag(kRest, kRest + Vector2(0, 90));
    StepSeconds(0.3f);
    ASSERT_TRUE(walker->isRunning());
    EXPECT_TRUE(stick->isRunning) << "the joystick heard the walker's sprint";
    // The finger is at y = 470, which is 10 pixels above the button's top edge (410 + 50) and 310
    // above the stick's rest; the lock must be taken there too.
    Move(kRunButton + Vector2(0, 60));
    Step();
    ASSERT_TRUE(stick->lockedToRun);
    EXPECT_TRUE(walker->runLocked());
    Up(kRunButton + Vector2(0, 60));
    // With the finger gone only the lock can keep the axis at 1; a second is enough to reach full
    // running speed.
    StepSeconds(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1.0f) << "lifted finger, still full forward";
    EXPECT_TRUE(walker->isRunning());
    EXPECT_NEAR(Speed(), walker->runSpeed, 0.3f);

    Tap(kRunButton);  // lands on the unlock overlay lying over the run button
    // Time for the walker to come to a halt, since its speed does not drop to zero at once.
    StepSeconds(0.5f);
    EXPECT_FALSE(stick->lockedToRun);
    EXPECT_FALSE(walker->runLocked());
    EXPECT_FALSE(walker->runHeld());
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.0f);
    EXPECT_NEAR(Speed(), 0, 0.05f);
}

TEST_F(TouchControlsTest, HidingTheOnFootControlsLetsGoOfALockedRun) {
    Tap(kRunButton);
    Drag(kRest, kRest + Vector2(0, 90));
    StepSeconds(0.3f);
    Move(kRunButton + Vector2(0, 60));
    Step();
    // Lifted before hiding, so it is the lock and not a held finger that has to be released.
    Up(kRunButton + Vector2(0, 60));
    Step();
    ASSERT_TRUE(stick->lockedToRun);
    controls->SetActive(false);  // the player got into a vehicle
    Step();
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.0f) << "a vehicle must not inherit the stick";
    EXPECT_FALSE(walker->runLocked());
    EXPECT_FALSE(walker->runHeld());
}

TEST_F(TouchControlsTest, AStickHiddenWhileHeldLetsGoOfItsAxes) {
    // The offset (60, 80) is 100 pixels long, the radius of the 200-wide base, so the axes read
    // 60/100 = 0.6 and 80/100 = 0.8.
    Drag(kRest, kRest + Vector2(60, 80));
    ASSERT_NEAR(Input::GetAxis("Vertical"), 0.8f, 1e-3f);
    ASSERT_NEAR(Input::GetAxis("Horizontal"), 0.6f, 1e-3f);
    // Only the knob is hidden here, not the whole control group, so the joystick itself has to
    // clear its axes.
    stick->gameObject()->SetActive(false);  // its HUD went away with the finger still on it
    Step();
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_FALSE(stick->isDragging);
}

TEST_F(TouchControlsTest, HoldButtonsWriteTheirAxisWhileHeldAndLetGoWhenReleasedOrHidden) {
    TouchAxisButton *gas = nullptr, *brake = nullptr;
    {
        BuildScope scope;
        gas = MakeButton("Gas", hud, {400, -200}, {100, 140})->gameObject()->AddComponent<TouchAxisButton>();
        brake = MakeButton("Brake", hud, {250, -200}, {100, 140})->gameObject()->AddComponent<TouchAxisButton>();
        // Gas keeps its default, which writes 1; the brake writes -1 to the same axis, so
        // releasing either one must bring it back to 0.
        brake->pressedValue = -1;
    }
    Step();
    const Vector2 gasAt = kCentre + Vector2(400, -200), brakeAt = kCentre + Vector2(250, -200);
    Down(gasAt);
    Step();
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1.0f);
    EXPECT_TRUE(gas->isPressed());
    Up(gasAt);
    Step();
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.0f);
    EXPECT_FALSE(gas->isPressed());
    Down(brakeAt);
    Step();
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), -1.0f) << "both pedals share one axis";
    // No Up is ever sent for this press: hiding the button has to do the releasing.
    brake->gameObject()->SetActive(false);
    Step();
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.0f) << "a pedal hidden under the finger lets go";
    EXPECT_FALSE(brake->isPressed());
}

TEST_F(TouchControlsTest, TheStoredSchemePicksTheSteeringControlsAndThePedalsAlwaysShow) {
    SceneObject *pedals = nullptr, *buttons = nullptr, *wheel = nullptr, *panel = nullptr;
    DrivingControlsScheme* scheme = nullptr;
    {
        BuildScope scope;
        panel = Make("Driving");
        pedals = Make("Pedals", panel->transform());
        buttons = Make("Buttons", panel->transform());
        wheel = Make("Wheel", panel->transform());
        scheme = panel->AddComponent<DrivingControlsScheme>();
        scheme->pedals = pedals;
        scheme->steeringButtons = buttons;
        scheme->steeringWheel = wheel;
        // Hidden before the loop so that each SetActive(true) below is a real switch from off to
        // on, which is what applies the scheme.
        panel->SetActive(false);
    }
    struct Case {
        car::MobileControllerType type;
        bool buttons, wheel;
    };
    // Gyro needs no steering control on screen, so both are expected hidden while the pedals
    // remain.
    for (Case c : {Case{car::MobileControllerType::TouchScreenButtons, true, false},
                   Case{car::MobileControllerType::SteeringWheel, false, true},
                   Case{car::MobileControllerType::Gyro, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // Written while the panel is hidden. The checks follow without a Step, so the scheme must
        // be applied during activation itself and not a frame later.
        car::Settings().mobileController = c.type;
        panel->SetActive(true);  // a drive starts
        EXPECT_TRUE(pedals->activeSelf());
        EXPECT_EQ(buttons->activeSelf(), c.buttons);
        EXPECT_EQ(wheel->activeSelf(), c.wheel);
        panel->SetActive(false);
    }
    // Changed in the settings while the HUD is up: applied on the next frame.
    panel->SetActive(true);
    // The loop ended on Gyro with both steering controls hidden, so the buttons can appear only if
    // the running HUD notices this change.
    car::Settings().mobileController = car::MobileControllerType::TouchScreenButtons;
    Step();
    EXPECT_TRUE(buttons->activeSelf());
    EXPECT_FALSE(wheel->activeSelf());
}

}  // namespace
