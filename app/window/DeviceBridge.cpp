/*
 * Forwards what the window learns to the engine's static Screen, SystemInfo and Device classes,
 * and reads the game's wishes back from Screen and AppSettings. It keeps no state of its own.
 */
#include "app/window/DeviceBridge.h"

#include "engine/device/Device.h"
#include "engine/device/Screen.h"

namespace app::window::device {

void ReportWindowSize(int width, int height) {
    engine::Screen::ReportWindowSize(width, height);
}

void ReportRefreshRate(int hertz) {
    engine::Screen::ReportRefreshRate(hertz);
}

void ReportGraphicsDevice(const std::string& name) {
    engine::SystemInfo::SetGraphicsDevice(name, 0);
}

void SetFocus(bool focused) {
    engine::Device::SetFocus(focused);
}

int TargetFrameRate() {
    return engine::AppSettings::targetFrameRate();
}

bool KeepDisplayAwake() {
    return engine::Screen::sleepTimeout() == engine::SleepTimeout::NeverSleep;
}

bool ScreenFullScreen() {
    return engine::Screen::fullScreen();
}

std::shared_ptr<void> OnResolutionRequested(std::function<void(int, int, bool)> fn) {
    using Sub = engine::Hook<int, int, bool>::Subscription;
    // Type-erased, the handle still runs Subscription's own destructor when its last copy goes, so
    // the caller need not know the hook's type.
    return std::make_shared<Sub>(engine::Screen::resolutionRequested().Subscribe(std::move(fn)));
}

}  // namespace app::window::device
