#pragma once
// What the game may ask of the device it runs on: hardware facts, memory counters, opening links,
// network reachability, focus and low-memory notices, and a desktop stand-in for the phone's
// runtime permissions and intents. Settings belong to the running engine (fresh per test).
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>

#include "engine/core/Hook.h"

namespace engine {

struct SystemInfo {
    // Installed memory in MB: the override when one is set (the app's --memory-mb), else the
    // machine's own total.
    static int systemMemorySize();
    static void OverrideSystemMemorySize(int megabytes);  // 0 or less clears the override
    static std::string processorType();
    static int processorCount();
    static int processorFrequency();  // MHz, 0 when the machine does not say
    static std::string operatingSystem();
    // Headless: "Null Device" with 0 MB; the window front end reports the real device.
    static std::string graphicsDeviceName();
    static int graphicsMemorySize();
    static void SetGraphicsDevice(std::string name, int memoryMegabytes);

    // "MemTotal: N kB" of a meminfo listing, in MB; 0 when absent.
    static int ParseMemInfoMegabytes(std::istream& meminfo);
};

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// LogOnly: links are only written to the log (headless runs, tests, CI). Desktop: they are also
// handed to the desktop's opener. CITYDRIVE_NO_OPEN_URL set to anything but "0" forces LogOnly.
enum class UrlOpening { LogOnly, Desktop };

struct Device {
    // Opens an http or https link in the player's browser. Anything else (file:, javascript:,
    // custom schemes, blanks or control characters) is refused with a warning. Returns whether the
    // link was accepted.
    static bool OpenURL(std::string_view url);
    static bool IsOpenableUrl(std::string_view url);
    static void SetUrlOpening(UrlOpening mode);
    static UrlOpening urlOpening();
    // Replaces how a checked link reaches the desktop (default: xdg-open, started without a shell).
    using UrlOpener = std::function<bool(const std::string& url)>;
    static void SetUrlOpener(UrlOpener opener);

    static NetworkReachability internetReachability();
    static void SetInternetReachability(NetworkReachability reachability);  // --offline: NotReachable

    // The platform's low-memory warning; tests raise it by hand.
    static Hook<>& lowMemory();
    static void RaiseLowMemory();

    // The front end reports focus changes; they reach every component's focus callback once per change.
    static void SetFocus(bool hasFocus);
    static bool isFocused();

    // Approximations from the process's resident pages: reserved = resident, allocated = resident
    // minus shared pages.
    static int64_t allocatedMemory();
    static int64_t reservedMemory();
    static int64_t unusedReservedMemory();
    // Memory is freed as objects go; there is nothing to collect.
    static void CollectGarbage() {}
};

// What the desktop "user" answers to a permission request.
enum class PermissionPolicy { GrantOnRequest, DenyAll };

// The phone's runtime permissions and intents, answered the way a phone that has not granted
// anything yet would: no permission until it was requested and granted (the policy decides, by
// default the request is granted at once), and intents are logged and succeed.
struct Android {
    static bool HasUserAuthorizedPermission(std::string_view permission);
    static void RequestUserPermission(std::string_view permission);
    static void SetPermissionPolicy(PermissionPolicy policy);
    // Logs "Intent: <action>" and succeeds; an empty action is refused.
    static bool StartActivity(std::string_view intentAction);
};

}  // namespace engine
