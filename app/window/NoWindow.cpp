// The window front end of a build made without SDL2, OpenGL or Dear ImGui: it says so, and the
// game runs headless.
#include <ostream>

#include "app/window/WindowLoop.h"

namespace app::window {

bool WindowSupportBuilt() {
    return false;
}

void SetBeforeFrameHook(BeforeFrameHook) {}
void SetUnpaced(bool) {}
void SetFrameTimeObserver(FrameTimeObserver) {}

WindowRunResult RunWindowLoop(engine::Engine&, const Options&, const StepFrame&, int64_t, std::ostream& err) {
    err << "citydrive: this build has no window front end (SDL2, OpenGL or Dear ImGui were missing when it was "
           "built; scripts/deps.sh installs them); running headless instead\n";
    return WindowRunResult::NoDisplay;
}

}  // namespace app::window
