#pragma once
// What the pilot's hands do, as named inputs the game can also show in its help. Pitch and roll
// read the engine's "Vertical" and "Horizontal" axes, so W/S, A/D, the arrows, a controller's
// stick and an on-screen joystick all fly the helicopter without extra wiring; yaw and lift add
// their own keys to an axis of their own name, which input files and controllers can set too.
#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace heli {

struct FlightInput {
    float pitch = 0;  // +1 nose down (forward)
    float roll = 0;   // +1 bank right
    float yaw = 0;    // +1 turn right
    float lift = 0;   // +1 climb, -1 descend
    bool SticksCentred() const { return pitch == 0 && roll == 0 && yaw == 0 && lift == 0; }
};

struct FlightKeyHint {
    std::string keys;    // "W/S"
    std::string action;  // "Pitch"
};

struct FlightControls {
    std::string verticalAxis = "Vertical";      // pitch
    std::string horizontalAxis = "Horizontal";  // roll
    std::string yawAxis = "Yaw";
    engine::KeyCode yawLeftKey = engine::KeyCode::Q;
    engine::KeyCode yawRightKey = engine::KeyCode::E;
    std::string liftAxis = "Lift";
    std::string liftButton = "Lift";  // a held virtual button (the HUD's lift pedal) climbs
    engine::KeyCode liftUpKey = engine::KeyCode::Space;
    engine::KeyCode liftDownKey = engine::KeyCode::LeftControl;
    engine::KeyCode liftDownKeyAlt = engine::KeyCode::RightControl;

    // Each value in [-1, 1]; opposite inputs cancel.
    FlightInput Read() const;
    // One line per control, in the order a help screen lists them.
    std::vector<FlightKeyHint> KeyHints() const;
};

}  // namespace heli
