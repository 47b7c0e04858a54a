#include <gtest/gtest.h>

#include "app/Options.h"

using app::ParseOptions;

TEST(OptionsTest, ReadsEveryOption) {
    auto r = ParseOptions({"--headless", "--frames", "60", "--frame-step", "0.02", "--data-dir", "/tmp/x", "--seed", "7",
                           "--debug", "--input", "in.jsonl", "--record", "out.jsonl", "--content-dir", "c"});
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
        EXPECT_FALSE(r.ok) << c.args[0];
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(OptionsTest, ReadsTheWindowOptions) {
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
    EXPECT_TRUE(ParseOptions({"--screenshot", "s.png", "--seconds", "2"}).ok);
}

TEST(OptionsTest, HelpDocumentsEveryOption) {
    std::string help = app::HelpText();
    for (const char* opt : {"--headless", "--frames", "--seconds", "--frame-step", "--data-dir", "--content-dir", "--seed",
                            "--debug", "--input", "--record", "--help", "prefs list", "--screenshot", "--width",
                            "--height", "--fullscreen"})
        EXPECT_NE(help.find(opt), std::string::npos) << opt;
}
