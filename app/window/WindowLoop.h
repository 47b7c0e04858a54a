#pragma once
// The window front end of citydrive: an SDL2 window with an OpenGL 3.3 view of the world, the UI
// model drawn over it, sound from the engine's mixer, and keyboard, mouse, touch and game
// controller input turned into the same input events an input file holds.
//
// The simulation is the headless one, frame for frame: every frame advances the game by the same
// fixed real-time step (--frame-step), so a session recorded in the window (--record) replays
// headless to the same state. The window only decides *when* frames run (paced to the wall clock)
// and draws between them, interpolating poses so motion stays smooth at any display rate.
//
// Pacing: frames are due at the wall clock's pace (a slow machine catches up at most a few frames
// per picture, then runs slower instead of spiralling); pictures are presented with vertical sync
// as the quality settings ask, else at the game's target frame rate, else as fast as they come.
// Window keys: F11 switches full screen, F3 shows frame statistics. Closing the window is a quit.
//
// No SDL, OpenGL or ImGui header leaks out of this folder: callers see only this file.
#include <cstdint>
#include <functional>
#include <iosfwd>

#include "app/Options.h"

namespace engine {
class Engine;
}

namespace app::window {

// Runs one game frame: applies the input-file events due for it, then Engine::Tick with the fixed
// frame step. Returns false when the input file asks to quit before that frame.
using StepFrame = std::function<bool()>;

enum class WindowRunResult {
    Finished,   // the window ran until the game quit, the frame limit, or the window was closed
    NoDisplay,  // no window could be opened (no display, or a build without the window front end);
                // nothing was ticked, so the caller can run headless instead
    Failed,     // the window ran but its result could not be delivered (the screenshot file)
};

// Opens the window and runs frames until the engine quits, `frameLimit` frames have run (< 0: no
// limit) or the player closes the window (which runs the quit callbacks like any quit).
// `err` receives the messages meant for the player (why there is no window, a failed screenshot).
WindowRunResult RunWindowLoop(engine::Engine& engine, const Options& options, const StepFrame& stepFrame,
                              int64_t frameLimit, std::ostream& err);

// Whether this build has the window front end at all.
bool WindowSupportBuilt();

// Test seam: called before every round of window events is read (at least once per frame; exactly
// once when unpaced) with the number of the frame about to run (1-based). Tests push synthetic SDL
// events from here. Empty by default.
using BeforeFrameHook = std::function<void(engine::Engine&, int64_t nextFrame)>;
void SetBeforeFrameHook(BeforeFrameHook hook);
// Test and benchmark seam: frames run back to back instead of at the wall clock's pace.
void SetUnpaced(bool unpaced);
// Benchmark seam: told the wall-clock seconds between consecutive presented frames.
using FrameTimeObserver = std::function<void(double seconds)>;
void SetFrameTimeObserver(FrameTimeObserver observer);

}  // namespace app::window
