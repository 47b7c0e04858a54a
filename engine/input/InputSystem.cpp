/*
 * Turns a stream of input events into the state that game code polls: held keys, one-frame key
 * edges, axes, buttons, touches, pointer and tilt. Apply is the entry point; it updates that state
 * first and then passes most kinds of event on through onUiEvent. Key edges are stamped for the
 * next frame to begin, so an event has to be applied before the tick that should see it. The
 * EndOfFrame phase retires edges, finished touches and pointer movement. Axis queries add up keys,
 * virtual axes and scripted values, while button queries accept either a key or a virtual button.
 */
#include "engine/input/InputSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/input/InputScript.h"

namespace engine {
namespace {

constexpr size_t Index(KeyCode k) {
    return static_cast<size_t>(k);
}

struct AxisKeys {
    std::string_view name;
    KeyCode positive[2];
    KeyCode negative[2];
};
constexpr AxisKeys kAxes[] = {
    {"Horizontal", {KeyCode::D, KeyCode::RightArrow}, {KeyCode::A, KeyCode::LeftArrow}},
    {"Vertical", {KeyCode::W, KeyCode::UpArrow}, {KeyCode::S, KeyCode::DownArrow}},
};
struct ButtonKeys {
    std::string_view name;
    KeyCode keys[2];
};
constexpr ButtonKeys kButtons[] = {
    {"Run", {KeyCode::LeftShift, KeyCode::RightShift}},
    {"Jump", {KeyCode::Space, KeyCode::None}},
};
// Pointer pixels per unit of "Mouse X" / "Mouse Y".
constexpr float kMouseAxisScale = 0.1f;

const ButtonKeys* FindButtonKeys(std::string_view name) {
    for (const auto& b : kButtons)
        if (b.name == name) return &b;
    return nullptr;
}

// Reads 0 while no engine exists, so an edge raised then is stamped 1.
int64_t CurrentFrame() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->time().frameCount : 0;
}

}  // namespace

// ---------------- events ----------------
InputEvent InputEvent::KeyEvent(KeyCode key, bool down) {
    // frame stays 0 here and in the other factories. Apply never reads it: an event takes effect
    // when it is applied.
    InputEvent e;
    e.type = Type::Key;
    e.key = key;
    e.down = down;
    return e;
}
InputEvent InputEvent::AxisEvent(std::string name, float value) {
    InputEvent e;
    e.type = Type::Axis;
    e.axis = std::move(name);
    e.value = value;
    return e;
}
InputEvent InputEvent::QuitEvent() {
    InputEvent e;
    e.type = Type::Quit;
    return e;
}
InputEvent InputEvent::ClickEvent(std::string path) {
    InputEvent e;
    e.type = Type::Click;
    e.path = std::move(path);
    return e;
}
InputEvent InputEvent::PressEvent(std::string path) {
    InputEvent e;
    e.type = Type::Press;
    e.path = std::move(path);
    return e;
}
InputEvent InputEvent::ReleaseEvent(std::string path) {
    InputEvent e;
    e.type = Type::Release;
    e.path = std::move(path);
    return e;
}
InputEvent InputEvent::PointerEvent(PointerPhase phase, float x, float y) {
    InputEvent e;
    e.type = Type::Pointer;
    e.phase = phase;
    e.x = x;
    e.y = y;
    return e;
}
InputEvent InputEvent::TouchEvent(int finger, PointerPhase phase, float x, float y) {
    InputEvent e = PointerEvent(phase, x, y);
    e.type = Type::Touch;
    e.finger = finger;
    return e;
}
InputEvent InputEvent::TiltEvent(Vector3 tilt) {
    InputEvent e;
    e.type = Type::Tilt;
    e.tilt = tilt;
    return e;
}
InputEvent InputEvent::TextEvent(std::string text) {
    InputEvent e;
    e.type = Type::Text;
    e.text = std::move(text);
    return e;
}

const char* UiActionName(InputEvent::Type type) {
    switch (type) {
        case InputEvent::Type::Press:
            return "Press";
        case InputEvent::Type::Release:
            return "Release";
        default:
            return "Click";
    }
}

const char* PointerPhaseName(InputEvent::PointerPhase phase) {
    switch (phase) {
        case InputEvent::PointerPhase::Down:
            return "down";
        case InputEvent::PointerPhase::Move:
            return "move";
        case InputEvent::PointerPhase::Up:
            return "up";
        case InputEvent::PointerPhase::Cancel:
            return "cancel";
    }
    return "down";
}

// ---------------- the system ----------------
InputSystem::InputSystem() {
    // The frame count can be 0 with endedFrame_ at -1; a stamp of 0 would then read as a fresh
    // edge, whereas -1 matches no frame.
    downFrame_.fill(-1);
    upFrame_.fill(-1);
    // Made lazily, possibly in the middle of a frame: edges raised from now on carry later frames.
    endedFrame_ = CurrentFrame() - 1;
}

int64_t InputSystem::EdgeFrame() const {
    return CurrentFrame() + 1;
}

bool InputSystem::EdgeVisible(int64_t stamped) const {
    int64_t now = CurrentFrame();
    // An edge stamped 8 shows once the count reaches 8 and disappears when EndOfFrame sets
    // endedFrame_ to 8, even though the count still reads 8.
    return stamped == now && endedFrame_ < now;
}

void InputSystem::Apply(const InputEvent& e) {
    // Comes before any filtering, so key repeats and rejected axis values reach the recorder too.
    if (recorder_) recorder_->Record(e);
    switch (e.type) {
        case InputEvent::Type::Key:
            ApplyKey(e.key, e.down);
            break;
        case InputEvent::Type::Axis:
            // The value stays until replaced, so a stored NaN would spoil GetAxis in later frames
            // as well.
            if (std::isfinite(e.value)) scriptedAxes_[e.axis] = e.value;
            break;
        case InputEvent::Type::Quit:
            if (Engine* eng = Engine::CurrentOrNull()) eng->RequestQuit();
            return;
        case InputEvent::Type::Click:
        case InputEvent::Type::Press:
        case InputEvent::Type::Release:
            // These events change no state here and act only through the hook, so without a
            // listener they do nothing.
            if (onUiEvent.Empty()) {
                Log::Warning(std::string(UiActionName(e.type)) + " on " + e.path + ": no active EventSystem");
                return;
            }
            break;
        case InputEvent::Type::Pointer: {
            Vector2 p(e.x, e.y);
            // The first report only says where the pointer is; it has not moved yet.
            if (pointerSeen_) mouseDelta_ += p - mousePosition_;
            pointerSeen_ = true;
            mousePosition_ = p;
            if (e.phase == InputEvent::PointerPhase::Down) ApplyKey(KeyCode::Mouse0, true);
            // Cancel must release Mouse0 too, or an interrupted drag would leave it held.
            if (e.phase == InputEvent::PointerPhase::Up || e.phase == InputEvent::PointerPhase::Cancel)
                ApplyKey(KeyCode::Mouse0, false);
            break;
        }
        case InputEvent::Type::Touch:
            ApplyTouch(e);
            break;
        case InputEvent::Type::Tilt:
            acceleration_ = e.tilt;
            return;
        case InputEvent::Type::Text:
            break;
    }
    // Runs after the state change: a listener that polls GetKey sees the new value, while the
    // key's edge still waits for the next frame.
    if (e.type != InputEvent::Type::Axis) onUiEvent.Invoke(e);
}

void InputSystem::ApplyKey(KeyCode key, bool down) {
    if (key == KeyCode::None || Index(key) >= held_.size()) return;
    size_t i = Index(key);
    if (held_[i] == down) return;  // auto-repeat and stray releases carry no edge
    // A press and release between the same two ticks stamp both arrays: in that frame GetKeyDown
    // and GetKeyUp are true while GetKey is false.
    held_[i] = down;
    (down ? downFrame_ : upFrame_)[i] = EdgeFrame();
}

void InputSystem::ApplyTouch(const InputEvent& e) {
    Vector2 p(e.x, e.y);
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == e.finger; });
    using Phase = InputEvent::PointerPhase;
    if (e.phase == Phase::Down) {
        // A finger that is down again without having been lifted starts over.
        if (it == touches_.end()) it = touches_.insert(touches_.end(), Touch{});
        *it = Touch{e.finger, p, Vector2::zero, TouchPhase::Began};
        return;
    }
    // A move or lift needs a finger that is down; after a lift, further reports are dropped until
    // the next Down.
    if (it == touches_.end() || it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled) return;
    // Deltas add up within a frame: a touch at x 10 that reports 14 and then 20 has a delta of 10.
    it->deltaPosition += p - it->position;
    it->position = p;
    if (e.phase == Phase::Move) {
        // Began outlasts a move, so the frame of contact is not missed. A lift does replace it:
        // Down and Up before one tick read as Ended alone.
        if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
    } else {
        it->phase = e.phase == Phase::Up ? TouchPhase::Ended : TouchPhase::Canceled;
    }
}

void InputSystem::RunPhase(SystemPhase phase) {
    if (phase != SystemPhase::EndOfFrame) return;
    endedFrame_ = CurrentFrame();
    // Must precede the loop below, which would turn a lifted finger into Stationary and keep it
    // listed. Until here a lifted finger stays readable.
    std::erase_if(touches_,
                  [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector2::zero;
    }
    mouseDelta_ = Vector2::zero;
}

bool InputSystem::GetKey(KeyCode key) const {
    // None also fills unused key slots, such as the second one of Jump, and must never count as
    // held.
    return key != KeyCode::None && held_[Index(key)];
}
bool InputSystem::GetKeyDown(KeyCode key) const {
    return key != KeyCode::None && EdgeVisible(downFrame_[Index(key)]);
}
bool InputSystem::GetKeyUp(KeyCode key) const {
    return key != KeyCode::None && EdgeVisible(upFrame_[Index(key)]);
}

float InputSystem::GetAxis(std::string_view name) {
    float v = 0;
    bool clamp = true;
    for (const auto& a : kAxes) {
        if (a.name != name) continue;
        // Either key of a pair counts once, so W with UpArrow gives 1; opposite keys cancel, so W
        // with S gives 0.
        if (GetKey(a.positive[0]) || GetKey(a.positive[1])) v += 1;
        if (GetKey(a.negative[0]) || GetKey(a.negative[1])) v -= 1;
    }
    if (name == "Mouse X" || name == "Mouse Y") {
        // A movement of 25 pixels in the frame gives 2.5, which the key-axis range of -1 to 1
        // would cut off.
        v += (name == "Mouse X" ? mouseDelta_.x : mouseDelta_.y) * kMouseAxisScale;
        clamp = false;
    }
    if (VirtualAxis* axis = FindAxis(name)) v += axis->GetValue();
    // Adds to the keys instead of replacing them: a scripted 1 gives 0 with S held, and 2, clamped
    // to 1, with W held.
    if (auto it = scriptedAxes_.find(name); it != scriptedAxes_.end()) v += it->second;
    return clamp ? std::clamp(v, -1.0f, 1.0f) : v;
}

bool InputSystem::GetButton(std::string_view name) {
    if (const ButtonKeys* b = FindButtonKeys(name))
        if (GetKey(b->keys[0]) || GetKey(b->keys[1])) return true;
    VirtualButton* vb = FindButton(name);
    return vb && vb->GetButton();
}
bool InputSystem::GetButtonDown(std::string_view name) {
    if (const ButtonKeys* b = FindButtonKeys(name))
        if (GetKeyDown(b->keys[0]) || GetKeyDown(b->keys[1])) return true;
    VirtualButton* vb = FindButton(name);
    return vb && vb->GetButtonDown();
}
bool InputSystem::GetButtonUp(std::string_view name) {
    // Judged key by key: letting go of LeftShift reports Run as up even while RightShift keeps
    // GetButton true.
    if (const ButtonKeys* b = FindButtonKeys(name))
        if (GetKeyUp(b->keys[0]) || GetKeyUp(b->keys[1])) return true;
    VirtualButton* vb = FindButton(name);
    return vb && vb->GetButtonUp();
}

Touch InputSystem::GetTouch(int index) const {
    // index is a position in the list, not a finger id, and it shifts when an earlier touch is
    // removed at the end of a frame.
    if (index < 0 || index >= touchCount()) {
        Log::Error("Touch index " + std::to_string(index) + " is out of range (" + std::to_string(touchCount()) +
                   " touches)");
        return {};
    }
    return touches_[static_cast<size_t>(index)];
}

// ---------------- virtual layer ----------------
VirtualAxis* InputSystem::FindAxis(std::string_view name) {
    auto it = axes_.find(name);
    return it != axes_.end() && it->second->registered_ ? it->second.get() : nullptr;
}

VirtualAxis& InputSystem::RegisterAxis(std::string name) {
    // The map copies name as its key, so name can still be moved into a new slot. Unregistering
    // keeps the entry, and a later registration returns the same object.
    auto& slot = axes_[name];
    if (!slot) {
        slot = std::make_unique<VirtualAxis>();
        slot->name_ = std::move(name);
    }
    // Only a first registration clears the value; a further one joins a live axis and must not
    // disturb it.
    if (!slot->registered_) slot->value_ = 0;
    slot->registered_ = true;
    ++slot->registrations_;
    return *slot;
}

void InputSystem::UnregisterAxis(std::string_view name) {
    auto it = axes_.find(name);
    if (it == axes_.end() || !it->second->registered_) return;
    VirtualAxis& a = *it->second;
    // After two registrations the first call here leaves a count of 1 and the axis live; the
    // second hides it.
    if (--a.registrations_ > 0) return;
    a.registrations_ = 0;
    a.registered_ = false;
    a.value_ = 0;
}

VirtualButton* InputSystem::FindButton(std::string_view name) {
    auto it = buttons_.find(name);
    return it != buttons_.end() && it->second->registered_ ? it->second.get() : nullptr;
}

VirtualButton& InputSystem::RegisterButton(std::string name) {
    auto& slot = buttons_[name];
    if (!slot) {
        slot = std::make_unique<VirtualButton>();
        slot->name_ = std::move(name);
        slot->owner_ = this;
    }
    if (!slot->registered_) slot->pressed_ = false;
    slot->registered_ = true;
    ++slot->registrations_;
    return *slot;
}

void InputSystem::UnregisterButton(std::string_view name) {
    auto it = buttons_.find(name);
    if (it == buttons_.end() || !it->second->registered_) return;
    VirtualButton& b = *it->second;
    // Only the last holder to leave clears pressed_, so one of two controls can go without
    // breaking a press in progress.
    if (--b.registrations_ > 0) return;
    b.registrations_ = 0;
    b.registered_ = false;
    b.pressed_ = false;
}

}  // namespace engine
