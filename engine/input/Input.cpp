/*
 * Forwards the static input calls to the current engine's InputSystem and translates between key
 * codes and names. Input reads the combined result of keys and virtual controls, while
 * VirtualInput works on the virtual entries alone. On-screen controls register a name, then write
 * values or presses to it. A button stores the frame of its last press and release, and the owning
 * InputSystem decides whether that edge is still visible.
 */
#include "engine/input/Input.h"

#include <array>
#include <cctype>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"

namespace engine {
namespace {

// clang-format off
constexpr std::array<std::string_view, kKeyCodeCount> kKeyNames = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "Space", "Return", "Escape", "Tab", "Backspace",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Mouse0", "Mouse1", "Mouse2",
};
// clang-format on

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Uses Engine::Current(), so unlike the device settings there is no fallback record for input
// outside an engine.
InputSystem& Sys() {
    return Engine::Current().GetOrAddSystem<InputSystem>();
}

}  // namespace

std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
    // The position in kKeyNames is the enum value, so the table and KeyCode must keep the same
    // order and length. "space" finds KeyCode::Space; "None" is a valid name and gives
    // KeyCode::None, not nullopt.
    for (int i = 0; i < kKeyCodeCount; ++i)
        if (SameIgnoringCase(kKeyNames[static_cast<size_t>(i)], name)) return static_cast<KeyCode>(i);
    return std::nullopt;
}

std::string_view KeyName(KeyCode key) {
    int i = static_cast<int>(key);
    // The range check covers codes cast from integers. The returned view points at a string
    // literal, so it stays valid.
    return i >= 0 && i < kKeyCodeCount ? kKeyNames[static_cast<size_t>(i)] : std::string_view("None");
}

// ---------------- Input ----------------
bool Input::GetKey(KeyCode key) {
    return Sys().GetKey(key);
}
bool Input::GetKeyDown(KeyCode key) {
    return Sys().GetKeyDown(key);
}
bool Input::GetKeyUp(KeyCode key) {
    return Sys().GetKeyUp(key);
}
float Input::GetAxis(std::string_view name) {
    return Sys().GetAxis(name);
}
float Input::GetAxisRaw(std::string_view name) {
    // Same call as GetAxis, because no smoothing is applied that a raw read would have to bypass.
    return Sys().GetAxis(name);
}
bool Input::GetButton(std::string_view name) {
    return Sys().GetButton(name);
}
bool Input::GetButtonDown(std::string_view name) {
    return Sys().GetButtonDown(name);
}
bool Input::GetButtonUp(std::string_view name) {
    return Sys().GetButtonUp(name);
}
int Input::touchCount() {
    return Sys().touchCount();
}
Touch Input::GetTouch(int index) {
    return Sys().GetTouch(index);
}
Vector3 Input::acceleration() {
    return Sys().acceleration();
}
Vector2 Input::mousePosition() {
    return Sys().mousePosition();
}

// ---------------- virtual layer ----------------
void VirtualAxis::Update(float value) {
    // NaN or infinity is dropped and the last finite value stays, so one bad sample cannot spoil
    // sums built on the axis. The range is not limited here.
    if (std::isfinite(value)) value_ = value;
}

void VirtualButton::Pressed() {
    // A repeated press while held is ignored; otherwise it would stamp a new frame and show a
    // second down edge for one press.
    if (pressed_) return;
    pressed_ = true;
    if (owner_) downFrame_ = owner_->EdgeFrame();
}
void VirtualButton::Released() {
    // Without a preceding press there is no up edge. The down stamp is left alone, so a quick tap
    // can show both edges.
    if (!pressed_) return;
    pressed_ = false;
    if (owner_) upFrame_ = owner_->EdgeFrame();
}
bool VirtualButton::GetButtonDown() const {
    // Does not look at pressed_, so a press already released again still reports its down edge. An
    // unregistered button reports none.
    return registered_ && owner_ && owner_->EdgeVisible(downFrame_);
}
bool VirtualButton::GetButtonUp() const {
    return registered_ && owner_ && owner_->EdgeVisible(upFrame_);
}

bool VirtualInput::AxisExists(std::string_view name) {
    return Sys().FindAxis(name) != nullptr;
}
VirtualAxis* VirtualInput::GetAxis(std::string_view name) {
    return Sys().FindAxis(name);
}
VirtualAxis& VirtualInput::RegisterAxis(std::string name) {
    return Sys().RegisterAxis(std::move(name));
}
void VirtualInput::UnregisterAxis(std::string_view name) {
    Sys().UnregisterAxis(name);
}
void VirtualInput::SetAxis(std::string_view name, float value) {
    // Writing to an unknown axis warns, since the value would be lost, whereas reading an unknown
    // virtual button just gives false.
    if (VirtualAxis* a = Sys().FindAxis(name)) {
        a->Update(value);
        return;
    }
    Log::Warning("Virtual axis " + std::string(name) + " is not registered");
}

bool VirtualInput::ButtonExists(std::string_view name) {
    return Sys().FindButton(name) != nullptr;
}
VirtualButton* VirtualInput::GetVirtualButton(std::string_view name) {
    return Sys().FindButton(name);
}
VirtualButton& VirtualInput::RegisterButton(std::string name) {
    return Sys().RegisterButton(std::move(name));
}
void VirtualInput::UnregisterButton(std::string_view name) {
    Sys().UnregisterButton(name);
}
void VirtualInput::SetButtonDown(std::string_view name) {
    if (VirtualButton* b = Sys().FindButton(name))
        b->Pressed();
    else
        Log::Warning("Virtual button " + std::string(name) + " is not registered");
}
void VirtualInput::SetButtonUp(std::string_view name) {
    if (VirtualButton* b = Sys().FindButton(name))
        b->Released();
    else
        Log::Warning("Virtual button " + std::string(name) + " is not registered");
}
bool VirtualInput::GetButton(std::string_view name) {
    // Sees only the virtual button: a key mapped to the same name shows up in Input::GetButton but
    // not here.
    VirtualButton* b = Sys().FindButton(name);
    return b && b->GetButton();
}
bool VirtualInput::GetButtonDown(std::string_view name) {
    VirtualButton* b = Sys().FindButton(name);
    return b && b->GetButtonDown();
}
bool VirtualInput::GetButtonUp(std::string_view name) {
    VirtualButton* b = Sys().FindButton(name);
    return b && b->GetButtonUp();
}

}  // namespace engine
