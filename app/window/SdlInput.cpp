/*
 * Turns SDL events into engine input events, keeping enough state to send changes rather than raw
 * reports. Translate picks a case by event type and appends to the caller's vector: keys and pad
 * buttons go through one table of held keys, fingers through a table of slots, and stick readings
 * are shaped, combined and rounded before a changed axis is sent. Mouse positions depend on the
 * sizes last given to SetWindowSize. ReleaseAll works from the same state, so it can end the
 * presses and touches Translate has begun.
 */
#include "app/window/SdlInput.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace app::window {
namespace {
using engine::InputEvent;
using engine::KeyCode;
using Phase = engine::InputEvent::PointerPhase;

// The right stick looks around on foot and, in the helicopter, turns it and moves it up and down.
constexpr const char* kAxisNames[6] = {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Yaw", "Lift"};

// The clamp is needed because -32768 / 32767 falls just below -1. A raw 19660 is about 0.6, which
// becomes (0.6 - 0.2) / 0.8 = 0.5; copysign then restores the direction that fabs removed.
float StickValue(int16_t raw) {
    const float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    const float mag = std::fabs(v);
    if (mag <= SdlInputTranslator::kStickDeadZone) return 0.0f;
    // Rescaled so the value starts at 0 at the edge of the dead zone instead of jumping to 0.2.
    return std::copysign((mag - SdlInputTranslator::kStickDeadZone) / (1.0f - SdlInputTranslator::kStickDeadZone), v);
}

// Rounds to the nearest multiple of the step: 0.43 / 0.05 is 8.6, which rounds to 9 and gives
// 0.45.
float Quantise(float v) {
    return std::round(v / SdlInputTranslator::kAxisStep) * SdlInputTranslator::kAxisStep;
}

std::optional<KeyCode> PadButtonKey(uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return KeyCode::Space;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_START:
            return KeyCode::Escape;
        case SDL_CONTROLLER_BUTTON_X:
            return KeyCode::E;
        case SDL_CONTROLLER_BUTTON_Y:
            return KeyCode::F;
        case SDL_CONTROLLER_BUTTON_BACK:
            return KeyCode::Tab;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return KeyCode::LeftShift;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return KeyCode::UpArrow;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return KeyCode::DownArrow;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return KeyCode::LeftArrow;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return KeyCode::RightArrow;
        default:
            return std::nullopt;
    }
}

}  // namespace

// Letters, digits 1 to 9 and F1 to F12 are mapped by their distance from the start of the run, so
// SDL_SCANCODE_3 becomes Alpha1 + 2. This holds only while the KeyCode values in each run stay
// consecutive and in SDL's order. Keys with no counterpart here give nullopt.
std::optional<KeyCode> KeyCodeFromScancode(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (sc - SDL_SCANCODE_A));
    // SDL numbers the digit row 1..9 then 0; our key codes run 0..9.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (sc - SDL_SCANCODE_1));
    if (sc == SDL_SCANCODE_0) return KeyCode::Alpha0;
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (sc - SDL_SCANCODE_F1));
    switch (sc) {
        case SDL_SCANCODE_SPACE:
            return KeyCode::Space;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return KeyCode::Return;
        case SDL_SCANCODE_ESCAPE:
            return KeyCode::Escape;
        case SDL_SCANCODE_TAB:
            return KeyCode::Tab;
        case SDL_SCANCODE_BACKSPACE:
            return KeyCode::Backspace;
        case SDL_SCANCODE_LSHIFT:
            return KeyCode::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return KeyCode::RightShift;
        case SDL_SCANCODE_LCTRL:
            return KeyCode::LeftControl;
        case SDL_SCANCODE_RCTRL:
            return KeyCode::RightControl;
        case SDL_SCANCODE_LALT:
            return KeyCode::LeftAlt;
        case SDL_SCANCODE_RALT:
            return KeyCode::RightAlt;
        case SDL_SCANCODE_UP:
            return KeyCode::UpArrow;
        case SDL_SCANCODE_DOWN:
            return KeyCode::DownArrow;
        case SDL_SCANCODE_LEFT:
            return KeyCode::LeftArrow;
        case SDL_SCANCODE_RIGHT:
            return KeyCode::RightArrow;
        default:
            return std::nullopt;
    }
}

// Translate asks this before the lookup, because KeyCodeFromScancode would map F3 and F11 like the
// other function keys.
bool IsWindowKey(SDL_Scancode sc) {
    return sc == SDL_SCANCODE_F11 || sc == SDL_SCANCODE_F3;
}

// Each pair is taken only when both its values are positive; otherwise the previous pair stays.
// ToScreen divides by the window size, so a zero must not be stored.
void SdlInputTranslator::SetWindowSize(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
    if (windowWidth > 0 && windowHeight > 0) {
        windowWidth_ = windowWidth;
        windowHeight_ = windowHeight;
    }
    if (pixelWidth > 0 && pixelHeight > 0) {
        pixelWidth_ = pixelWidth;
        pixelHeight_ = pixelHeight;
    }
}

// With a 1280x720 window drawn at 2560x1440, the mouse at (100, 50) becomes (200, 1440 - 100) =
// (200, 1340).
engine::Vector2 SdlInputTranslator::ToScreen(float wx, float wy) const {
    const float sx = static_cast<float>(pixelWidth_) / static_cast<float>(windowWidth_);
    const float sy = static_cast<float>(pixelHeight_) / static_cast<float>(windowHeight_);
    // SDL counts rows from the top; the game's screen has its origin at the bottom-left.
    return {wx * sx, static_cast<float>(pixelHeight_) - wy * sy};
}

// Sends an event only when the key's state changes, so a release that arrives after ReleaseAll is
// dropped. The key's value indexes held_ unchecked and must be below its size.
void SdlInputTranslator::Key(KeyCode key, bool down, std::vector<InputEvent>& out) {
    bool& held = held_[static_cast<size_t>(key)];
    if (held == down) return;
    held = down;
    out.push_back(InputEvent::KeyEvent(key, down));
}

// Finds the slot that holds this finger or, when allowed, claims the lowest free one. With slots 0
// and 1 in use, lifting the first finger frees 0 for the next touch while the other keeps 1. Ids
// in unused slots are leftovers, hence the check of fingerUsed_ before comparing.
int SdlInputTranslator::FingerSlot(SDL_FingerID id, bool allocate) {
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (fingerUsed_[i] && fingers_[i] == id) return static_cast<int>(i);
    if (!allocate) return -1;
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (!fingerUsed_[i]) {
            fingerUsed_[i] = true;
            fingers_[i] = id;
            return static_cast<int>(i);
        }
    return -1;  // more fingers than any game control needs: the extra ones are ignored
}

void SdlInputTranslator::SendAxis(int index, float value, std::vector<InputEvent>& out) {
    // Clamping matters for Vertical, where stick and trigger add up: 1 + 1 is sent as 1. Rounding
    // before the comparison lets movements within one step equal the last value sent and be
    // dropped.
    value = Quantise(std::clamp(value, -1.0f, 1.0f));
    // Negating a stick at rest gives -0, which compares equal to 0 and is replaced here by plain
    // 0.
    if (value == 0.0f) value = 0.0f;  // never send -0
    if (sentAxis_[static_cast<size_t>(index)] == value) return;
    sentAxis_[static_cast<size_t>(index)] = value;
    out.push_back(InputEvent::AxisEvent(kAxisNames[index], value));
}

// Stores the one reading that changed, then works out the axes again from the stored readings,
// since Vertical needs the stick and both triggers at once.
void SdlInputTranslator::ControllerAxis(uint8_t axis, int16_t value, std::vector<InputEvent>& out) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            leftX_ = StickValue(value);
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            leftY_ = StickValue(value);
            break;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            rightX_ = StickValue(value);
            break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            rightY_ = StickValue(value);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            leftTrigger_ = std::max(0.0f, StickValue(value));
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            rightTrigger_ = std::max(0.0f, StickValue(value));
            break;
        default:
            return;
    }
    // Sticks push "down" as positive; the game's Vertical is positive forward. The triggers are the
    // pedals: right drives forward, left brakes and reverses.
    SendAxis(0, leftX_, out);
    // Stick half forward (leftY_ = -0.5) with the right trigger at 0.25 gives 0.75; both triggers
    // fully pressed cancel out.
    SendAxis(1, -leftY_ + rightTrigger_ - leftTrigger_, out);
    SendAxis(2, rightX_, out);
    SendAxis(4, rightX_, out);
    SendAxis(3, -rightY_, out);
    SendAxis(5, -rightY_, out);
}

void SdlInputTranslator::Translate(const SDL_Event& e, std::vector<InputEvent>& out) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) return;
            if (IsWindowKey(e.key.keysym.scancode)) return;
            auto key = KeyCodeFromScancode(e.key.keysym.scancode);
            if (!key) return;
            Key(*key, e.type == SDL_KEYDOWN, out);
            return;
        }
        case SDL_TEXTINPUT:
            if (e.text.text[0] != '\0') out.push_back(InputEvent::TextEvent(std::string(e.text.text)));
            return;
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;
            const engine::Vector2 p = ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            pointerAt_ = p;
            out.push_back(InputEvent::PointerEvent(Phase::Move, p.x, p.y));
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (e.button.button == SDL_BUTTON_LEFT) {
                // Ignores a repeated press, and the release of a press that ReleaseAll has already
                // cancelled.
                if (pointerDown_ == down) return;
                pointerDown_ = down;
                const engine::Vector2 p = ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                pointerAt_ = p;
                out.push_back(InputEvent::PointerEvent(down ? Phase::Down : Phase::Up, p.x, p.y));
            } else if (e.button.button == SDL_BUTTON_RIGHT) {
                Key(KeyCode::Mouse1, down, out);
            } else if (e.button.button == SDL_BUTTON_MIDDLE) {
                Key(KeyCode::Mouse2, down, out);
            }
            return;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const bool down = e.type == SDL_FINGERDOWN;
            // Only a finger going down may claim a slot, so motion or lift from a finger without
            // one, such as an eleventh finger or one cancelled by ReleaseAll, is ignored.
            const int slot = FingerSlot(e.tfinger.fingerId, down);
            if (slot < 0) return;
            // SDL gives finger positions as fractions of the window, with y counted from the top:
            // y = 0.25 on a 720-pixel screen becomes 0.75 * 720 = 540.
            const float x = e.tfinger.x * static_cast<float>(pixelWidth_);
            const float y = (1.0f - e.tfinger.y) * static_cast<float>(pixelHeight_);
            const Phase phase = down ? Phase::Down : e.type == SDL_FINGERUP ? Phase::Up : Phase::Move;
            fingerAt_[static_cast<size_t>(slot)] = {x, y};
            out.push_back(InputEvent::TouchEvent(slot, phase, x, y));
            if (e.type == SDL_FINGERUP) fingerUsed_[static_cast<size_t>(slot)] = false;
            return;
        }
        case SDL_CONTROLLERAXISMOTION:
            ControllerAxis(e.caxis.axis, e.caxis.value, out);
            return;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (auto key = PadButtonKey(e.cbutton.button)) Key(*key, e.type == SDL_CONTROLLERBUTTONDOWN, out);
            return;
        case SDL_CONTROLLERDEVICEREMOVED:
            // A pulled cable must not leave the car driving on by itself.
            leftX_ = leftY_ = rightX_ = rightY_ = leftTrigger_ = rightTrigger_ = 0;
            for (int i = 0; i < 4; ++i) SendAxis(i, 0, out);
            return;
        default:
            return;
    }
}

// Updates the same flags as Translate, so the state matches the events sent: a second call finds
// no key, pointer or touch left to end.
void SdlInputTranslator::ReleaseAll(std::vector<InputEvent>& out) {
    for (size_t i = 0; i < held_.size(); ++i)
        if (held_[i]) Key(static_cast<KeyCode>(i), false, out);
    if (pointerDown_) {
        pointerDown_ = false;
        out.push_back(InputEvent::PointerEvent(Phase::Cancel, pointerAt_.x, pointerAt_.y));
    }
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (fingerUsed_[i]) {
            fingerUsed_[i] = false;
            out.push_back(InputEvent::TouchEvent(static_cast<int>(i), Phase::Cancel, fingerAt_[i].x, fingerAt_[i].y));
        }
    // The stored readings are cleared as well, because the next stick or trigger event adds them
    // into Vertical again.
    leftX_ = leftY_ = rightX_ = rightY_ = leftTrigger_ = rightTrigger_ = 0;
    for (int i = 0; i < 4; ++i) SendAxis(i, 0, out);
}

}  // namespace app::window
