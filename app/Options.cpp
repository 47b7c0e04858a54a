/*
 * Turns the command line into an Options value, or into one message about the first problem found.
 * ParseOptions walks the arguments once, and small strict helpers convert numbers and dates, so
 * half-readable text is refused instead of cut short. Checks that weigh one option against another
 * wait until the walk is over, which makes them independent of argument order. FrameLimit later
 * converts the chosen limit to a frame count and relies on the ranges enforced during parsing.
 */
#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "content/gameplay/GameplayContent.h"
#include "engine/core/Clock.h"

namespace app {
namespace {
// " (0 to 3 in mode 0, 0 to 2 in mode 1, ...)": the modes do not all have the same levels.
std::string StartLevelRanges() {
    // The table holds the number of levels, while the text shows the highest level a player may
    // type: a count of 4 prints as "0 to 3".
    std::string text = " (";
    for (int m = 0; m < content::kGameplayModeCount; ++m)
        text += (m ? ", " : "") + std::string("0 to ") + std::to_string(content::kLevelsInMode[m] - 1) + " in mode " +
                std::to_string(m);
    return text + ")";
}

// The end pointer must reach the end of the text, so "12x" fails although 12 was read. Empty text,
// a leading space or plus sign, and a number too large for 64 bits fail through the error code.
bool ParseInt64(const std::string& s, int64_t& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
bool ParseUInt64(const std::string& s, uint64_t& out) {
    // A minus sign is refused before conversion; empty text goes on to from_chars, which reports
    // it as an error.
    if (!s.empty() && s[0] == '-') return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
bool ParseDouble(const std::string& s, double& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars also reads "inf" and "nan". They must stop here, because a NaN would slip through
    // a caller's test such as s < 0, which is false for it.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}
// Exactly two digits (or four) at a fixed place: no sign, no spaces, no shorter fields.
bool Digits(const std::string& s, size_t at, size_t count, int& out) {
    out = 0;
    for (size_t i = at; i < at + count; ++i) {
        // The length is tested before the character is read, so a field that runs past the end of
        // the text is simply a failure.
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap years only when 400 divides them: 2000 and 2024 have a 29 February,
    // 1900 does not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month must already be known to be 1 to 12, since month - 1 indexes the table.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// YYYY-MM-DDTHH:MM:SS (or a space for the T), a date that exists, nothing after it.
std::optional<int64_t> ParseClock(const std::string& v) {
    int y, mo, d, h, mi, sec;
    // The length comes first, so the fixed positions after it exist. The fields get their values
    // from left to right, and a failure returns before an unfilled one could be read.
    if (v.size() != 19 || !Digits(v, 0, 4, y) || v[4] != '-' || !Digits(v, 5, 2, mo) || v[7] != '-' ||
        !Digits(v, 8, 2, d) || (v[10] != 'T' && v[10] != ' ') || !Digits(v, 11, 2, h) || v[13] != ':' ||
        !Digits(v, 14, 2, mi) || v[16] != ':' || !Digits(v, 17, 2, sec))
        return std::nullopt;
    // The month is checked before DaysInMonth uses it as an index, so keep this order. 2023-02-29
    // fails here, as do hour 24 and second 60.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || sec > 59)
        return std::nullopt;
    return engine::TicksFromDate(y, mo, d, h, mi, sec);
}

// Frame counts are int64 and the frame loop adds to them: well below the limit is enough for any
// run (a billion years at 60 frames a second).
constexpr double kMaxFrames = 1e18;
}  // namespace

// An explicit frame count wins, though ParseOptions refuses to accept both limits. No value means
// the run has no limit, which differs from a limit of 0 frames.
std::optional<int64_t> FrameLimit(const Options& o) {
    if (o.frames) return *o.frames;
    // A part of a frame counts as a whole one: 0.05 seconds at a step of 0.02 is 2.5, so 3 frames.
    // The small subtraction keeps a quotient that rounding pushed just above a whole number from
    // costing an extra frame.
    if (o.seconds) return static_cast<int64_t>(std::ceil(*o.seconds / o.frameStep - 1e-9));
    return std::nullopt;
}

// The defaults quoted in this text, such as the window size and the frame step, are set separately
// in Options. Change both together, and add a line here for each new option.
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
  --input FILE          play key, axis, click, press, release, pointer and quit events from FILE (one JSON object per line)
  --record FILE         write this run's input to FILE in the same format
  --start MODE:LEVEL    choose mode and level and go straight to the gameplay scene
  --ads reward|close|unavailable
                        how rewarded ads end: watched and rewarded (default), closed early, not available
  --offline             report no network: no ad panels, analytics dropped
  --memory-mb N         report N MB of system memory (the first-run graphics preset follows it)
  --clock TIME          start the game's clock at TIME (YYYY-MM-DDTHH:MM:SS, UTC); it then advances with the frames
  --state-hash          print a hash of the final game state (for replay checks)
  --profile             at exit, print the median and p99 time of each frame part and the
                        heap allocations per frame
  --screenshot FILE     in the window: run the frames of --frames or --seconds as fast as they
                        can be drawn, then write the last one to FILE as a PNG picture
  --width N, --height N size of the window in pixels (default 1280 x 720)
  --fullscreen          start in full screen (F11 switches in play)
  --help                show this text

Without --frames or --seconds the game runs until it quits (an input file's quit event, or the
application quitting). Exit status: 0 on a clean run, 1 when the game could not run or a change to
the player's data could not be saved, 2 on a bad command line or input file.
)";
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    // Returns the result itself, so "return fail(...)" leaves ParseOptions at once. Options read
    // before the failure stay filled in, so callers must look at ok first.
    auto fail = [&](std::string msg) {
        r.ok = false;
        r.error = std::move(msg);
        return r;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves the loop index on, so the value is not read again as an option: for "--frames 60"
        // the next pass starts after 60. With no argument left it returns false and leaves out
        // unchanged.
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
            // Only a flag is set and the walk goes on, so a bad option after --help is still an
            // error.
            o.help = true;
        } else if (a == "--frames") {
            int64_t n = 0;
            // "-5" is a valid integer for the parser, so the sign needs its own test. Zero is
            // allowed and gives a run without frames.
            if (!value(v) || !ParseInt64(v, n) || n < 0) return fail("--frames needs a whole number of frames, 0 or more");
            o.frames = n;
        } else if (a == "--seconds") {
            double s = 0;
            if (!value(v) || !ParseDouble(v, s) || s < 0) return fail("--seconds needs a number of seconds, 0 or more");
            o.seconds = s;
        } else if (a == "--frame-step") {
            double s = 0;
            // Zero must be refused because the step is later a divisor, both in FrameLimit and in
            // the check after this loop.
            if (!value(v) || !ParseDouble(v, s) || s <= 0 || s > 1) return fail("--frame-step needs seconds per frame, above 0 and at most 1");
            o.frameStep = s;
        } else if (a == "--data-dir") {
            // An empty path in Options stands for the default folder, so an explicit empty value
            // is refused instead of quietly choosing that default.
            if (!value(v) || v.empty()) return fail("--data-dir needs a folder");
            o.dataDir = v;
        } else if (a == "--content-dir") {
            if (!value(v) || v.empty()) return fail("--content-dir needs a folder");
            o.contentDir = v;
        } else if (a == "--seed") {
            uint64_t s = 0;
            if (!value(v) || !ParseUInt64(v, s)) return fail("--seed needs a whole number, 0 or more");
            // Held as an optional, so seed 0 is a real choice and not the same as giving no seed.
            o.seed = s;
        } else if (a == "--input") {
            if (!value(v) || v.empty()) return fail("--input needs a file");
            o.inputFile = v;
        } else if (a == "--record") {
            if (!value(v) || v.empty()) return fail("--record needs a file");
            o.recordFile = v;
        } else if (a == "--offline") {
            o.offline = true;
        } else if (a == "--state-hash") {
            o.stateHash = true;
        } else if (a == "--profile") {
            o.profile = true;
        } else if (a == "--screenshot") {
            if (!value(v) || v.empty()) return fail("--screenshot needs a file");
            o.screenshotFile = v;
        } else if (a == "--width" || a == "--height") {
            int64_t n = 0;
            // The upper bound also makes the narrowing to int below exact.
            if (!value(v) || !ParseInt64(v, n) || n < 64 || n > 16384)
                return fail(a + " needs a whole number of pixels from 64 to 16384");
            (a == "--width" ? o.windowWidth : o.windowHeight) = static_cast<int>(n);
        } else if (a == "--fullscreen") {
            o.fullScreen = true;
        } else if (a == "--memory-mb") {
            int64_t n = 0;
            // The shift binds tighter than the comparison, so the ceiling is 16777216, which fits
            // an int. Zero is refused because in Options it means that the real memory size is
            // reported.
            if (!value(v) || !ParseInt64(v, n) || n < 1 || n > 1 << 24) return fail("--memory-mb needs a whole number of megabytes, 1 or more");
            o.memoryMb = static_cast<int>(n);
        } else if (a == "--ads") {
            if (!value(v) || (v != "reward" && v != "close" && v != "unavailable"))
                return fail("--ads needs reward, close or unavailable");
            o.ads = v;
        } else if (a == "--start") {
            // "1:2" splits into "1" and "2"; "1:2:3" fails because "2:3" is not a number. A
            // missing value leaves colon at npos and gets the same message as a missing colon. The
            // mode's range must be tested before kLevelsInMode is indexed with it.
            int64_t m = 0, l = 0;
            size_t colon = std::string::npos;
            if (value(v)) colon = v.find(':');
            // Only what the game has: a mode or level that is not there would silently play another.
            if (colon == std::string::npos || !ParseInt64(v.substr(0, colon), m) ||
                !ParseInt64(v.substr(colon + 1), l) || m < 0 || l < 0 || m >= content::kGameplayModeCount ||
                l >= content::kLevelsInMode[m])
                return fail("--start needs MODE:LEVEL with a mode from 0 to " +
                            std::to_string(content::kGameplayModeCount - 1) + " and a level the mode has" +
                            StartLevelRanges());
            // Mode first, level second: StartGame copies the pair into the setup asset in that
            // order.
            o.start = std::make_pair(static_cast<int>(m), static_cast<int>(l));
        } else if (a == "--clock") {
            // Stays empty both when the value is missing and when it is malformed, so one message
            // serves both.
            std::optional<int64_t> ticks;
            if (value(v)) ticks = ParseClock(v);
            if (!ticks) return fail("--clock needs a time as YYYY-MM-DDTHH:MM:SS");
            o.clockTicks = *ticks;
        } else {
            // Bare words without dashes end up here too, as no positional arguments are accepted.
            return fail("unknown option: " + a);
        }
    }
    if (o.frames && o.seconds) return fail("--frames and --seconds cannot be used together");
    // The quotient can overflow to infinity, for example 1e308 seconds at a step of 1e-9. This
    // test refuses that along with large finite counts, so the conversion to int64 in FrameLimit
    // stays in range.
    if (o.seconds && !(*o.seconds / o.frameStep <= kMaxFrames))
        return fail("--seconds and --frame-step give more frames than a run can count");
    if (!o.screenshotFile.empty() && o.headless) return fail("--screenshot needs the window; leave out --headless");
    // Tests whether a limit was given, not its size, so --frames 0 passes here.
    if (!o.screenshotFile.empty() && !o.frames && !o.seconds)
        return fail("--screenshot needs --frames N or --seconds S (the frame to picture)");
    return r;
}

}  // namespace app
