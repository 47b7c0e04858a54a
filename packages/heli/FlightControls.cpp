/*
 * Polls the engine's axes, keys and a button into one clamped FlightInput, and separately builds
 * the key labels for a help screen. Both methods work from the same binding fields, so a rebound
 * key changes the flying and its hint together. Neither keeps state between calls.
 */
#include "packages/heli/FlightControls.h"

#include "engine/math/Mathf.h"

namespace heli {
using engine::Input;
using engine::KeyCode;
using engine::Mathf;

namespace {
float Keys(KeyCode positive, KeyCode negative, KeyCode negativeAlt = KeyCode::None) {
    float v = 0;
    if (Input::GetKey(positive)) v += 1;
    // The two negative keys share one test, so holding both still counts as -1 and the positive
    // key cancels them exactly.
    if (Input::GetKey(negative) || Input::GetKey(negativeAlt)) v -= 1;
    return v;
}

// The engine's own axes already carry their keys; any other axis name is shown as it is.
std::string AxisKeys(const std::string& axis) {
    if (axis == "Vertical") return "W/S";
    if (axis == "Horizontal") return "A/D";
    return axis;
}

std::string KeyPair(KeyCode negative, KeyCode positive) {
    return std::string(engine::KeyName(negative)) + "/" + std::string(engine::KeyName(positive));
}
}  // namespace

FlightInput FlightControls::Read() const {
    FlightInput in;
    in.pitch = Mathf::Clamp(Input::GetAxis(verticalAxis), -1.0f, 1.0f);
    in.roll = Mathf::Clamp(Input::GetAxis(horizontalAxis), -1.0f, 1.0f);
    in.yaw = Mathf::Clamp(Input::GetAxis(yawAxis) + Keys(yawRightKey, yawLeftKey), -1.0f, 1.0f);
    float lift = Input::GetAxis(liftAxis) + Keys(liftUpKey, liftDownKey, liftDownKeyAlt);
    if (Input::GetButton(liftButton)) lift += 1;
    // Clamped only after summing: axis 0.6 plus the up key makes 1.6, cut to 1, while the button
    // and a down key cancel to 0.
    in.lift = Mathf::Clamp(lift, -1.0f, 1.0f);
    return in;
}

std::vector<FlightKeyHint> FlightControls::KeyHints() const {
    std::string down(engine::KeyName(liftDownKey));
    if (liftDownKey == KeyCode::LeftControl && liftDownKeyAlt == KeyCode::RightControl) down = "Ctrl";
    return {
        {AxisKeys(verticalAxis), "Pitch"},
        {AxisKeys(horizontalAxis), "Roll"},
        {KeyPair(yawLeftKey, yawRightKey), "Yaw"},
        {std::string(engine::KeyName(liftUpKey)), "Lift up"},
        {down, "Lift down"},
    };
}

}  // namespace heli
