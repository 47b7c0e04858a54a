#pragma once
// The screen and the frame rate the game asks for. Headless runs keep these as plain settings
// (1280 x 720 at 60 Hz); the window front end reads them and reports what the window really is.
// Vertical sync is a quality setting and lives with engine/render's QualitySettings.
// Every setting belongs to the running engine, so each test starts from the defaults.
#include "engine/core/Hook.h"

namespace engine {

struct Resolution {
    int width = 0;
    int height = 0;
    int refreshRate = 0;
    bool operator==(const Resolution&) const = default;
};

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

struct Screen {
    static constexpr int kDefaultWidth = 1280;
    static constexpr int kDefaultHeight = 720;
    static constexpr int kDefaultRefreshRate = 60;

    static int width();
    static int height();
    static Resolution currentResolution();
    static bool fullScreen();
    static float dpi();

    // The game's request. Headless it takes effect at once; the window front end listens to
    // resolutionRequested and resizes. Sizes below 1 pixel are refused with a warning.
    static void SetResolution(int width, int height, bool fullscreen);
    static Hook<int, int, bool>& resolutionRequested();
    // The front end's report of the window as it really is (after a resize by the player too).
    static void ReportWindowSize(int width, int height);
    static void ReportRefreshRate(int hertz);
    // Fired whenever width or height changes, by request or by report (cameras, render targets).
    static Hook<int, int>& sizeChanged();

    // Seconds before the display may sleep, or one of the SleepTimeout values.
    static int sleepTimeout();
    static void SetSleepTimeout(int value);

    // On the desktop the window keeps its shape; the request is logged and remembered.
    static ScreenOrientation orientation();
    static void SetOrientation(ScreenOrientation orientation);
};

const char* OrientationName(ScreenOrientation orientation);

struct AppSettings {
    // Frames per second the front end aims for; -1 = the platform default.
    static int targetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);
};

}  // namespace engine
