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
// Screen pixels have their origin at the bottom-left corner, y up. Unknown fields are errors, so a
// misspelt field never silently changes a run.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/input/InputSystem.h"

namespace engine {

struct InputScript {
    std::vector<InputEvent> events;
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

// Plays a script back: before each Engine::Tick, ApplyDue hands the current InputSystem every event
// of the frame about to run (and any earlier one not yet applied).
class InputPlayback {
public:
    explicit InputPlayback(InputScript script) : script_(std::move(script)) {}
    void ApplyDue();
    bool Finished() const { return next_ >= script_.events.size(); }
    int64_t LastFrame() const { return script_.events.empty() ? 0 : script_.events.back().frame; }

private:
    InputScript script_;
    size_t next_ = 0;
};

}  // namespace engine
