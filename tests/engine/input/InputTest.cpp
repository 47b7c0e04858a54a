/*
 * Feeds synthetic events into the input system and checks what Input and VirtualInput report,
 * either directly or from inside a component's frame update. Events enter through
 * InputSystem::Apply between calls to Step(), so where a Step() stands decides which frame sees
 * them. Probe components record their readings during OnUpdate, and the tests compare the
 * recordings afterwards. Held state and positions change as soon as an event is applied, while key
 * edges and pointer motion are cleared when the frame ends. The final test covers key names alone
 * and needs no world.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using testing_support::WorldTest;

namespace {

// Records what a game component sees of one key during each frame update.
struct KeyProbe : Component {
    // Read on every update, so a test can still change it between AddComponent and the first
    // Step().
    KeyCode key = KeyCode::W;
    struct Seen {
        bool held, down, up;
        bool operator==(const Seen&) const = default;
    };
    // One entry per update, oldest first, so back() is the latest frame.
    std::vector<Seen> frames;
    void OnUpdate() override { frames.push_back({Input::GetKey(key), Input::GetKeyDown(key), Input::GetKeyUp(key)}); }
};

// Runs a function during its frame update (stands for any game component).
struct Hook_ : Component {
    std::function<void()> fn;
    void OnUpdate() override {
        if (fn) fn();
    }
};

class InputTest : public WorldTest {
protected:
    // Fetched through the engine on each call instead of being cached, so the fixture needs no
    // setup of its own.
    InputSystem& input() { return engine().GetOrAddSystem<InputSystem>(); }
    void Key(KeyCode k, bool down) { input().Apply(InputEvent::KeyEvent(k, down)); }
    // Inside the fixture this name hides the engine's Touch type, which is why tests spell out
    // engine::Touch.
    void Touch(int finger, InputEvent::PointerPhase phase, float x, float y) {
        input().Apply(InputEvent::TouchEvent(finger, phase, x, y));
    }
};

TEST_F(InputTest, KeyEdgesLastExactlyOneFrame) {
    auto* probe = Make("Probe")->AddComponent<KeyProbe>();
    Step();  // start-up frame
    Key(KeyCode::W, true);
    Step(2);
    Key(KeyCode::W, false);
    Step(2);
    using S = KeyProbe::Seen;
    // One entry per stepped frame, 1 + 2 + 2 = 5. The down edge appears only in the first frame
    // after the press, and held turns false in the same frame that shows the up edge.
    EXPECT_EQ(probe->frames, (std::vector<S>{{false, false, false},
                                             {true, true, false},
                                             {true, false, false},
                                             {false, false, true},
                                             {false, false, false}}));
    // Cleared at the end of the frame: nothing lingers between frames either.
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::W));
}

TEST_F(InputTest, TapWithinOneFrameShowsBothEdgesButIsNotHeld) {
    auto* probe = Make("Probe")->AddComponent<KeyProbe>();
    Key(KeyCode::W, true);
    Key(KeyCode::W, false);
    Step();
    // Both events arrive before the frame, so the held state is already back to false, but each
    // edge is remembered until the frame has seen it.
    EXPECT_EQ(probe->frames.back(), (KeyProbe::Seen{false, true, true}));
}

TEST_F(InputTest, RepeatedDownFromKeyRepeatIsNoNewEdge) {
    auto* probe = Make("Probe")->AddComponent<KeyProbe>();
    Key(KeyCode::W, true);
    Step();
    // A second down with no up in between: the key is already held, so only a change of state may
    // raise an edge.
    Key(KeyCode::W, true);
    Step();
    EXPECT_EQ(probe->frames.back(), (KeyProbe::Seen{true, false, false}));
}

TEST_F(InputTest, NoneIsNeverHeld) {
    Key(KeyCode::None, true);
    // Checked before any Step(), because an applied key event would otherwise show in the held
    // state at once.
    EXPECT_FALSE(Input::GetKey(KeyCode::None));
    auto* probe = Make("Probe")->AddComponent<KeyProbe>();
    probe->key = KeyCode::None;
    Step();
    EXPECT_EQ(probe->frames.back(), (KeyProbe::Seen{false, false, false}));
}

TEST_F(InputTest, VirtualButtonEdgeIsSeenByEveryReaderForOneWholeFrame) {
    VirtualInput::RegisterButton("Fire");
    // The hooks capture these by reference, so no frame may run once they have gone out of scope.
    std::vector<int> early, late;
    auto* before = Make("Before")->AddComponent<Hook_>();
    auto* presser = Make("Presser")->AddComponent<Hook_>();
    auto* after = Make("After")->AddComponent<Hook_>();
    before->fn = [&] {
        if (VirtualInput::GetButtonDown("Fire")) early.push_back(static_cast<int>(Time::frameCount()));
    };
    presser->fn = [&] {
        // The press falls in the middle of frame 2's updates. If the edge showed at once,
        // components updated earlier in that frame would miss it, so it is held back until frame
        // 3, where all readers get it.
        if (Time::frameCount() == 2) VirtualInput::SetButtonDown("Fire");
    };
    after->fn = [&] {
        if (VirtualInput::GetButtonDown("Fire")) late.push_back(static_cast<int>(Time::frameCount()));
    };
    Step(4);
    EXPECT_EQ(early, std::vector<int>{3});
    EXPECT_EQ(late, std::vector<int>{3});
    // Only the edge expires; the button stays held because nothing has called SetButtonUp.
    EXPECT_TRUE(VirtualInput::GetButton("Fire"));
}

TEST_F(InputTest, AxisMapping) {
    using K = KeyCode;
    struct Case {
        std::vector<KeyCode> keys;
        float horizontal, vertical;
    };
    // Opposite keys cancel to 0, two keys for the same direction still give 1, and a diagonal is
    // left at (1, 1) without being normalised.
    const Case cases[] = {
        {{}, 0, 0},
        {{K::W}, 0, 1},
        {{K::S}, 0, -1},
        {{K::A}, -1, 0},
        {{K::D}, 1, 0},
        {{K::UpArrow}, 0, 1},
        {{K::DownArrow}, 0, -1},
        {{K::LeftArrow}, -1, 0},
        {{K::RightArrow}, 1, 0},
        {{K::A, K::D}, 0, 0},
        {{K::W, K::S}, 0, 0},
        {{K::LeftArrow, K::D}, 0, 0},
        {{K::W, K::UpArrow}, 0, 1},
        {{K::W, K::D}, 1, 1},
        {{K::Q, K::E, K::Space}, 0, 0},
    };
    for (const Case& c : cases) {
        // No Step() is needed, since the axes are worked out from the keys held at the moment of
        // the call.
        for (KeyCode k : c.keys) Key(k, true);
        EXPECT_EQ(Input::GetAxis("Horizontal"), c.horizontal) << c.keys.size();
        EXPECT_EQ(Input::GetAxis("Vertical"), c.vertical) << c.keys.size();
        EXPECT_EQ(Input::GetAxisRaw("Horizontal"), c.horizontal);
        // Releases the keys so that the next case starts from neutral.
        for (KeyCode k : c.keys) Key(k, false);
    }
}

TEST_F(InputTest, AxisAddsVirtualAndScriptedValuesAndClamps) {
    VirtualAxis& stick = VirtualInput::RegisterAxis("Horizontal");
    stick.Update(-0.25f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -0.25f);
    stick.Update(0.5f);
    Key(KeyCode::D, true);
    // The stick's 0.5 plus the key's 1 makes 1.5, which is clamped to 1.
    EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f);
    Key(KeyCode::D, false);

    input().Apply(InputEvent::AxisEvent("Vertical", 0.7f));
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.7f);
    Key(KeyCode::W, true);
    EXPECT_EQ(Input::GetAxis("Vertical"), 1.0f);
    // An axis event replaces the earlier 0.7 instead of adding to it: -1 plus 1 from the held W
    // key gives 0.
    input().Apply(InputEvent::AxisEvent("Vertical", -1));
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);

    // Any name works once something sets it; unset names read 0.
    input().Apply(InputEvent::AxisEvent("Throttle", 3));
    EXPECT_EQ(Input::GetAxis("Throttle"), 1.0f);
    EXPECT_EQ(Input::GetAxis("Nothing"), 0.0f);
}

TEST_F(InputTest, VirtualAxesAreSharedByNameAndOutliveTheirRegistrations) {
    // Registrations are counted per name. Both calls return the same axis, and it takes two
    // unregistrations to remove it.
    VirtualAxis& first = VirtualInput::RegisterAxis("Vertical");
    VirtualAxis& second = VirtualInput::RegisterAxis("Vertical");
    EXPECT_EQ(&first, &second);
    VirtualInput::SetAxis("Vertical", 0.6f);
    EXPECT_FLOAT_EQ(first.GetValue(), 0.6f);

    VirtualInput::UnregisterAxis("Vertical");
    EXPECT_TRUE(VirtualInput::AxisExists("Vertical"));
    // One registration is left, so the axis keeps its 0.6 and still feeds Input.
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.6f);
    VirtualInput::UnregisterAxis("Vertical");
    EXPECT_FALSE(VirtualInput::AxisExists("Vertical"));
    EXPECT_EQ(VirtualInput::GetAxis("Vertical"), nullptr);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
    // A joystick still holding the axis writes into nothing instead of freed memory.
    first.Update(1);
    EXPECT_EQ(first.GetValue(), 0.0f);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);

    VirtualInput::SetAxis("Vertical", 1);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Virtual axis Vertical is not registered"));
    // Registering the name again hands back the same object, so references kept from before work
    // again. It starts from 0: neither the old 0.6 nor the writes made while it was unregistered
    // come back.
    EXPECT_EQ(&VirtualInput::RegisterAxis("Vertical"), &first);
    EXPECT_EQ(first.GetValue(), 0.0f);
}

TEST_F(InputTest, RunButtonIsEitherShiftOrTheVirtualButton) {
    EXPECT_FALSE(Input::GetButton("Run"));
    Key(KeyCode::RightShift, true);
    EXPECT_TRUE(Input::GetButton("Run"));
    Key(KeyCode::RightShift, false);
    Key(KeyCode::LeftShift, true);
    EXPECT_TRUE(Input::GetButton("Run"));
    Key(KeyCode::LeftShift, false);
    EXPECT_FALSE(Input::GetButton("Run"));
    VirtualInput::RegisterButton("Run");
    // GetButton is read here without any Step(), so the held state follows the virtual setters
    // immediately, unlike the down edge.
    VirtualInput::SetButtonDown("Run");
    EXPECT_TRUE(Input::GetButton("Run"));
    VirtualInput::SetButtonUp("Run");
    EXPECT_FALSE(Input::GetButton("Run"));
}

TEST_F(InputTest, TouchPhasesAcrossFrames) {
    using P = InputEvent::PointerPhase;
    std::vector<std::string> seen;
    auto* probe = Make("Probe")->AddComponent<Hook_>();
    // Builds one string per frame: the touch count, then finger:phase@x and d followed by the x
    // movement for each touch. Coordinates are cast to int, so the test uses whole pixels.
    probe->fn = [&] {
        std::string s = std::to_string(Input::touchCount());
        for (int i = 0; i < Input::touchCount(); ++i) {
            engine::Touch t = Input::GetTouch(i);
            s += " " + std::to_string(t.fingerId) + ":" + std::to_string(static_cast<int>(t.phase)) + "@" +
                 std::to_string(static_cast<int>(t.position.x)) + "d" +
                 std::to_string(static_cast<int>(t.deltaPosition.x));
        }
        seen.push_back(s);
    };
    Touch(0, P::Down, 10, 20);
    Step();
    Step();
    // Finger 0 goes from x 10 to 15, giving a delta of 5, in the same frame in which finger 1
    // begins.
    Touch(0, P::Move, 15, 20);
    Touch(1, P::Down, 100, 100);
    Step();
    // A lifted finger is still listed for one frame as Ended, with its last movement of 16 - 15 =
    // 1. After that it is dropped and finger 1 moves to index 0, so an index does not identify a
    // finger.
    Touch(0, P::Up, 16, 20);
    Step();
    Step();
    // Phases: 0 Began, 1 Moved, 2 Stationary, 3 Ended.
    EXPECT_EQ(seen, (std::vector<std::string>{"1 0:0@10d0", "1 0:2@10d0", "2 0:1@15d5 1:0@100d0",
                                              "2 0:3@16d1 1:2@100d0", "1 1:2@100d0"}));
}

TEST_F(InputTest, TouchIndexOutOfRangeIsAnError) {
    // A bad index logs an error and yields a touch with finger id -1, so the caller still gets a
    // value to work with.
    engine::Touch t = Input::GetTouch(3);
    EXPECT_EQ(t.fingerId, -1);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Touch index 3 is out of range (0 touches)"));
}

TEST_F(InputTest, PointerTiltAndQuit) {
    // The pointer doubles as the left mouse button: Down and Up also set and clear Mouse0.
    input().Apply(InputEvent::PointerEvent(InputEvent::PointerPhase::Down, 300, 200));
    EXPECT_EQ(Input::mousePosition(), Vector2(300, 200));
    EXPECT_TRUE(Input::GetKey(KeyCode::Mouse0));
    input().Apply(InputEvent::PointerEvent(InputEvent::PointerPhase::Up, 310, 200));
    EXPECT_FALSE(Input::GetKey(KeyCode::Mouse0));
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 1.0f);  // 10 px this frame, tenths of a pixel
    // Motion belongs to a single frame, so ending the frame resets it although the pointer stays
    // at 310.
    Step();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);

    EXPECT_EQ(Input::acceleration(), Vector3::zero);
    input().Apply(InputEvent::TiltEvent({0.25f, -0.5f, -0.8f}));
    EXPECT_EQ(Input::acceleration(), Vector3(0.25f, -0.5f, -0.8f));

    EXPECT_FALSE(engine().QuitRequested());
    // Quitting only raises a flag on the engine, and the test carries on after it.
    input().Apply(InputEvent::QuitEvent());
    EXPECT_TRUE(engine().QuitRequested());
}

TEST_F(InputTest, UiEventsReachListenersAndClicksWithoutOneAreReported) {
    input().Apply(InputEvent::ClickEvent("Canvas/Play"));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Click on Canvas/Play: no active EventSystem"));

    std::vector<InputEvent::Type> heard;
    auto sub = input().onUiEvent.Subscribe([&](const InputEvent& e) { heard.push_back(e.type); });
    input().Apply(InputEvent::ClickEvent("Canvas/Play"));
    input().Apply(InputEvent::PointerEvent(InputEvent::PointerPhase::Down, 1, 1));
    // Axis and tilt events only update state and are not passed to UI listeners, so they are
    // absent from the expected list.
    input().Apply(InputEvent::AxisEvent("Vertical", 1));
    input().Apply(InputEvent::TiltEvent({}));
    input().Apply(InputEvent::TextEvent("a"));
    EXPECT_EQ(heard, (std::vector<InputEvent::Type>{InputEvent::Type::Click, InputEvent::Type::Pointer,
                                                    InputEvent::Type::Text}));
    // Still 1 after two clicks: the second had a listener and added no warning.
    EXPECT_EQ(log().Count("Click on Canvas/Play: no active EventSystem"), 1);
}

TEST(KeyNames, EveryKeyRoundTripsAndLookupIgnoresCase) {
    // Relies on key codes running without gaps from 0 to kKeyCodeCount - 1. Two keys sharing a
    // name would fail here, since the lookup could return only one of them.
    for (int i = 0; i < kKeyCodeCount; ++i) {
        auto key = static_cast<KeyCode>(i);
        EXPECT_EQ(KeyCodeFromName(KeyName(key)), key) << KeyName(key);
    }
    EXPECT_EQ(KeyName(KeyCode::UpArrow), "UpArrow");
    EXPECT_EQ(KeyName(KeyCode::F11), "F11");
    EXPECT_EQ(KeyName(KeyCode::Alpha3), "Alpha3");
    EXPECT_EQ(KeyCodeFromName("leftshift"), KeyCode::LeftShift);
    EXPECT_EQ(KeyCodeFromName("w"), KeyCode::W);
    // Only whole names match, so a part shared by LeftShift and RightShift finds nothing.
    EXPECT_EQ(KeyCodeFromName("Shift"), std::nullopt);
    EXPECT_EQ(KeyCodeFromName(""), std::nullopt);
}

}  // namespace
