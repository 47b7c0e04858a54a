/*
 * Reads and writes the screen part of the State() record and fires its hooks. Size changes arrive
 * two ways: SetResolution carries the game's request and ReportWindowSize carries the window's
 * real size. Both store the new size before invoking sizeChanged, so a listener that reads width()
 * or height() sees current values.
 */
#include "engine/device/Screen.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/device/DeviceState.h"

namespace engine {
using device_detail::State;

int Screen::width() {
    return State().width;
}
int Screen::height() {
    return State().height;
}
Resolution Screen::currentResolution() {
    auto& s = State();
    return {s.width, s.height, s.refreshRate};
}
bool Screen::fullScreen() {
    return State().fullScreen;
}
float Screen::dpi() {
    return 96.0f;
}

void Screen::SetResolution(int w, int h, bool fullscreen) {
    if (w < 1 || h < 1) {
        Log::Warning("Screen resolution " + std::to_string(w) + "x" + std::to_string(h) +
                     " refused: sizes must be at least 1 pixel");
        return;
    }
    auto& s = State();
    // Compared before the fields are overwritten. A request that only toggles full screen still
    // fires resolutionRequested but not sizeChanged.
    bool changed = s.width != w || s.height != h;
    s.width = w;
    s.height = h;
    s.fullScreen = fullscreen;
    s.resolutionRequested.Invoke(w, h, fullscreen);
    if (changed) s.sizeChanged.Invoke(w, h);
}

Hook<int, int, bool>& Screen::resolutionRequested() {
    return State().resolutionRequested;
}
Hook<int, int>& Screen::sizeChanged() {
    return State().sizeChanged;
}

void Screen::ReportWindowSize(int w, int h) {
    if (w < 1 || h < 1) return;  // minimised windows report 0 x 0; keep the last real size
    auto& s = State();
    // Makes a repeated report harmless: after SetResolution(1920, 1080, false), a window reporting
    // 1920 x 1080 fires nothing more.
    if (s.width == w && s.height == h) return;
    s.width = w;
    s.height = h;
    s.sizeChanged.Invoke(w, h);
}

void Screen::ReportRefreshRate(int hertz) {
    // Zero or negative rates are ignored and the last good rate stays.
    if (hertz > 0) State().refreshRate = hertz;
}

int Screen::sleepTimeout() {
    return State().sleepTimeout;
}
void Screen::SetSleepTimeout(int value) {
    State().sleepTimeout = value;
}

ScreenOrientation Screen::orientation() {
    return State().orientation;
}
void Screen::SetOrientation(ScreenOrientation o) {
    State().orientation = o;
    Log::Info(std::string("Screen orientation: ") + OrientationName(o));
}

const char* OrientationName(ScreenOrientation o) {
    switch (o) {
        case ScreenOrientation::Portrait:
            return "Portrait";
        case ScreenOrientation::PortraitUpsideDown:
            return "PortraitUpsideDown";
        case ScreenOrientation::LandscapeLeft:
            return "LandscapeLeft";
        case ScreenOrientation::LandscapeRight:
            return "LandscapeRight";
        case ScreenOrientation::AutoRotation:
            return "AutoRotation";
    }
    // Reached only by a value outside the enum, such as a cast integer. The switch has no default,
    // so compilers can warn when a new orientation lacks a case.
    return "Unknown";
}

int AppSettings::targetFrameRate() {
    return State().targetFrameRate;
}
void AppSettings::SetTargetFrameRate(int fps) {
    State().targetFrameRate = fps;
}

}  // namespace engine
