/*
 * Checks the device-facing services: opening links, screen, memory, permissions, focus and
 * application settings. Tests change a setting or raise an event, then read the effect back
 * through getters, subscribed hooks or the world's log. Settings belong to the engine in each
 * headless world, so one test's changes do not reach the next, but environment variables belong to
 * the process and have to be restored by hand. Link tests replace the desktop opener with a
 * recorder, so no browser starts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/device/Device.h"
#include "engine/device/Screen.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using testing_support::WorldTest;

namespace {

// Keeps CITYDRIVE_NO_OPEN_URL as the test needs it and restores the caller's value afterwards.
class ScopedEnv {
public:
    // Copies the old value before changing the variable, because the pointer from getenv may not
    // survive setenv. A null value means the variable is removed for the scope. Only the name's
    // pointer is kept, so the name must outlive the object, as a literal does.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    // Empty means the variable did not exist, which differs from existing with an empty value; the
    // destructor removes it in the first case and sets it in the second.
    std::optional<std::string> old_;
};

class DeviceTest : public WorldTest {
protected:
    std::vector<std::string> opened;
    // Both steps are needed: the mode lets links through and the opener receives them. The opener
    // captures the fixture and reports success, so an accepted link appears in the list above.
    void UseRecordingOpener() {
        Device::SetUrlOpening(UrlOpening::Desktop);
        Device::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
};

TEST_F(DeviceTest, OpenUrlHandsOnlyHttpAndHttpsLinksToTheDesktop) {
    // Removes any value inherited from the shell, since that variable can hold the mode at LogOnly
    // and the accepted links would then never reach the recorder.
    ScopedEnv env("CITYDRIVE_NO_OPEN_URL", nullptr);
    UseRecordingOpener();
    struct Case {
        std::string url;
        bool accepted;
    };
    // The scheme is matched without regard to case, and accepted links are passed on exactly as
    // written. A matching scheme is not enough: an empty host, a space or a line break also leads
    // to refusal.
    const Case cases[] = {
        {"https://play.example.com/store/apps/details?id=city.drive", true},
        {"http://example.com", true},
        {"HTTPS://Example.com/Privacy", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(document.cookie)", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"ftp://example.com/file", false},
        {"https://", false},
        {"https:///no-host", false},
        {"https://exa mple.com", false},
        {"https://example.com/\n[info] forged line", false},
        {"", false},
        {"example.com", false},
    };
    for (const Case& c : cases) {
        // List and log are emptied for each case, because the checks below expect exactly one
        // opened link or exactly one log entry.
        opened.clear();
        log().Clear();
        EXPECT_EQ(Device::OpenURL(c.url), c.accepted) << c.url;
        if (c.accepted) {
            EXPECT_EQ(opened, std::vector<std::string>{c.url});
            EXPECT_TRUE(log().Contains(LogLevel::Info, "Open URL: " + c.url)) << c.url;
        } else {
            EXPECT_TRUE(opened.empty()) << c.url;
            // Stops the test here if the count is wrong, so that reading entry 0 below cannot run
            // past an empty log.
            ASSERT_EQ(log().Entries().size(), 1u) << c.url;
            EXPECT_EQ(log().Entries()[0].level, LogLevel::Warning);
            // Searching backwards from position 0 can match only at the start, so a result of 0
            // means the text begins with this prefix.
            EXPECT_EQ(log().Entries()[0].text.rfind("Open URL refused (only http and https links are opened): ", 0),
                      0u);
            // The refused text reaches the log as one line.
            EXPECT_EQ(log().Entries()[0].text.find('\n'), std::string::npos);
        }
    }
}

TEST_F(DeviceTest, OpenUrlOnlyLogsUnlessTheDesktopOpenerIsSwitchedOn) {
    ScopedEnv env("CITYDRIVE_NO_OPEN_URL", nullptr);
    Device::SetUrlOpener([this](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // Installing an opener does not change the mode. In LogOnly the call still returns true and
    // writes the log line, but the opener is not called.
    EXPECT_EQ(Device::urlOpening(), UrlOpening::LogOnly);
    EXPECT_TRUE(Device::OpenURL("https://example.com/rate"));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(log().Lines(), std::vector<std::string>{"[info] Open URL: https://example.com/rate"});
}

TEST_F(DeviceTest, EnvironmentSwitchKeepsTestsFromOpeningBrowsers) {
    ScopedEnv env("CITYDRIVE_NO_OPEN_URL", "1");
    UseRecordingOpener();
    // UseRecordingOpener has just asked for Desktop, yet the mode reads LogOnly: the environment
    // variable wins over the setting.
    EXPECT_EQ(Device::urlOpening(), UrlOpening::LogOnly);
    EXPECT_TRUE(Device::OpenURL("https://example.com"));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(log().Contains(LogLevel::Info, "Open URL: https://example.com"));
}

TEST_F(DeviceTest, ReachabilityDefaultsToLocalNetworkAndOfflineMeansNotReachable) {
    EXPECT_EQ(Device::internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    Device::SetInternetReachability(NetworkReachability::NotReachable);
    EXPECT_EQ(Device::internetReachability(), NetworkReachability::NotReachable);
}

TEST(DeviceSettings, BelongToTheEngineSoEachRunStartsFromDefaults) {
    {
        // Lives in its own block so that it is destroyed before the second world is built. The
        // values set here all differ from the defaults, so any that leaked would show below.
        testing_support::HeadlessWorld world;
        Device::SetInternetReachability(NetworkReachability::NotReachable);
        Screen::SetResolution(640, 480, true);
        SystemInfo::OverrideSystemMemorySize(1234);
    }
    testing_support::HeadlessWorld world;
    EXPECT_EQ(Device::internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(Screen::currentResolution(), (Resolution{1280, 720, 60}));
    EXPECT_NE(SystemInfo::systemMemorySize(), 1234);
}

TEST_F(DeviceTest, MemorySizeComesFromTheOverrideElseFromTheMachine) {
    int machine = SystemInfo::systemMemorySize();
    EXPECT_GT(machine, 0);
    SystemInfo::OverrideSystemMemorySize(3072);
    EXPECT_EQ(SystemInfo::systemMemorySize(), 3072);
    // Zero removes the override instead of reporting a size of zero, so the machine's own figure
    // comes back.
    SystemInfo::OverrideSystemMemorySize(0);
    EXPECT_EQ(SystemInfo::systemMemorySize(), machine);
}

TEST(SystemInfoParse, MemInfoTotalInMegabytes) {
    struct Case {
        const char* text;
        int mb;
    };
    // The kB figure is divided by 1024 and the fraction dropped: 16318480 / 1024 is just over
    // 15936. The MemTotal line may stand anywhere in the text. A missing line, a value that is not
    // a number or a unit other than kB gives 0.
    const Case cases[] = {
        {"MemTotal:       16318480 kB\nMemFree:         1203044 kB\n", 15936},
        {"MemFree:  100 kB\nMemTotal: 4194304 kB\n", 4096},
        {"MemFree:  100 kB\n", 0},
        {"MemTotal: lots\n", 0},
        {"MemTotal: 4194304 MB\n", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        EXPECT_EQ(SystemInfo::ParseMemInfoMegabytes(in), c.mb) << c.text;
    }
}

TEST_F(DeviceTest, HeadlessHardwareFacts) {
    EXPECT_EQ(SystemInfo::graphicsDeviceName(), "Null Device");
    EXPECT_EQ(SystemInfo::graphicsMemorySize(), 0);
    // Until this call the getters answer for the null device with 0 memory; afterwards they return
    // the given name and size unchanged.
    SystemInfo::SetGraphicsDevice("Mesa Intel(R) UHD", 1536);
    EXPECT_EQ(SystemInfo::graphicsDeviceName(), "Mesa Intel(R) UHD");
    EXPECT_EQ(SystemInfo::graphicsMemorySize(), 1536);
    EXPECT_GE(SystemInfo::processorCount(), 1);
    EXPECT_FALSE(SystemInfo::processorType().empty());
    EXPECT_EQ(SystemInfo::operatingSystem().rfind("Linux", 0), 0u);
    EXPECT_GE(SystemInfo::processorFrequency(), 0);
}

TEST_F(DeviceTest, MemoryCountersAreConsistent) {
    int64_t reserved = Device::reservedMemory();
    int64_t allocated = Device::allocatedMemory();
    EXPECT_GT(reserved, 0);
    EXPECT_GT(allocated, 0);
    EXPECT_LE(allocated, reserved);
    EXPECT_GE(Device::unusedReservedMemory(), 0);
}

TEST_F(DeviceTest, PermissionsNeedARequestAndFollowThePolicy) {
    const char* fine = "android.permission.ACCESS_FINE_LOCATION";
    EXPECT_FALSE(Android::HasUserAuthorizedPermission(fine));
    Android::RequestUserPermission(fine);
    EXPECT_TRUE(Android::HasUserAuthorizedPermission(fine));
    // A grant covers only the permission that was requested, even while the policy grants
    // requests.
    EXPECT_FALSE(Android::HasUserAuthorizedPermission("android.permission.CAMERA"));
    EXPECT_TRUE(
        log().Contains(LogLevel::Info, "Permission requested: android.permission.ACCESS_FINE_LOCATION (granted)"));

    Android::SetPermissionPolicy(PermissionPolicy::DenyAll);
    // The new policy also hides the permission granted earlier, without waiting for another
    // request.
    EXPECT_FALSE(Android::HasUserAuthorizedPermission(fine));
    Android::RequestUserPermission(fine);
    EXPECT_FALSE(Android::HasUserAuthorizedPermission(fine));
    EXPECT_TRUE(
        log().Contains(LogLevel::Info, "Permission requested: android.permission.ACCESS_FINE_LOCATION (denied)"));
}

TEST_F(DeviceTest, IntentsAreLoggedAndSucceed) {
    EXPECT_TRUE(Android::StartActivity("android.settings.WIFI_SETTINGS"));
    // Compares the whole log, so it has to come before the refused call below adds its warning.
    EXPECT_EQ(log().Lines(), std::vector<std::string>{"[info] Intent: android.settings.WIFI_SETTINGS"});
    EXPECT_FALSE(Android::StartActivity(""));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Intent without an action was not started"));
}

// Keeps the notifications in order, so a test can check both how many arrived and which state each
// one carried.
struct FocusProbe : Component {
    std::vector<bool> calls;
    void OnApplicationFocus(bool hasFocus) override { calls.push_back(hasFocus); }
};

TEST_F(DeviceTest, FocusChangesReachComponentsOncePerChange) {
    auto* probe = Make("Probe")->AddComponent<FocusProbe>();
    // The first call is a change because the world starts focused. The second repeats the same
    // state and is not passed on, so three calls give two notifications.
    Device::SetFocus(false);
    Device::SetFocus(false);
    Device::SetFocus(true);
    EXPECT_EQ(probe->calls, (std::vector<bool>{false, true}));
    EXPECT_TRUE(Device::isFocused());
}

TEST_F(DeviceTest, LowMemoryNoticeReachesListeners) {
    int heard = 0;
    auto sub = Device::lowMemory().Subscribe([&] { ++heard; });
    Device::RaiseLowMemory();
    // The count is read straight after raising, with no Step, so listeners must be called before
    // RaiseLowMemory returns.
    EXPECT_EQ(heard, 1);
}

TEST_F(DeviceTest, ScreenResolutionRequests) {
    EXPECT_EQ(Screen::currentResolution(), (Resolution{1280, 720, 60}));
    std::vector<std::string> requests, sizes;
    auto sizeSub = Screen::sizeChanged().Subscribe(
        [&](int w, int h) { sizes.push_back(std::to_string(w) + "x" + std::to_string(h)); });
    // Requests and sizes are recorded apart because they answer different questions: one hook
    // passes on what the program asked for, the other what the size became.
    auto sub = Screen::resolutionRequested().Subscribe([&](int w, int h, bool full) {
        requests.push_back(std::to_string(w) + "x" + std::to_string(h) + (full ? " full" : ""));
    });
    Screen::SetResolution(1920, 1080, true);
    EXPECT_EQ(Screen::width(), 1920);
    EXPECT_EQ(Screen::height(), 1080);
    EXPECT_TRUE(Screen::fullScreen());
    // A refused request leaves the old size in place and reaches neither hook, so both lists still
    // hold only the 1920x1080 entry.
    Screen::SetResolution(0, 720, false);
    EXPECT_EQ(Screen::width(), 1920);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Screen resolution 0x720 refused: sizes must be at least 1 pixel"));
    EXPECT_EQ(requests, std::vector<std::string>{"1920x1080 full"});

    // A minimised window reports 0 x 0; the last real size stays.
    Screen::ReportWindowSize(0, 0);
    Screen::ReportWindowSize(800, 600);
    Screen::ReportRefreshRate(144);
    // Repeats the size already in force, with only the refresh rate changed in between, so no
    // second "800x600" may appear in the list.
    Screen::ReportWindowSize(800, 600);
    EXPECT_EQ(Screen::currentResolution(), (Resolution{800, 600, 144}));
    // Sizes reported by the window are not requests; passing them on as such would ask the window
    // for the size it had just reported.
    EXPECT_EQ(requests.size(), 1u);
    // Every real change of size is announced once, requested or reported.
    EXPECT_EQ(sizes, (std::vector<std::string>{"1920x1080", "800x600"}));
}

TEST_F(DeviceTest, FrameRateSleepAndOrientationSettings) {
    EXPECT_EQ(AppSettings::targetFrameRate(), -1);
    AppSettings::SetTargetFrameRate(60);
    EXPECT_EQ(AppSettings::targetFrameRate(), 60);

    EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::SystemSetting);
    Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
    EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::NeverSleep);

    EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
    Screen::SetOrientation(ScreenOrientation::Portrait);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
    EXPECT_TRUE(log().Contains(LogLevel::Info, "Screen orientation: Portrait"));
    // Only the stored orientation and the log change; width is not swapped with height for
    // portrait.
    EXPECT_EQ(Screen::width(), 1280);  // the desktop window keeps its shape
}

}  // namespace
