#pragma once
// What game code reads: keys, axes, buttons, touches, tilt and the pointer, plus the virtual-axis
// layer that on-screen joysticks write. Every value comes from the current engine's InputSystem,
// which is fed by one source (the window, an input file or a test); see InputSystem.h.
//
// Screen positions are pixels with the origin at the bottom-left corner and y up, the same space
// the UI uses for canvases.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math/Vector.h"

namespace engine {

// clang-format off
enum class KeyCode {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Return, Escape, Tab, Backspace,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Mouse0, Mouse1, Mouse2,
};
// clang-format on
inline constexpr int kKeyCodeCount = static_cast<int>(KeyCode::Mouse2) + 1;

// Names as written in input files: "W", "Alpha1", "Space", "LeftShift", "UpArrow", "F11", "Mouse0".
// Lookup ignores letter case.
std::optional<KeyCode> KeyCodeFromName(std::string_view name);
std::string_view KeyName(KeyCode key);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = -1;
    Vector2 position;
    Vector2 deltaPosition;  // movement since the previous frame
    TouchPhase phase = TouchPhase::Canceled;
};

// Axes: "Horizontal" = A/D and the left/right arrows, "Vertical" = W/S and the up/down arrows
// (digital -1, 0 or 1; opposite keys cancel), "Mouse X"/"Mouse Y" = pointer movement this frame in
// tenths of a pixel. Each axis also adds the virtual axis of the same name and the last value an
// input-file axis event set; the sum is clamped to [-1, 1] (mouse axes are not clamped).
// Keyboard axes are not smoothed: GetAxis and GetAxisRaw agree.
// Buttons: "Run" = either shift key, "Jump" = Space, plus the virtual button of the same name.
// Other names read 0 / false without a warning: virtual axes come and go with their controls.
//
// Key edges (GetKeyDown/GetKeyUp, GetButtonDown/GetButtonUp) last exactly one frame: events applied
// before a frame show their edges during that frame and are cleared at its end. A key pressed and
// released before the same frame shows both edges, and is not held.
struct Input {
    static bool GetKey(KeyCode key);  // KeyCode::None is never held
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static float GetAxis(std::string_view name);
    static float GetAxisRaw(std::string_view name);
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);
    static int touchCount();
    static Touch GetTouch(int index);
    static Vector3 acceleration();  // tilt; zero on a desktop until a source sets it
    static Vector2 mousePosition();
};

class InputSystem;

// A named axis an on-screen control writes and any code reads like a physical axis.
class VirtualAxis {
public:
    const std::string& name() const { return name_; }
    float GetValue() const { return registered_ ? value_ : 0.0f; }
    float GetValueRaw() const { return GetValue(); }
    void Update(float value);

private:
    friend class InputSystem;
    std::string name_;
    float value_ = 0;
    int registrations_ = 0;
    bool registered_ = false;
};

class VirtualButton {
public:
    const std::string& name() const { return name_; }
    void Pressed();
    void Released();
    bool GetButton() const { return registered_ && pressed_; }
    bool GetButtonDown() const;
    bool GetButtonUp() const;

private:
    friend class InputSystem;
    std::string name_;
    InputSystem* owner_ = nullptr;
    bool pressed_ = false;
    int64_t downFrame_ = -1;
    int64_t upFrame_ = -1;
    int registrations_ = 0;
    bool registered_ = false;
};

// Registering a name that exists shares the existing entry (two joysticks naming one axis drive one
// value); each registration is undone by one unregistration. Entries live as long as the engine, so a
// pointer from GetAxis never dangles: an unregistered axis simply reads 0 until registered again.
struct VirtualInput {
    static bool AxisExists(std::string_view name);
    static VirtualAxis* GetAxis(std::string_view name);  // null when not registered
    static VirtualAxis& RegisterAxis(std::string name);
    static void SetAxis(std::string_view name, float value);  // warns when the axis is not registered
    static void UnregisterAxis(std::string_view name);

    static bool ButtonExists(std::string_view name);
    static VirtualButton* GetVirtualButton(std::string_view name);
    static VirtualButton& RegisterButton(std::string name);
    static void UnregisterButton(std::string_view name);
    static void SetButtonDown(std::string_view name);
    static void SetButtonUp(std::string_view name);
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);
};

}  // namespace engine
