#pragma once
// Command-line options of the citydrive executable.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
    bool headless = false;
    std::optional<int64_t> frames;    // run this many frames, then quit
    std::optional<double> seconds;    // or this much game-loop real time
    double frameStep = 1.0 / 60.0;    // headless real-time step per frame
    std::filesystem::path dataDir;    // empty: the default data folder
    std::filesystem::path contentDir; // empty: the built-in content folder
    std::optional<uint64_t> seed;
    bool debug = false;
    std::filesystem::path inputFile;
    std::filesystem::path recordFile;
    bool help = false;
    bool offline = false;                 // the network is reported unreachable
    int memoryMb = 0;                     // > 0: report this much system memory
    std::optional<int64_t> clockTicks;    // start of the game's clock (UTC ticks); it then runs with the frames
    std::string ads = "reward";           // rewarded ads: reward | close | unavailable
    std::optional<std::pair<int, int>> start;  // --start MODE:LEVEL
    bool stateHash = false;
    bool profile = false;  // print where the frames' time went at exit
    // The window (ignored with --headless).
    std::filesystem::path screenshotFile;  // --screenshot FILE: PNG of the last frame
    int windowWidth = 1280;
    int windowHeight = 720;
    bool fullScreen = false;
};

struct ParseResult {
    Options options;
    bool ok = true;
    std::string error;  // what was wrong, for the message and a non-zero exit
};

ParseResult ParseOptions(const std::vector<std::string>& args);
// The frames the run is limited to (--frames, or --seconds at the frame step); nullopt: no limit.
std::optional<int64_t> FrameLimit(const Options& options);
std::string HelpText();

}  // namespace app
