// Window input becomes the game's input events: what a recording of a windowed session contains.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/window/SdlInput.h"
#include "engine/input/InputScript.h"

namespace app::window {
namespace {
using engine::InputEvent;

// The event starts zeroed, so fields left unset read as 0. `repeat` marks the keydown the system
// resends while a key is held, which the translator must tell apart from a fresh press.
SDL_Event Key(SDL_Scancode sc, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = sc;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}
// `which` names the mouse that sent the event. The default 0 stands for an ordinary mouse, while
// SDL_TOUCH_MOUSEID marks a mouse event that SDL made up from a touch. Coordinates are window
// units from the top-left corner.
SDL_Event Button(uint8_t button, bool down, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}
SDL_Event Motion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
    return e;
}
// Unlike mouse positions, finger positions are fractions of the window from 0 to 1, with y growing
// downwards. The id is whatever number SDL gave the finger and may be large.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
// The raw value spans -32768 to 32767. On SDL's vertical stick axes a positive value means the
// stick is pulled down, which is why the expected signs below are inverted for them.
SDL_Event Axis(uint8_t axis, int16_t value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}
SDL_Event Pad(uint8_t button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = button;
    return e;
}

// The events as input-file lines, the form a recording keeps.
std::vector<std::string> Lines(SdlInputTranslator& t, const std::vector<SDL_Event>& events) {
    // The translator comes in by reference and keeps its state between calls, so a test can send
    // some events first and look at later ones separately. One SDL event may add no line, one line
    // or two, as the right stick does with "Mouse X" and "Yaw", so the result need not match the
    // input in length.
    std::vector<InputEvent> out;
    for (const SDL_Event& e : events) t.Translate(e, out);
    std::vector<std::string> lines;
    for (const InputEvent& e : out) lines.push_back(engine::InputScript::ToLine(e));
    return lines;
}

// One row of the table: the events are fed in order to a single translator and must produce
// exactly these lines in this order. An empty list means that the events leave no trace.
struct Case {
    const char* what;
    std::vector<SDL_Event> events;
    std::vector<std::string> lines;
};

// Triggers share one axis, right minus left: fully pressing the right gives 1, adding the left
// brings it to 0, and letting go of the right leaves -1. For the left stick, 16384 is about half
// of full travel but reads 0.4, because the dead zone is taken off first. 16500 lands on the same
// step and adds no line, and 3000 lies inside the dead zone and reads 0.
TEST(InputTranslation, WindowEventsBecomeInputFileEvents) {
    // In the finger row, (0.5, 0.25) on a 1280x720 window becomes x 640 and y (1 - 0.25) * 720 =
    // 540. Id 9001 takes number 0 and id 42 takes 1. Once 9001 lifts, number 0 is free again and
    // goes to id 7. Id 12345 moves without having gone down, so it yields nothing.
    const Case cases[] = {
        {"keys by position, held keys repeat nothing",
         {Key(SDL_SCANCODE_W, true), Key(SDL_SCANCODE_W, true, true), Key(SDL_SCANCODE_W, false)},
         {R"({"frame":0,"key":"W","down":true})", R"({"frame":0,"key":"W","down":false})"}},
        {"digit row and shift",
         {Key(SDL_SCANCODE_1, true), Key(SDL_SCANCODE_0, true), Key(SDL_SCANCODE_LSHIFT, true)},
         {R"({"frame":0,"key":"Alpha1","down":true})", R"({"frame":0,"key":"Alpha0","down":true})",
          R"({"frame":0,"key":"LeftShift","down":true})"}},
        {"window keys and unknown keys stay out of the game",
         {Key(SDL_SCANCODE_F11, true), Key(SDL_SCANCODE_F3, true), Key(SDL_SCANCODE_CAPSLOCK, true)},
         {}},
        {"left button is the pointer, flipped to a bottom-left origin",
         {Button(SDL_BUTTON_LEFT, true, 100, 20), Motion(110, 30), Button(SDL_BUTTON_LEFT, false, 120, 40)},
         {R"({"frame":0,"pointer":"down","x":100,"y":700})", R"({"frame":0,"pointer":"move","x":110,"y":690})",
          R"({"frame":0,"pointer":"up","x":120,"y":680})"}},
        {"other buttons are keys",
         {Button(SDL_BUTTON_RIGHT, true, 5, 5), Button(SDL_BUTTON_MIDDLE, true, 5, 5),
          Button(SDL_BUTTON_RIGHT, false, 5, 5)},
         {R"({"frame":0,"key":"Mouse1","down":true})", R"({"frame":0,"key":"Mouse2","down":true})",
          R"({"frame":0,"key":"Mouse1","down":false})"}},
        {"mouse events made from touches are dropped",
         {Button(SDL_BUTTON_LEFT, true, 1, 1, SDL_TOUCH_MOUSEID), Motion(2, 2, SDL_TOUCH_MOUSEID)},
         {}},
        {"fingers get small stable numbers in screen pixels",
         {Finger(SDL_FINGERDOWN, 9001, 0.5f, 0.25f), Finger(SDL_FINGERDOWN, 42, 0.0f, 1.0f),
          Finger(SDL_FINGERMOTION, 9001, 0.75f, 0.25f), Finger(SDL_FINGERUP, 9001, 0.75f, 0.5f),
          Finger(SDL_FINGERDOWN, 7, 1.0f, 0.0f), Finger(SDL_FINGERMOTION, 12345, 0.1f, 0.1f)},
         {R"({"frame":0,"touch":"down","finger":0,"x":640,"y":540})",
          R"({"frame":0,"touch":"down","finger":1,"x":0,"y":0})",
          R"({"frame":0,"touch":"move","finger":0,"x":960,"y":540})",
          R"({"frame":0,"touch":"up","finger":0,"x":960,"y":360})",
          R"({"frame":0,"touch":"down","finger":0,"x":1280,"y":720})"}},
        {"stick past its dead zone, in steps, rest inside it",
         {Axis(SDL_CONTROLLER_AXIS_LEFTX, 16384), Axis(SDL_CONTROLLER_AXIS_LEFTX, 16500),
          Axis(SDL_CONTROLLER_AXIS_LEFTX, 3000), Axis(SDL_CONTROLLER_AXIS_LEFTY, -32767)},
         {R"({"frame":0,"axis":"Horizontal","value":0.4})", R"({"frame":0,"axis":"Horizontal","value":0})",
          R"({"frame":0,"axis":"Vertical","value":1})"}},
        {"triggers are the pedals",
         {Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767), Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767),
          Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0)},
         {R"({"frame":0,"axis":"Vertical","value":1})", R"({"frame":0,"axis":"Vertical","value":0})",
          R"({"frame":0,"axis":"Vertical","value":-1})"}},
        {"right stick looks around, and turns and lifts the helicopter",
         {Axis(SDL_CONTROLLER_AXIS_RIGHTX, -32767), Axis(SDL_CONTROLLER_AXIS_RIGHTY, 32767)},
         {R"({"frame":0,"axis":"Mouse X","value":-1})", R"({"frame":0,"axis":"Yaw","value":-1})",
          R"({"frame":0,"axis":"Mouse Y","value":-1})", R"({"frame":0,"axis":"Lift","value":-1})"}},
        {"controller buttons are the keyboard's keys",
         {Pad(SDL_CONTROLLER_BUTTON_A, true), Pad(SDL_CONTROLLER_BUTTON_DPAD_UP, true),
          Pad(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true), Pad(SDL_CONTROLLER_BUTTON_A, false),
          Pad(SDL_CONTROLLER_BUTTON_GUIDE, true)},
         {R"({"frame":0,"key":"Space","down":true})", R"({"frame":0,"key":"UpArrow","down":true})",
          R"({"frame":0,"key":"LeftShift","down":true})", R"({"frame":0,"key":"Space","down":false})"}},
    };
    // Each row gets a new translator, so held keys, finger numbers and axis values from one row
    // cannot change the next.
    for (const Case& c : cases) {
        SdlInputTranslator t;
        // The window size and the pixel size are equal here, so positions are not scaled but just
        // flipped: y 20 becomes 720 - 20 = 700.
        t.SetWindowSize(1280, 720, 1280, 720);
        EXPECT_EQ(Lines(t, c.events), c.lines) << c.what;
    }
}

// The window is 640x360 units but 1280x720 pixels, so positions double before the flip: x 320
// becomes 640, and y 90 becomes 180 and then 720 - 180 = 540. Flipping with the unit height would
// give a wrong y.
TEST(InputTranslation, HighDensityWindowsReportPixels) {
    SdlInputTranslator t;
    t.SetWindowSize(640, 360, 1280, 720);
    EXPECT_EQ(Lines(t, {Button(SDL_BUTTON_LEFT, true, 320, 90)}),
              std::vector<std::string>{R"({"frame":0,"pointer":"down","x":640,"y":540})"});
}

// Text carries no position, so no window size is set. The non-ASCII letter checks that its bytes
// reach the input line unchanged instead of being escaped or cut.
TEST(InputTranslation, TypedTextGoesThrough) {
    SdlInputTranslator t;
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "Zoë");
    EXPECT_EQ(Lines(t, {e}), std::vector<std::string>{R"({"frame":0,"text":"Zoë"})"});
}

// Covers one held input of each kind, since a key whose release is missed would stay down in the
// game.
TEST(InputTranslation, LosingTheKeyboardReleasesEverythingHeld) {
    SdlInputTranslator t;
    t.SetWindowSize(1280, 720, 1280, 720);
    // The returned lines are ignored; the call is made to leave the translator holding all of
    // these.
    Lines(t, {Key(SDL_SCANCODE_W, true), Key(SDL_SCANCODE_LSHIFT, true), Button(SDL_BUTTON_LEFT, true, 10, 20),
              Motion(30, 40), Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f), Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767)});
    std::vector<InputEvent> out;
    t.ReleaseAll(out);
    std::vector<std::string> lines;
    for (const auto& e : out) lines.push_back(engine::InputScript::ToLine(e));
    // Keys come first, then the pointer, touches and axes. Pointer and touch end with "cancel"
    // rather than "up", so the game can tell an interruption from a real release. The pointer is
    // cancelled where it last moved, (30, 40) flipped to y 680, not where it was pressed.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"({"frame":0,"key":"W","down":false})",
                         R"({"frame":0,"key":"LeftShift","down":false})",
                         R"({"frame":0,"pointer":"cancel","x":30,"y":680})",
                         R"({"frame":0,"touch":"cancel","finger":0,"x":640,"y":360})",
                         R"({"frame":0,"axis":"Horizontal","value":0})",
                     }));
    // Nothing is held any more, so a second release sends nothing.
    out.clear();
    t.ReleaseAll(out);
    EXPECT_TRUE(out.empty());
}

// A removed controller sends no closing axis event, so the translator itself has to bring a
// deflected axis back to 0, or the game would go on reading the last value.
TEST(InputTranslation, PulledControllerStopsItsAxes) {
    SdlInputTranslator t;
    Lines(t, {Axis(SDL_CONTROLLER_AXIS_LEFTY, 32767)});
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    EXPECT_EQ(Lines(t, {removed}), std::vector<std::string>{R"({"frame":0,"axis":"Vertical","value":0})"});
}

}  // namespace
}  // namespace app::window
