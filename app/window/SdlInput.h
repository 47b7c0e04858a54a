#pragma once
// Turns SDL's window events into the game's input events, the only form in which the outside world
// reaches the simulation (and the form --record writes). Pure translation: no SDL call is made, so
// it runs (and is tested) without a display.
//
//   keyboard   physical key positions (scancodes), so W/A/S/D stay put on any layout; auto-repeat
//              is dropped; F11 (full screen) and F3 (frame statistics) belong to the window and
//              never reach the game
//   mouse      the left button and movement are the UI pointer (screen pixels, origin bottom-left);
//              the right and middle buttons are the keys Mouse1 and Mouse2
//   touch      fingers become touches with small stable finger numbers, in screen pixels; the
//              mouse events SDL synthesises from touches are dropped (the touch already counts)
//   controller left stick and triggers drive the "Horizontal" and "Vertical" axes, the right stick
//              "Mouse X" / "Mouse Y"; the d-pad is the arrow keys; A = Space, B = Escape, X = E,
//              Y = F, Start = Escape, Back = Tab, left shoulder and left stick click = LeftShift (run)
//   text       typed characters, for the focused input field
#include <SDL_events.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/input/InputSystem.h"

namespace app::window {

std::optional<engine::KeyCode> KeyCodeFromScancode(SDL_Scancode scancode);
// The keys the window keeps for itself.
bool IsWindowKey(SDL_Scancode scancode);

class SdlInputTranslator {
public:
    // Stick positions inside this are rest (worn sticks never sit exactly at 0).
    static constexpr float kStickDeadZone = 0.2f;
    // Axis values are sent in steps of this size, so a stick wobbling in place sends nothing and a
    // recorded file stays small; every value written reads back exactly.
    static constexpr float kAxisStep = 0.05f;

    // The window in SDL's units (mouse coordinates) and in pixels (the drawable and the screen the
    // game sees); they differ on high-density displays.
    void SetWindowSize(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);

    // Appends the game's events for one SDL event (none for events that are not input).
    void Translate(const SDL_Event& event, std::vector<engine::InputEvent>& out);

    // Events that bring the game back to rest: every held key released, pointer and touches
    // cancelled, axes at 0. Used when the window loses the keyboard, so no key stays stuck down.
    void ReleaseAll(std::vector<engine::InputEvent>& out);

private:
    engine::Vector2 ToScreen(float windowX, float windowY) const;
    int FingerSlot(SDL_FingerID id, bool allocate);
    void ControllerAxis(uint8_t axis, int16_t value, std::vector<engine::InputEvent>& out);
    void SendAxis(int index, float value, std::vector<engine::InputEvent>& out);
    void Key(engine::KeyCode key, bool down, std::vector<engine::InputEvent>& out);

    int windowWidth_ = 1280, windowHeight_ = 720;
    int pixelWidth_ = 1280, pixelHeight_ = 720;
    // Raw controller readings, -1..1 (triggers 0..1).
    float leftX_ = 0, leftY_ = 0, rightX_ = 0, rightY_ = 0, leftTrigger_ = 0, rightTrigger_ = 0;
    // Last value sent per axis: Horizontal, Vertical, Mouse X, Mouse Y, Yaw, Lift.
    std::array<float, 6> sentAxis_{};
    std::array<SDL_FingerID, 10> fingers_{};
    std::array<bool, 10> fingerUsed_{};
    std::array<engine::Vector2, 10> fingerAt_{};
    std::array<bool, engine::kKeyCodeCount> held_{};
    bool pointerDown_ = false;
    engine::Vector2 pointerAt_;
};

}  // namespace app::window
