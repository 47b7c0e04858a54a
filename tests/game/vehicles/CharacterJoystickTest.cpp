// The on-screen joystick: knob travel and the axes it writes, the run lock and its unlocking, the
// run button's touches, and axes shared between joysticks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/MethodRegistry.h"
#include "game/vehicles/CharacterJoystick.h"
#include "tests/engine/ui/UiFixture.h"

namespace {
using namespace ui_test;

// Screen 1280 x 720, one pixel per canvas unit: the base rests at (240, 160), the run button
// sits 250 pixels above it.
class JoystickTest : public UiTest {
protected:
    // SetUp fills these and the scene owns the objects. A test that destroys the stick must not
    // touch stick or KnobLocal() afterwards.
    Canvas* hud = nullptr;
    Button* run = nullptr;
    RectTransform* base = nullptr;
    CharacterJoystick* stick = nullptr;
    // Screen pixels. MakeButton and MakeImage place things relative to the canvas centre, which is
    // why SetUp subtracts kCentre.
    static constexpr Vector2 kRest{240, 160};
    static constexpr Vector2 kRunButton{240, 410};

    void SetUp() override {
        // Lets the tests call SetRunning by name through InvokeMethod.
        CharacterJoystick::RegisterMethods();
        MakeEventSystem();
        hud = MakeCanvas("Hud");
        {
            BuildScope scope;
            run = MakeButton("RunButton", hud, kRunButton - kCentre, {100, 100});
            base = MakeImage("JoystickBase", hud, kRest - kCentre, {200, 200})
                       ->gameObject()
                       ->GetComponent<RectTransform>();
            stick = MakeJoystick("Knob", base, run);
        }
        Step(2);  // the first frame ends: the axes exist
    }
    // The caller keeps the build scope open, so the fields set after AddComponent are in place
    // before the joystick runs its first frame. A null runButton leaves the field unset, for a
    // joystick with no run lock.
    CharacterJoystick* MakeJoystick(const std::string& name, RectTransform* parent, Button* runButton,
                                    Vector2 size = {80, 80}) {
        Image* knob = MakeImage(name, parent, {0, 0}, size);
        auto* j = knob->gameObject()->AddComponent<CharacterJoystick>();
        if (runButton) j->runButton = runButton->gameObject()->GetComponent<RectTransform>();
        return j;
    }
    float H() { return Input::GetAxis("Horizontal"); }
    float V() { return Input::GetAxis("Vertical"); }
    Vector3 KnobLocal() { return stick->gameObject()->GetComponent<RectTransform>()->localPosition(); }
    // Leaves the pointer pressed, so the caller has to finish with Up. The detour of 20 pixels
    // starts a real drag even when the target is the starting point itself, as in the first case
    // below. The closing Step lets the joystick write its axes before they are read.
    void DragTo(Vector2 from, Vector2 to) {
        Down(from);
        Move(from + Vector2(0, 20));  // past the drag threshold
        Move(to);
        Step();
    }
};
}  // namespace

TEST_F(JoystickTest, KnobWritesTheAxesFromItsCentreToItsEdge) {
    struct Case {
        Vector2 offset;  // pointer from the knob's rest point, pixels
        float h, v;
    };
    // 0.7071. A drag of (300, 300) is about 424 long and is scaled back to 100, which leaves 70.71
    // on each side. Cutting to whole units after the clamp would give 0.70 and miss the tolerance,
    // so the cut has to come before it.
    const float d = std::sqrt(0.5f);
    // The axis is the offset divided by the range of 100. An offset of -37.6 is cut towards zero
    // to -37 and gives -0.37; rounding to the nearest or downwards would give -0.38 and fail.
    const std::vector<Case> cases = {
        {{0, 0}, 0, 0},  // back on the centre while still held
        {{50, 0}, 0.5f, 0},
        {{0, -100}, 0, -1},               // exactly the range
        {{-37.6f, 20.4f}, -0.37f, 0.2f},  // whole units only
        {{400, 0}, 1, 0},                 // beyond the range: clamped to the edge
        {{300, 300}, d, d},               // diagonal: length 1, same direction
    };
    for (const Case& c : cases) {
        DragTo(kRest, kRest + c.offset);
        EXPECT_TRUE(stick->isDragging);
        EXPECT_NEAR(H(), c.h, 1e-3f) << c.offset.x << "," << c.offset.y;
        EXPECT_NEAR(V(), c.v, 1e-3f) << c.offset.x << "," << c.offset.y;
        // The knob and the axis have to agree: the knob stands at its start position plus 100
        // units for a full axis.
        EXPECT_NEAR(KnobLocal().x, stick->m_StartPos.x + c.h * 100, 0.01f);
        EXPECT_NEAR(KnobLocal().y, stick->m_StartPos.y + c.v * 100, 0.01f);
        Up(kRest + c.offset);
        Step();
        EXPECT_FALSE(stick->isDragging);
        EXPECT_FLOAT_EQ(H(), 0.0f) << "released: back to rest";
        EXPECT_FLOAT_EQ(V(), 0.0f);
        EXPECT_NEAR((KnobLocal() - stick->m_StartPos).Magnitude(), 0.0f, 1e-4f);
    }
}

TEST_F(JoystickTest, FollowsTheFingerOnAScaledCanvas) {
    hud->scaleFactor = 2;  // canvas units are now two pixels
    Step();
    // The scale changes where the base lands in pixels, so kRest no longer marks the knob and its
    // place is read afresh.
    const Vector2 rest(stick->gameObject()->GetComponent<RectTransform>()->position().x,
                       stick->gameObject()->GetComponent<RectTransform>()->position().y);
    DragTo(rest, rest + Vector2(100, 0));  // 100 pixels = 50 units
    // Taking pixels for units would give the full 1.0 here and move the knob 200 pixels, twice as
    // far as the finger.
    EXPECT_NEAR(H(), 0.5f, 1e-3f);
    EXPECT_NEAR(stick->gameObject()->GetComponent<RectTransform>()->position().x, rest.x + 100, 0.5f)
        << "the knob stays under the finger";
}

// The fixture's own joystick also writes Horizontal and Vertical, so it is removed first and the
// values read here come from the flat one alone.
TEST_F(JoystickTest, OnlyHorizontalNeverMakesOrWritesTheVerticalAxis) {
    Destroy(stick->gameObject());
    Step();
    CharacterJoystick* flat = nullptr;
    {
        BuildScope scope;
        flat = MakeJoystick("FlatKnob", base, nullptr);
        // Set inside the scope, because the axes are made during the frames that follow; a later
        // change would come after the vertical axis was already there.
        flat->axesToUse = AxisOption::OnlyHorizontal;
        flat->verticalAxisName = "FlatVertical";
    }
    Step(2);
    EXPECT_EQ(flat->m_VerticalVirtualAxis, nullptr);
    // The offset (60, 80) is exactly 100 long, so no clamping blurs the result: 60 gives 0.6, and
    // the 80 upwards must be dropped altogether.
    DragTo(kRest, kRest + Vector2(60, 80));
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.6f, 1e-3f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.0f);
    EXPECT_FALSE(VirtualInput::AxisExists("FlatVertical")) << "never made";
    EXPECT_NEAR(flat->gameObject()->GetComponent<RectTransform>()->localPosition().y, flat->m_StartPos.y, 1e-4f);
}

// The lock needs two things at once, a running character and a drag past the run button. The
// target is 310 pixels above the rest point, 60 above the button's centre.
TEST_F(JoystickTest, DraggingAboveTheRunButtonWhileRunningLocksTheRun) {
    // Not running: the same drag only reaches the edge of the range.
    DragTo(kRest, kRunButton + Vector2(0, 60));
    EXPECT_FALSE(stick->lockedToRun);
    // The 310 pixels are clamped to the range of 100. The axis reads 1 with or without the lock,
    // so lockedToRun is what tells the two apart.
    EXPECT_FLOAT_EQ(V(), 1.0f);
    Up(kRunButton + Vector2(0, 60));
    Step();
    EXPECT_FLOAT_EQ(V(), 0.0f);

    ASSERT_TRUE(InvokeMethod(*stick, "SetRunning", true));
    DragTo(kRest, kRunButton + Vector2(0, 60));
    EXPECT_TRUE(stick->lockedToRun);
    // 410 - 160 = 250, well outside the normal range of 100: the lock places the knob itself and
    // does not go through the clamp.
    EXPECT_NEAR(KnobLocal().y, 250.0f, 0.01f) << "parked on the run button";
    EXPECT_NEAR(KnobLocal().x, 0.0f, 0.01f);
    EXPECT_FLOAT_EQ(V(), 1.0f);
    EXPECT_FLOAT_EQ(H(), 0.0f);
    ASSERT_TRUE(stick->unlockOverlay);
    EXPECT_TRUE(stick->unlockOverlay->activeSelf());
    EXPECT_NEAR(stick->unlockOverlay->GetComponent<RectTransform>()->position().y, kRunButton.y, 0.01f);
    // Further drags while locked change nothing; letting go keeps running.
    Move(kRest);
    Step();
    // An unlocked knob dragged back to kRest would read 0 here.
    EXPECT_FLOAT_EQ(V(), 1.0f);
    Up(kRest);
    Step();
    EXPECT_TRUE(stick->lockedToRun);
    EXPECT_FALSE(stick->isDragging);
    EXPECT_FLOAT_EQ(V(), 1.0f) << "hands off, still running";
}

TEST_F(JoystickTest, TheLockEndsOnATapOnTheOverlayOrWhenTheRunStops) {
    enum class Unlock { TapOverlay, RunStops };
    // Both passes use the same joystick, so the second one also shows that the first unlock left
    // it able to lock again.
    for (Unlock how : {Unlock::TapOverlay, Unlock::RunStops}) {
        clicks.clear();
        stick->SetRunning(true);
        DragTo(kRest, kRunButton + Vector2(0, 60));
        Up(kRunButton + Vector2(0, 60));
        Step();
        ASSERT_TRUE(stick->lockedToRun);
        if (how == Unlock::TapOverlay) {
            Tap(kRunButton);
            EXPECT_TRUE(clicks.empty()) << "the overlay takes the tap, not the run button";
        } else {
            ASSERT_TRUE(InvokeMethod(*stick, "SetRunning", false));
        }
        // When the run stops, no frame passes between the call and these checks, so the unlock has
        // to reset the flag, the overlay, the axis and the knob at once.
        EXPECT_FALSE(stick->lockedToRun);
        // A tap on the overlay ends the run as well as the lock.
        EXPECT_FALSE(stick->isRunning);
        EXPECT_FALSE(stick->unlockOverlay->activeSelf());
        EXPECT_FLOAT_EQ(V(), 0.0f);
        EXPECT_NEAR((KnobLocal() - stick->m_StartPos).Magnitude(), 0.0f, 1e-4f);
        // And the joystick drags normally again.
        DragTo(kRest, kRest + Vector2(-30, 0));
        EXPECT_NEAR(H(), -0.3f, 1e-3f);
        Up(kRest);
        Step();
    }
}

// The counterpart of the test above: stopping the run recentres a locked knob, but here no lock
// was reached, so the drag of 40 units must survive as 0.4.
TEST_F(JoystickTest, RunStoppingWhileTheKnobIsHeldLeavesTheKnobUnderTheFinger) {
    stick->SetRunning(true);
    DragTo(kRest, kRest + Vector2(0, 40));
    stick->SetRunning(false);
    EXPECT_NEAR(V(), 0.4f, 1e-3f);
    EXPECT_TRUE(stick->isDragging);
}

TEST_F(JoystickTest, TouchesOnTheRunButtonGoToTheRunButton) {
    // A big knob that reaches over the run button, in front of it.
    Destroy(stick->gameObject());
    Step();
    CharacterJoystick* big = nullptr;
    {
        BuildScope scope;
        // Centred on the base, the knob reaches 300 pixels up to y = 460 and so covers the whole
        // run button, which spans 360 to 460.
        big = MakeJoystick("BigKnob", base, run, {600, 600});
    }
    Step(2);
    Tap(kRunButton);
    EXPECT_EQ(clicks, std::vector<std::string>{"RunButton"});
    // Refusing this point is what lets the touch fall through the knob to the button behind it.
    EXPECT_FALSE(big->IsRaycastLocationValid(kRunButton));
    // A press without any movement is enough to set isDragging.
    Down(kRest);
    Step();
    EXPECT_TRUE(big->isDragging) << "elsewhere the knob takes the touch";
    Up(kRest);
    Step();
}

TEST_F(JoystickTest, TwoJoysticksNamingOneAxisShareIt) {
    CharacterJoystick* second = nullptr;
    {
        BuildScope scope;
        RectTransform* otherBase = MakeImage("OtherBase", hud, Vector2(1040, 160) - kCentre, {200, 200})
                                       ->gameObject()
                                       ->GetComponent<RectTransform>();
        second = MakeJoystick("OtherKnob", otherBase, nullptr);
    }
    Step(2);
    // The same object and not two axes with one name, so whichever joystick is moved is heard by
    // every reader.
    EXPECT_EQ(second->m_HorizontalVirtualAxis, stick->m_HorizontalVirtualAxis);
    // Finger 3 works the second stick. It ends 40 pixels left of that base's centre at 1040, which
    // gives -0.4.
    Finger(3, InputEvent::PointerPhase::Down, {1040, 160});
    Finger(3, InputEvent::PointerPhase::Move, {1040, 180});
    Finger(3, InputEvent::PointerPhase::Move, {1000, 160});
    Step();
    EXPECT_NEAR(H(), -0.4f, 1e-3f);
    // One of them going does not take the axis from the other.
    Destroy(stick->gameObject());
    Step();
    // The finger is still down from before, so the drag simply goes on: 1100 - 1040 = 60 gives
    // 0.6.
    Finger(3, InputEvent::PointerPhase::Move, {1100, 160});
    Step();
    EXPECT_NEAR(H(), 0.6f, 1e-3f);
    // Destroyed in the middle of a drag, with no release to reset the axis: the 0 below has to
    // come from the removal itself.
    Destroy(second->gameObject());
    Step();
    EXPECT_FLOAT_EQ(H(), 0.0f) << "the last one gives the axis back";
}
