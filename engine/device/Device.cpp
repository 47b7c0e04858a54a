/*
 * Answers the game's questions about its machine from Linux sources (/proc, /sys, uname, sysconf)
 * and keeps settable device facts in the record that State() returns. Hardware facts that cannot
 * change are read once and cached in function statics, while memory counters are read again on
 * each call. A link passes IsOpenableUrl, is logged, and only in Desktop mode goes on to the
 * installed opener or xdg-open. Permission requests are settled at once from the stored policy,
 * with no dialog or callback.
 */
#include "engine/device/Device.h"

#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"
#include "engine/device/DeviceState.h"

extern char** environ;

namespace engine {
namespace device_detail {

// The record is looked up on each call, so the same call can reach a different record once an
// engine starts or ends. Values or hook listeners set while no engine runs stay in the fallback
// and are not copied into an engine's record. Don't keep the returned reference across an engine
// change.
DeviceState& State() {
    if (Engine* e = Engine::CurrentOrNull()) return e->GetOrAddSystem<DeviceState>();
    static DeviceState fallback;
    return fallback;
}

}  // namespace device_detail

using device_detail::State;

namespace {

std::string Trim(std::string s) {
    const char* blanks = " \t\r\n";
    s.erase(0, s.find_first_not_of(blanks));
    // For an all-blank string the first erase already emptied it; here find_last_not_of gives
    // npos, npos + 1 wraps to 0, and erase(0) on an empty string is harmless.
    s.erase(s.find_last_not_of(blanks) + 1);
    return s;
}

// First "key : value" line of a /proc style listing.
std::string ProcField(const char* path, std::string_view key) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        // The whole trimmed key must match, so asking for "model" does not pick up "model name".
        // The split is at the first colon, which leaves later colons in the value.
        if (Trim(line.substr(0, colon)) == key) return Trim(line.substr(colon + 1));
    }
    return {};
}

std::string ReadFirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return Trim(line);
}

int MachineMemoryMb() {
    // Computed on the first call and kept for the life of the process. The override is applied by
    // the caller, so it never gets frozen into this value.
    static const int mb = [] {
        std::ifstream in("/proc/meminfo");
        int fromProc = in ? SystemInfo::ParseMemInfoMegabytes(in) : 0;
        if (fromProc > 0) return fromProc;
        long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
        // Widening to 64 bits before multiplying keeps the byte count from overflowing where long
        // is 32 bits. With 4194304 pages of 4096 bytes the result is 16384 MB.
        return pages > 0 && pageSize > 0 ? static_cast<int>(static_cast<int64_t>(pages) * pageSize / (1024 * 1024)) : 0;
    }();
    return mb;
}

// A URL goes into the log as one line whatever it contains.
std::string Printable(std::string_view text) {
    std::string out(text);
    // Each control byte becomes '?', so "a\nb" is logged as "a?b". The cast to unsigned keeps
    // UTF-8 bytes of 0x80 and up from looking like negative values below 0x20.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

bool UrlOpeningForcedOff() {
    const char* v = std::getenv("CITYDRIVE_NO_OPEN_URL");
    // Unset, empty and "0" all leave the stored mode in charge. The variable is read on every
    // call, not cached.
    return v && *v && std::string_view(v) != "0";
}

// The link is one argv entry of xdg-open; no shell ever sees it.
bool SpawnDesktopOpener(const std::string& url) {
    std::string program = "xdg-open";
    // argv needs writable char pointers, so both strings are local copies. They only have to live
    // until the spawn returns, because the child has its own copy by then.
    std::string arg = url;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself and need not set errno, which is why rc goes to
    // strerror. Passing environ lets the opener inherit this process's environment.
    int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::Warning(std::string("Open URL failed: could not start xdg-open (") + std::strerror(rc) + ")");
        return false;
    }
    // Reap the opener when it exits so it never lingers as a zombie; it touches nothing else.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait with EINTR before the child has exited, so that case is
        // retried; any other error ends the thread.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // True means the opener was started. Its exit status is collected on the thread and dropped,
    // so a later failure inside it is not reported.
    return true;
}

struct StatmPages {
    int64_t resident = 0;
    int64_t shared = 0;
};
StatmPages ReadStatm() {
    StatmPages p;
    std::ifstream in("/proc/self/statm");
    int64_t size = 0;
    // The first three numbers of statm are total, resident and shared size, counted in pages. A
    // short read returns a fresh all-zero record instead of a half-filled one.
    if (!(in >> size >> p.resident >> p.shared)) return {};
    return p;
}
int64_t PageBytes() {
    long ps = sysconf(_SC_PAGESIZE);
    return ps > 0 ? ps : 4096;
}

}  // namespace

// ---------------- SystemInfo ----------------
int SystemInfo::ParseMemInfoMegabytes(std::istream& meminfo) {
    std::string line;
    while (std::getline(meminfo, line)) {
        if (line.rfind("MemTotal:", 0) != 0) continue;
        // Skips the 9 characters of "MemTotal:". The first such line decides the result:
        // "MemTotal: 16384000 kB" gives 16000, a missing unit is taken as kB, and a bad number or
        // another unit gives 0.
        std::istringstream fields(line.substr(9));
        int64_t kb = 0;
        std::string unit;
        if (!(fields >> kb) || kb <= 0) return 0;
        fields >> unit;
        if (!unit.empty() && unit != "kB") return 0;
        return static_cast<int>(kb / 1024);
    }
    return 0;
}

int SystemInfo::systemMemorySize() {
    int overrideMb = State().memoryOverrideMb;
    return overrideMb > 0 ? overrideMb : MachineMemoryMb();
}
void SystemInfo::OverrideSystemMemorySize(int mb) {
    State().memoryOverrideMb = mb > 0 ? mb : 0;
}

std::string SystemInfo::processorType() {
    static const std::string type = [] {
        std::string name = ProcField("/proc/cpuinfo", "model name");
        // x86 kernels list "model name"; some ARM kernels only offer "Hardware".
        if (name.empty()) name = ProcField("/proc/cpuinfo", "Hardware");
        return name.empty() ? std::string("Unknown processor") : name;
    }();
    return type;
}

int SystemInfo::processorCount() {
    unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown; reporting at least 1 lets
    // callers divide by it or size a pool with it.
    return n > 0 ? static_cast<int>(n) : 1;
}

int SystemInfo::processorFrequency() {
    static const int mhz = [] {
        std::string khz = ReadFirstLine("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
        if (!khz.empty()) {
            char* end = nullptr;
            long v = std::strtol(khz.c_str(), &end, 10);
            // cpufreq reports kHz as a bare integer, so "4200000" becomes 4200 MHz. Anything left
            // after the digits rejects the value and falls through to /proc/cpuinfo.
            if (end && *end == '\0' && v > 0) return static_cast<int>(v / 1000);
        }
        std::string cpuMhz = ProcField("/proc/cpuinfo", "cpu MHz");
        if (!cpuMhz.empty()) {
            char* end = nullptr;
            double v = std::strtod(cpuMhz.c_str(), &end);
            // This field is already in MHz and has decimals: "2893.202" rounds to 2893. An end
            // pointer still at the start means no number was parsed.
            if (end != cpuMhz.c_str() && v > 0) return static_cast<int>(std::lround(v));
        }
        return 0;
    }();
    return mhz;
}

std::string SystemInfo::operatingSystem() {
    static const std::string os = [] {
        std::string text = "Linux";
        utsname u{};
        if (uname(&u) == 0) text = std::string(u.sysname) + " " + u.release;
        std::string pretty;
        std::ifstream rel("/etc/os-release");
        std::string line;
        while (std::getline(rel, line))
            if (line.rfind("PRETTY_NAME=", 0) == 0) {
                // Drops the 12 characters of "PRETTY_NAME=" and then one pair of surrounding
                // quotes. The size check keeps a lone quote from counting as both ends. The result
                // reads like "Linux 6.1.0 (Some Distro 12)", or just the kernel part when no name
                // is found.
                pretty = line.substr(12);
                if (pretty.size() >= 2 && pretty.front() == '"' && pretty.back() == '"')
                    pretty = pretty.substr(1, pretty.size() - 2);
            }
        return pretty.empty() ? text : text + " (" + pretty + ")";
    }();
    return os;
}

std::string SystemInfo::graphicsDeviceName() {
    return State().graphicsDeviceName;
}
int SystemInfo::graphicsMemorySize() {
    return State().graphicsMemoryMb;
}
void SystemInfo::SetGraphicsDevice(std::string name, int memoryMb) {
    auto& s = State();
    s.graphicsDeviceName = std::move(name);
    s.graphicsMemoryMb = memoryMb > 0 ? memoryMb : 0;
}

// ---------------- Device ----------------
bool Device::IsOpenableUrl(std::string_view url) {
    auto sep = url.find("://");
    if (sep == std::string_view::npos) return false;
    std::string scheme(url.substr(0, sep));
    // Schemes are case-insensitive, so "HTTPS" must pass as well. tolower needs an unsigned char
    // value, since a negative char is undefined behaviour.
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https") return false;
    std::string_view rest = url.substr(sep + 3);
    if (rest.empty() || rest.front() == '/') return false;  // no host
    // Scans the whole link, not just the part after the scheme. Space and lower bytes and 0x7f are
    // refused, while bytes of 0x80 and up pass because of the unsigned cast.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    return true;
}

bool Device::OpenURL(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        Log::Warning("Open URL refused (only http and https links are opened): " + Printable(url));
        return false;
    }
    std::string link(url);
    // The link can be logged as it is, because the check above has already ruled out control
    // characters.
    Log::Info("Open URL: " + link);
    auto& s = State();
    // In LogOnly mode an accepted link counts as success although nothing is opened. In Desktop
    // mode the result is the opener's own.
    if (s.urlOpening != UrlOpening::Desktop || UrlOpeningForcedOff()) return true;
    return s.urlOpener ? s.urlOpener(link) : SpawnDesktopOpener(link);
}

void Device::SetUrlOpening(UrlOpening mode) {
    State().urlOpening = mode;
}
UrlOpening Device::urlOpening() {
    // The environment variable wins over the stored mode without changing it, so this may differ
    // from what SetUrlOpening was given.
    return UrlOpeningForcedOff() ? UrlOpening::LogOnly : State().urlOpening;
}
void Device::SetUrlOpener(UrlOpener opener) {
    // An empty function brings back the xdg-open default, since OpenURL tests the opener before
    // calling it.
    State().urlOpener = std::move(opener);
}

NetworkReachability Device::internetReachability() {
    return State().reachability;
}
void Device::SetInternetReachability(NetworkReachability r) {
    State().reachability = r;
}

Hook<>& Device::lowMemory() {
    return State().lowMemory;
}
void Device::RaiseLowMemory() {
    Log::Info("Low memory warning");
    State().lowMemory.Invoke();
}

void Device::SetFocus(bool hasFocus) {
    auto& s = State();
    if (s.focused == hasFocus) return;
    // Stored before the engine is told, so a focus callback that asks isFocused() gets the new
    // value. Repeated reports of the same state stop at the check above.
    s.focused = hasFocus;
    if (Engine* e = Engine::CurrentOrNull()) e->SetFocus(hasFocus);
}
bool Device::isFocused() {
    return State().focused;
}

int64_t Device::reservedMemory() {
    return ReadStatm().resident * PageBytes();
}
int64_t Device::allocatedMemory() {
    StatmPages p = ReadStatm();
    // With 1000 resident and 300 shared pages of 4096 bytes this gives 700 * 4096 = 2867200. The
    // clamp keeps the result from going negative if shared exceeds resident.
    return std::max<int64_t>(0, p.resident - p.shared) * PageBytes();
}
int64_t Device::unusedReservedMemory() {
    StatmPages p = ReadStatm();
    // Counts the shared pages, the part allocatedMemory leaves out. Each counter reads statm
    // separately, so the figures may come from slightly different moments.
    return std::max<int64_t>(0, p.shared) * PageBytes();
}

// ---------------- Android stand-in ----------------
bool Android::HasUserAuthorizedPermission(std::string_view permission) {
    auto& granted = State().grantedPermissions;
    return granted.find(permission) != granted.end();
}

void Android::RequestUserPermission(std::string_view permission) {
    auto& s = State();
    // An empty name is denied under either policy, so it never enters the granted set. Asking
    // again for a granted permission leaves the set unchanged.
    bool grant = s.permissionPolicy == PermissionPolicy::GrantOnRequest && !permission.empty();
    if (grant) s.grantedPermissions.emplace(permission);
    Log::Info("Permission requested: " + Printable(permission) + (grant ? " (granted)" : " (denied)"));
}

void Android::SetPermissionPolicy(PermissionPolicy policy) {
    auto& s = State();
    s.permissionPolicy = policy;
    // Denying also withdraws earlier grants. Switching back to GrantOnRequest does not restore
    // them; each permission has to be requested again.
    if (policy == PermissionPolicy::DenyAll) s.grantedPermissions.clear();
}

bool Android::StartActivity(std::string_view action) {
    if (action.empty()) {
        Log::Warning("Intent without an action was not started");
        return false;
    }
    Log::Info("Intent: " + Printable(action));
    return true;
}

}  // namespace engine
