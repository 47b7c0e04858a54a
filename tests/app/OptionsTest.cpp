/*
 * Pins down what ParseOptions accepts, the values it stores and the exact error text for what it
 * refuses. Each test passes an argument list without a program name, then reads the result's ok
 * flag and either its options or its error. The rejection tables compare whole messages, so
 * rewording one in the parser means changing the rows here too. The tests share no state and can
 * run in any order.
 */
#include <gtest/gtest.h>

#include "app/Options.h"
#include "engine/core/Clock.h"

using app::ParseOptions;

TEST(OptionsTest, ReadsEveryOption) {
    auto r = ParseOptions({"--headless", "--frames", "60", "--frame-step", "0.02", "--data-dir", "/tmp/x", "--seed", "7",
                           "--debug", "--input", "in.jsonl", "--record", "out.jsonl", "--content-dir", "c"});
    // ASSERT rather than EXPECT, because frames and seed are dereferenced below and may hold
    // nothing after a failed parse.
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(*r.options.frames, 60);
    EXPECT_DOUBLE_EQ(r.options.frameStep, 0.02);
    EXPECT_EQ(r.options.dataDir, "/tmp/x");
    EXPECT_EQ(*r.options.seed, 7u);
    EXPECT_TRUE(r.options.debug);
    EXPECT_EQ(r.options.inputFile, "in.jsonl");
    EXPECT_EQ(r.options.recordFile, "out.jsonl");
    EXPECT_EQ(r.options.contentDir, "c");
}

TEST(OptionsTest, RejectsBadCommandLines) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // The rows cover a missing value, a value out of range, trailing text after a number, an
    // unknown name and options that clash or need one another. NaN has its own row because every
    // ordered comparison with it is false, so a plain "below 0" test would let it through. 63 sits
    // just under the lower limit of 64.
    std::vector<Case> cases = {
        {{"--frames"}, "--frames needs a whole number of frames, 0 or more"},
        {{"--frames", "-1"}, "--frames needs a whole number of frames, 0 or more"},
        {{"--frames", "1x"}, "--frames needs a whole number of frames, 0 or more"},
        {{"--seconds", "nan"}, "--seconds needs a number of seconds, 0 or more"},
        {{"--frame-step", "0"}, "--frame-step needs seconds per frame, above 0 and at most 1"},
        {{"--seed", "-3"}, "--seed needs a whole number, 0 or more"},
        {{"--frames", "5", "--seconds", "1"}, "--frames and --seconds cannot be used together"},
        {{"--fly"}, "unknown option: --fly"},
        {{"--data-dir"}, "--data-dir needs a folder"},
        {{"--screenshot"}, "--screenshot needs a file"},
        {{"--screenshot", "s.png"}, "--screenshot needs --frames N or --seconds S (the frame to picture)"},
        {{"--headless", "--frames", "5", "--screenshot", "s.png"}, "--screenshot needs the window; leave out --headless"},
        {{"--width", "63"}, "--width needs a whole number of pixels from 64 to 16384"},
        {{"--height", "720p"}, "--height needs a whole number of pixels from 64 to 16384"},
    };
    for (auto& c : cases) {
        auto r = ParseOptions(c.args);
        // A failing check reads args[0], so every row needs at least one argument.
        EXPECT_FALSE(r.ok) << c.args[0];
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(OptionsTest, ReadsTheWindowOptions) {
    // An empty command line is valid input, which makes this the place where the window defaults
    // are held fixed.
    auto plain = ParseOptions({});
    ASSERT_TRUE(plain.ok);
    EXPECT_EQ(plain.options.windowWidth, 1280);
    EXPECT_EQ(plain.options.windowHeight, 720);
    EXPECT_FALSE(plain.options.fullScreen);
    EXPECT_TRUE(plain.options.screenshotFile.empty());

    auto r = ParseOptions({"--screenshot", "shot.png", "--frames", "600", "--width", "1920", "--height", "1080",
                           "--fullscreen"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.screenshotFile, "shot.png");
    EXPECT_EQ(r.options.windowWidth, 1920);
    EXPECT_EQ(r.options.windowHeight, 1080);
    EXPECT_TRUE(r.options.fullScreen);
    // A run length in seconds satisfies --screenshot as well as the frame count used above.
    EXPECT_TRUE(ParseOptions({"--screenshot", "s.png", "--seconds", "2"}).ok);
}

TEST(OptionsTest, HelpDocumentsEveryOption) {
    // This is a plain substring search over a list kept by hand: it shows that a name appears in
    // the help, not that its description is right, and a new option is checked once it is added
    // here.
    std::string help = app::HelpText();
    for (const char* opt : {"--headless", "--frames", "--seconds", "--frame-step", "--data-dir", "--content-dir", "--seed",
                            "--debug", "--input", "--record", "--help", "prefs list", "--screenshot", "--width",
                            "--height", "--fullscreen"})
        EXPECT_NE(help.find(opt), std::string::npos) << opt;
}

// Values that would make a run that cannot be counted, a date that does not exist or a level that
// is not there are command-line errors (status 2 in main), never something else played instead.
TEST(OptionsTest, RejectsRunsDatesAndLevelsThatDoNotExist) {
    // The clock rows test the calendar as well as the shape. 2023 and 1900 have no 29 February
    // (1900 divides by 100 but not by 400), while 2024 and 2000 in the accepted list do. The
    // signed fields "-1", "-5" and "+024" have the right width and are still refused, so reading
    // them with a parser that takes signs would fail here. Hour 24, second 60 and year 0000 are
    // out of range too.
    const std::string clockError = "--clock needs a time as YYYY-MM-DDTHH:MM:SS";
    // The message spells out the level count of each mode, so changing a mode's levels means
    // changing this text and the edge rows: 0:5 and 1:4 are one past the end, 0:4 and 2:3 are the
    // last valid ones.
    const std::string startError = "--start needs MODE:LEVEL with a mode from 0 to 2 and a level the mode has (0 to 4 in mode 0, 0 to 3 in mode 1, 0 to 3 in mode 2)";
    // The frame count is the seconds divided by the step: 1e17 at 0.001 gives 1e20, past the
    // 9.2e18 or so that a signed 64-bit integer holds. The tiny step is tried before and after
    // --seconds, since the result must not depend on the order of the options.
    const std::string countError = "--seconds and --frame-step give more frames than a run can count";
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--seconds", "1e300"}, countError},
        {{"--seconds", "1e17", "--frame-step", "0.001"}, countError},
        {{"--frame-step", "1e-300", "--seconds", "1"}, countError},
        {{"--seconds", "1", "--frame-step", "1e-300"}, countError},
        {{"--clock", "2023-02-30T10:00:00"}, clockError},
        {{"--clock", "2023-02-29T10:00:00"}, clockError},
        {{"--clock", "2023-04-31T10:00:00"}, clockError},
        {{"--clock", "1900-02-29T00:00:00"}, clockError},
        {{"--clock", "2024-01-01T-1:00:00"}, clockError},
        {{"--clock", "2024-01-01T10:-5:00"}, clockError},
        {{"--clock", "2024-01-01T24:00:00"}, clockError},
        {{"--clock", "2024-01-01T10:00:60"}, clockError},
        {{"--clock", "2024-01-01T10:00:00junk"}, clockError},
        {{"--clock", "2024-01-01T10:00:00Z"}, clockError},
        {{"--clock", "2024-1-01T10:00:00"}, clockError},
        {{"--clock", "+024-01-01T10:00:00"}, clockError},
        {{"--clock", "0000-01-01T10:00:00"}, clockError},
        {{"--start", "9:9"}, startError},
        {{"--start", "3:0"}, startError},
        {{"--start", "0:5"}, startError},
        {{"--start", "1:4"}, startError},
        {{"--start", "-1:0"}, startError},
        {{"--start", "0:"}, startError},
        {{"--start", "0:1:2"}, startError},
    };
    for (const auto& c : cases) {
        auto r = ParseOptions(c.args);
        // Many rows share their first argument, so the whole list is printed to tell them apart.
        EXPECT_FALSE(r.ok) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.error, c.error) << ::testing::PrintToString(c.args);
    }
    // The near side of the same limits. A space may stand in for the T of the clock, and 86400
    // seconds at 0.0001 make 864 million frames, which is long but still countable.
    const struct {
        std::vector<std::string> args;
    } accepted[] = {
        {{"--clock", "2024-02-29T23:59:59"}},
        {{"--clock", "2000-02-29 00:00:00"}},
        {{"--clock", "2023-12-31T00:00:00"}},
        {{"--start", "2:3"}},
        {{"--start", "0:4"}},
        {{"--start", "0:0"}},
        {{"--seconds", "86400", "--frame-step", "0.0001"}},
    };
    for (const auto& c : accepted) {
        auto r = ParseOptions(c.args);
        EXPECT_TRUE(r.ok) << ::testing::PrintToString(c.args) << ": " << r.error;
    }
    auto leap = ParseOptions({"--clock", "2024-02-29T12:30:15"});
    ASSERT_TRUE(leap.ok);
    auto next = ParseOptions({"--clock", "2024-03-01T12:30:15"});
    ASSERT_TRUE(next.ok);
    // 29 February to 1 March at the same time of day is one day. Comparing the difference checks
    // the leap day without fixing what tick zero stands for.
    EXPECT_EQ(*next.options.clockTicks - *leap.options.clockTicks, 86400 * engine::kTicksPerSecond);
    auto start = ParseOptions({"--start", "2:1"});
    ASSERT_TRUE(start.ok);
    // Mode comes first, then level; two different numbers make a swap show.
    EXPECT_EQ(*start.options.start, std::make_pair(2, 1));
}
