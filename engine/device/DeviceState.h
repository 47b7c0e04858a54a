/*
 * Holds the mutable settings and hooks that the static screen, device and frame-rate calls read
 * and write through State(). The initial values here are what a new engine starts with, so a
 * changed default reaches each later engine.
 */
#pragma once
// Internal: the per-engine record behind Screen, Device, SystemInfo and Android.
#include <set>
#include <string>

#include "engine/core/Engine.h"
#include "engine/device/Device.h"
#include "engine/device/Screen.h"

namespace engine::device_detail {

struct DeviceState final : EngineSystem {
    int width = Screen::kDefaultWidth;
    int height = Screen::kDefaultHeight;
    int refreshRate = Screen::kDefaultRefreshRate;
    bool fullScreen = false;
    int sleepTimeout = SleepTimeout::SystemSetting;
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    Hook<int, int, bool> resolutionRequested;
    Hook<int, int> sizeChanged;

    int targetFrameRate = -1;

    int memoryOverrideMb = 0;
    std::string graphicsDeviceName = "Null Device";
    int graphicsMemoryMb = 0;

    UrlOpening urlOpening = UrlOpening::LogOnly;
    // Empty means the built-in xdg-open path is used.
    Device::UrlOpener urlOpener;
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    Hook<> lowMemory;
    bool focused = true;

    PermissionPolicy permissionPolicy = PermissionPolicy::GrantOnRequest;
    // std::less<> allows lookup by string_view without building a std::string.
    std::set<std::string, std::less<>> grantedPermissions;
};

// The running engine's record; without an engine, one process-wide fallback.
DeviceState& State();

}  // namespace engine::device_detail
