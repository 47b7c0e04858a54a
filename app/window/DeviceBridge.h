#pragma once
// The window's side of engine/device: screen size, refresh rate, the target frame rate, screen
// sleep, focus and the game's resolution requests.
#include <functional>
#include <memory>
#include <string>

namespace app::window::device {

void ReportWindowSize(int width, int height);
void ReportRefreshRate(int hertz);
void ReportGraphicsDevice(const std::string& name);
void SetFocus(bool focused);
// Frames per second the game asks for (AppSettings); <= 0: no request.
int TargetFrameRate();
// Whether the game asked to keep the display awake.
bool KeepDisplayAwake();
bool ScreenFullScreen();

// Calls `fn(width, height, fullScreen)` whenever the game asks for a resolution, until the returned
// handle is dropped.
std::shared_ptr<void> OnResolutionRequested(std::function<void(int, int, bool)> fn);

}  // namespace app::window::device
