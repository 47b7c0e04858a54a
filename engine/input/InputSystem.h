#pragma once
// Input is data: one stream of events from one source (the window, an input file, a test) goes
// through InputSystem::Apply, which is all the game ever sees of the outside world. The app applies
// the events of frame N right before Engine::Tick of frame N; recording the stream and replaying it
// reproduces the run.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Hook.h"
#include "engine/input/Input.h"

namespace engine {

class InputRecorder;

struct InputEvent {
    // 1-based frame the event belongs to (= Time::frameCount() during that frame); 0 = "the next
    // frame", filled in when recorded.
    int64_t frame = 0;
    enum class Type { Key, Axis, Quit, Click, Pointer, Touch, Tilt, Text, Press, Release } type = Type::Key;
    KeyCode key = KeyCode::None;
    bool down = false;
    std::string axis;
    float value = 0;
    std::string path;  // Click, Press, Release: object path of the button ("Canvas/Menu/Play")
    enum class PointerPhase { Down, Move, Up, Cancel } phase = PointerPhase::Down;
    float x = 0, y = 0;  // Pointer and Touch: screen pixels, origin bottom-left, y up
    int finger = 0;      // Touch
    Vector3 tilt;        // Tilt: the new acceleration reading
    std::string text;    // Text: characters typed into the focused input field (UTF-8)

    static InputEvent KeyEvent(KeyCode key, bool down);
    static InputEvent AxisEvent(std::string name, float value);
    static InputEvent QuitEvent();
    static InputEvent ClickEvent(std::string path);
    // Holds a button down (a pedal, a hold-to-run button) until the matching release.
    static InputEvent PressEvent(std::string path);
    static InputEvent ReleaseEvent(std::string path);
    static InputEvent PointerEvent(PointerPhase phase, float x, float y);
    static InputEvent TouchEvent(int finger, PointerPhase phase, float x, float y);
    static InputEvent TiltEvent(Vector3 tilt);
    static InputEvent TextEvent(std::string text);
};

const char* PointerPhaseName(InputEvent::PointerPhase phase);  // "down", "move", "up", "cancel"
// "Click", "Press" or "Release": how log lines name a scripted button event.
const char* UiActionName(InputEvent::Type type);

class InputSystem final : public EngineSystem {
public:
    InputSystem();

    // Key, Click, Press, Release, Pointer, Touch and Text events are also handed to onUiEvent, which the active
    // EventSystem of engine/ui listens to. Quit asks the engine to quit.
    void Apply(const InputEvent& event);
    Hook<const InputEvent&> onUiEvent;
    // Every applied event is also written to the recorder (null stops recording).
    void SetRecorder(InputRecorder* recorder) { recorder_ = recorder; }

    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    float GetAxis(std::string_view name);
    bool GetButton(std::string_view name);
    bool GetButtonDown(std::string_view name);
    bool GetButtonUp(std::string_view name);
    int touchCount() const { return static_cast<int>(touches_.size()); }
    Touch GetTouch(int index) const;
    Vector3 acceleration() const { return acceleration_; }
    Vector2 mousePosition() const { return mousePosition_; }

    VirtualAxis* FindAxis(std::string_view name);
    VirtualAxis& RegisterAxis(std::string name);
    void UnregisterAxis(std::string_view name);
    VirtualButton* FindButton(std::string_view name);
    VirtualButton& RegisterButton(std::string name);
    void UnregisterButton(std::string_view name);

    // The frame in which an edge raised now is visible: always the next frame to begin, so every
    // reader sees it for one whole frame whatever its update order.
    int64_t EdgeFrame() const;
    bool EdgeVisible(int64_t stampedFrame) const;

    void RunPhase(SystemPhase phase) override;

private:
    void ApplyKey(KeyCode key, bool down);
    void ApplyTouch(const InputEvent& e);

    std::array<bool, kKeyCodeCount> held_{};
    std::array<int64_t, kKeyCodeCount> downFrame_{};
    std::array<int64_t, kKeyCodeCount> upFrame_{};
    int64_t endedFrame_ = -1;
    std::map<std::string, float, std::less<>> scriptedAxes_;
    std::map<std::string, std::unique_ptr<VirtualAxis>, std::less<>> axes_;
    std::map<std::string, std::unique_ptr<VirtualButton>, std::less<>> buttons_;
    std::vector<Touch> touches_;
    Vector3 acceleration_;
    Vector2 mousePosition_;
    Vector2 mouseDelta_;
    bool pointerSeen_ = false;
    InputRecorder* recorder_ = nullptr;
};

}  // namespace engine
