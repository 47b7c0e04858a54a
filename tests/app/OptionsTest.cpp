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
    };
    for (auto& c : cases) {
        auto r = ParseOptions(c.args);
        EXPECT_FALSE(r.ok) << c.args[0];
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(OptionsTest, HelpDocumentsEveryOption) {
    std::string help = app::HelpText();
    for (const char* opt : {"--headless", "--frames", "--seconds", "--frame-step", "--data-dir", "--content-dir", "--seed",
                            "--debug", "--input", "--record", "--help", "prefs list"})
        EXPECT_NE(help.find(opt), std::string::npos) << opt;
}
