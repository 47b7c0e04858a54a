#pragma once
// Input files: one JSON object per line, in frame order (frames are 1-based, the value of
// Time::frameCount() during the frame the event belongs to). Blank lines and lines starting
// with '#' are skipped.
//   {"frame": 30, "key": "W", "down": true}
//   {"frame": 40, "axis": "Vertical", "value": 1}            the axis keeps this value until changed
//   {"frame": 60, "click": "Canvas/Menu/Play"}              clicks the button at that object path
//   {"frame": 61, "press": "Canvas/Hud/Brake"}              holds that button down ...
//   {"frame": 90, "release": "Canvas/Hud/Brake"}            ... until it is let go (a click if still on it)
//   {"frame": 61, "pointer": "down", "x": 640, "y": 360}     down | move | up | cancel, screen pixels
//   {"frame": 62, "touch": "down", "finger": 0, "x": 10, "y": 20}   finger defaults to 0
//   {"frame": 63, "tilt": [0.1, -0.2, -0.97]}
//   {"frame": 64, "text": "Driver 1"}                       typed into the focused input field
//   {"frame": 900, "quit": true}
// Goal steps wait for the game instead of counting frames, so a journey holds however the town,
// the traffic or the rounding of one build moves the car a little. A goal starts at its frame and
// holds back every later line until it is met; the later lines then keep their distance in frames
// from the goal's own frame. Each names a timeout in frames: a goal still unmet by then ends the
// replay with an error line, never a hang; one marked "optional": true is passed over with a
// warning instead (a step that only some settings allow, such as running somebody down in a city
// without people).
//   {"frame": 300, "drive_to": [120, -40], "within": 5, "timeout": 1800}
//        steers what the player controls (a vehicle, or on foot the walker, relative to the view)
//        toward that x, z; "stop" (default true) brakes to a standstill there, "speed" caps the
//        speed in m/s. It writes the "Vertical"/"Horizontal" axes (and holds Space to brake), so
//        drive keys held by the file at the same time add to them.
//   {"frame": 400, "drive_to": [545, 40], "chase": "Traffic_", "until_log": "wrecked", "timeout": 3000}
//        "chase" drives into the nearest active object of that name on the way to the mark (a name
//        ending in '_' names every object whose name starts so), "same_way": true only into what
//        does not face the car head-on; "until_log" meets the goal on a log line instead of at the
//        mark, and reaching the mark first fails it
//   {"frame": 310, "wait_log": "Driving ", "timeout": 600}   a log line containing the text, written
//        since the goal before it was met (or since the start)
//   {"frame": 320, "wait_active": "GameplayHUD/InGameScreen/EnterButton", "timeout": 900}
//        the object at that path is active in the hierarchy
// Screen pixels have their origin at the bottom-left corner, y up. Unknown fields are errors, so a
// misspelt field never silently changes a run.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/input/InputSystem.h"

namespace engine {

// A step that waits for the game; see the goal lines above.
struct InputGoal {
    enum class Kind { DriveTo, WaitLog, WaitActive } kind = Kind::DriveTo;
    int64_t frame = 0;
    int line = 0;       // line of the file, for messages
    size_t before = 0;  // the index in InputScript::events of the first event after it
    float x = 0, z = 0;
    std::string chase;     // DriveTo: on the way, drive into objects of this name ("X_": names starting so)
    bool sameWay = false;  // DriveTo: chase only what does not face the car head-on
    std::string untilLog;  // DriveTo: met on a log line with this text instead of at the mark
    float within = 3;      // metres
    bool stop = true;
    float speed = 0;        // m/s; 0 leaves the speed to the pilot
    std::string text;       // WaitLog: the text; WaitActive: the object path
    int64_t timeout = 0;    // frames
    bool optional = false;  // unmet, it is logged as a warning and the replay goes on
};

struct InputScript {
    std::vector<InputEvent> events;
    std::vector<InputGoal> goals;  // in file order, between the events their `before` names
    // No event needs more; a longer line is an error, so an endless one is never held in memory.
    static constexpr size_t kMaxLineBytes = 64 * 1024;
    // On failure `out` is left untouched and error reads "line N: <what is wrong>" for the first
    // bad line (N counts every line of the file, blank and comment lines too). A read that fails
    // part-way is an error too, never a shorter file.
    static bool Parse(std::istream& in, InputScript& out, std::string& error);
    // Parse on a file, which must be a regular file or a pipe: a folder or a device (/dev/zero)
    // is refused before anything is read. On failure `error` says why, without the file name.
    static bool ParseFile(const std::filesystem::path& file, InputScript& out, std::string& error);
    // One event as an input-file line (no newline).
    static std::string ToLine(const InputEvent& event);
};

// Writes every recorded event as one input-file line, flushed at once so a crash keeps the
// session up to its last frame. Events without a frame get the frame they are applied to; frames
// never go backwards in the file.
class InputRecorder {
public:
    explicit InputRecorder(std::ostream& out);
    void Record(const InputEvent& event);

private:
    std::ostream& out_;
    int64_t lastFrame_ = 1;
};

// What a drive goal steers, as the game sees it after the last frame.
struct PilotView {
    Vector3 position;
    Vector3 forward;       // where the controlled body faces
    Vector3 velocity;      // m/s
    Vector3 viewForward;   // where the camera looks: on foot the drive axes are taken relative to it
    bool driving = false;  // a vehicle: the axes are pedal and steering, Space the brake
};

// Plays a script back: before each Engine::Tick, ApplyDue hands the current InputSystem every event
// of the frame about to run (and any earlier one not yet applied), and pursues the goal due.
class InputPlayback {
public:
    enum class Status { Running, Quit, Failed };
    explicit InputPlayback(InputScript script);
    ~InputPlayback();
    InputPlayback(const InputPlayback&) = delete;
    InputPlayback& operator=(const InputPlayback&) = delete;

    // The game tells drive goals what the player controls; nullopt while there is nothing to steer.
    using PilotSource = std::function<std::optional<PilotView>()>;
    void SetPilot(PilotSource source) { pilot_ = std::move(source); }

    // Applies a quit like any other event (the engine is asked to quit).
    void ApplyDue();
    // ApplyDue that stops at a quit without applying it (Quit), or reports a goal that timed out
    // (Failed, logged as an error; it stays Failed and applies nothing more).
    Status Advance();
    bool Finished() const { return next_ >= script_.events.size() && goal_ >= script_.goals.size(); }
    // The last frame the file names (goals may move the lines after them later).
    int64_t LastFrame() const;

private:
    enum class Progress { Pending, Met, Failed };
    Progress Pursue(const InputGoal& goal, int64_t frame);
    Progress DriveToward(const InputGoal& goal, const PilotView& view);
    void SetAxis(const char* name, float value, float& current);
    void SetBrake(bool down);
    void ReleaseControls();
    // Logs the goal unmet; true when that ends the replay (false: an optional goal, passed over).
    bool Fail(const InputGoal& goal, int64_t frame);
    void NextGoal();
    std::string Where() const;
    bool PickChased(const InputGoal& goal, const PilotView& view);
    bool LogSeen();

    InputScript script_;
    PilotSource pilot_;
    size_t next_ = 0;
    size_t goal_ = 0;
    int64_t offset_ = 0;  // frames the goals met so far have moved the lines after them
    bool goalStarted_ = false;
    int64_t goalStart_ = 0;
    int64_t frame_ = 0;
    bool failed_ = false;
    float vertical_ = 0, horizontal_ = 0;
    bool braking_ = false;
    int stuckFrames_ = 0, reverseFrames_ = 0, sidestepFrames_ = 0;
    float sidestep_ = -1;
    std::optional<PilotView> lastView_;
    Ref<SceneObject> chased_;
    // Log lines arrive from any thread; the sink only marks the wait_log goal next in line.
    std::mutex logMutex_;
    std::string awaitedText_;
    bool awaitedSeen_ = false;
    int logSink_ = 0;
};

}  // namespace engine
