#include "app/Options.h"

#include <charconv>
#include <cmath>

namespace app {
namespace {
bool ParseInt64(const std::string& s, int64_t& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
bool ParseUInt64(const std::string& s, uint64_t& out) {
    if (!s.empty() && s[0] == '-') return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
bool ParseDouble(const std::string& s, double& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}
}  // namespace

std::string HelpText() {
    return R"(citydrive: an open-world driving game

Usage:
  citydrive [options]
  citydrive prefs list | get KEY | set KEY int|float|string VALUE | delete KEY | clear [--data-dir DIR]

Options:
  --headless            run without a window or sound device, at a fixed frame step
  --frames N            run N frames, then quit
  --seconds S           run S seconds of frames (at the frame step), then quit
  --frame-step SECONDS  real time per headless frame (default 0.016666...)
  --data-dir DIR        where progress and settings are stored
                        (default $XDG_DATA_HOME/citydrive, else ~/.local/share/citydrive)
  --content-dir DIR     read the built-in content from DIR instead of the installed copy
  --seed N              seed of the game's random generator (default: from the clock, printed at start)
  --debug               keep the game's own log lines visible (always on when headless)
  --input FILE          play key, axis, click, pointer and quit events from FILE (one JSON object per line)
  --record FILE         write this run's input to FILE in the same format
  --help                show this text

Without --frames or --seconds the game runs until it quits (an input file's quit event, or the
application quitting). Exit status: 0 on a clean run, 2 on a bad command line or input file.
)";
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    auto fail = [&](std::string msg) {
        r.ok = false;
        r.error = std::move(msg);
        return r;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--debug") {
            o.debug = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--frames") {
            int64_t n = 0;
            if (!value(v) || !ParseInt64(v, n) || n < 0) return fail("--frames needs a whole number of frames, 0 or more");
            o.frames = n;
        } else if (a == "--seconds") {
            double s = 0;
            if (!value(v) || !ParseDouble(v, s) || s < 0) return fail("--seconds needs a number of seconds, 0 or more");
            o.seconds = s;
        } else if (a == "--frame-step") {
            double s = 0;
            if (!value(v) || !ParseDouble(v, s) || s <= 0 || s > 1) return fail("--frame-step needs seconds per frame, above 0 and at most 1");
            o.frameStep = s;
        } else if (a == "--data-dir") {
            if (!value(v) || v.empty()) return fail("--data-dir needs a folder");
            o.dataDir = v;
        } else if (a == "--content-dir") {
            if (!value(v) || v.empty()) return fail("--content-dir needs a folder");
            o.contentDir = v;
        } else if (a == "--seed") {
            uint64_t s = 0;
            if (!value(v) || !ParseUInt64(v, s)) return fail("--seed needs a whole number, 0 or more");
            o.seed = s;
        } else if (a == "--input") {
            if (!value(v) || v.empty()) return fail("--input needs a file");
            o.inputFile = v;
        } else if (a == "--record") {
            if (!value(v) || v.empty()) return fail("--record needs a file");
            o.recordFile = v;
        } else {
            return fail("unknown option: " + a);
        }
    }
    if (o.frames && o.seconds) return fail("--frames and --seconds cannot be used together");
    return r;
}

}  // namespace app
