// Every recorded input file replays to the same final state: run twice from an empty data folder
// with the same seed and clock, the two state hashes agree. A file named like
// "<what>_mode<M>_level<L>.jsonl" starts straight in that level (--start M:L); any other file boots
// through the loading screens as a player would.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/e2e/RunGame.h"

using e2e::RunCitydrive;

namespace {

std::vector<std::filesystem::path> InputFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(CITYDRIVE_E2E_INPUTS))
        if (entry.is_regular_file() && entry.path().extension() == ".jsonl") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A replay must end by itself: a file without a quit event would run until the test's timeout.
bool EndsWithAQuit(const std::filesystem::path& input) {
    std::ifstream in(input);
    std::stringstream text;
    text << in.rdbuf();
    return text.str().find("\"quit\"") != std::string::npos;
}

std::string HashOf(const std::filesystem::path& input) {
    if (!EndsWithAQuit(input)) {
        ADD_FAILURE() << input << ": has no quit event, so its replay would never end";
        return {};
    }
    auto dir = e2e::MakeTempDir("determinism");
    auto args = e2e::ReplayArgs(input);
    args.insert(args.end(), {"--headless", "--data-dir", dir.string(), "--state-hash"});
    auto r = RunCitydrive(args);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(r.exitCode, 0) << input << "\n" << r.err;
    const std::string marker = "State hash: ";
    auto at = r.out.find(marker);
    if (at == std::string::npos) {
        ADD_FAILURE() << input << ": no state hash printed\n" << r.out;
        return {};
    }
    return r.out.substr(at + marker.size(), 16);
}

TEST(DeterminismTest, EveryInputFileReplaysToTheSameStateHash) {
    const auto files = InputFiles();
    ASSERT_FALSE(files.empty()) << "no input files in " << CITYDRIVE_E2E_INPUTS;
    for (const auto& input : files) {
        SCOPED_TRACE(input.filename().string());
        const std::string first = HashOf(input);
        const std::string second = HashOf(input);
        EXPECT_EQ(first.size(), 16u);
        EXPECT_EQ(first, second);
    }
}

TEST(DeterminismTest, ReplayArgumentsFollowTheFileName) {
    using Args = std::vector<std::string>;
    const Args common = {"--seed", "11", "--clock", "2026-12-23T12:00:00"};
    auto with = [&](Args extra) {
        Args a = common;
        a.insert(a.begin(), extra.begin(), extra.end());
        return a;
    };
    auto argsOf = [](const char* name) {
        auto a = e2e::ReplayArgs(std::filesystem::path("/x") / name);
        a.erase(a.begin(), a.begin() + 2);  // the --input FILE pair
        return a;
    };
    EXPECT_EQ(argsOf("walk_mode0_level0.jsonl"), with({"--start", "0:0"}));
    EXPECT_EQ(argsOf("drive_mode2_level13.jsonl"), with({"--start", "2:13"}));
    EXPECT_EQ(argsOf("menu_tour.jsonl"), common);
    EXPECT_EQ(argsOf("mode1_level.jsonl"), common);
}

}  // namespace
