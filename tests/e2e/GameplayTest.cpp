#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/e2e/RunGame.h"

using e2e::RunCitydrive;

namespace {
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
const std::string kWalkInput = std::string(CITYDRIVE_E2E_INPUTS) + "/walk_mode0_level0.jsonl";
const char* kCoinsKey = "cd.progress.total_coins";
const char* kUnlockKey = "cd.progress.mode0_unlocked_level";
}  // namespace

TEST(GameplayTest, WalkingModeZeroLevelZeroToItsGoalWinsPaysOnceAndUnlocksTheNextLevel) {
    auto dir = e2e::MakeTempDir("walk");
    auto r = RunCitydrive({"--headless", "--start", "0:0", "--data-dir", dir.string(), "--seed", "7", "--input", kWalkInput});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("[info] Scene loaded: Gameplay (3)"), std::string::npos);
    EXPECT_NE(r.out.find("[info] Level won: mode 0, level 0, reward 1000 coins, balance 1000"), std::string::npos) << r.out;
    std::string analytics = ReadFile(dir / "analytics.jsonl");
    EXPECT_NE(analytics.find("{\"event\": \"Level_Win_\", \"params\": {\"Mode_0\": \"Level_0\"}}"), std::string::npos)
        << analytics << "\n" << r.out;
    auto coins = RunCitydrive({"prefs", "get", kCoinsKey, "--data-dir", dir.string()});
    EXPECT_EQ(coins.exitCode, 0) << coins.err;
    EXPECT_EQ(coins.out, "1000\n");
    auto unlock = RunCitydrive({"prefs", "get", kUnlockKey, "--data-dir", dir.string()});
    EXPECT_EQ(unlock.out, "1\n");

    // The program again, idling in the same level: the progress is still there and nothing is paid twice.
    auto again = RunCitydrive({"--headless", "--start", "0:0", "--seconds", "5", "--data-dir", dir.string()});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(RunCitydrive({"prefs", "get", kCoinsKey, "--data-dir", dir.string()}).out, "1000\n");
    EXPECT_EQ(RunCitydrive({"prefs", "get", kUnlockKey, "--data-dir", dir.string()}).out, "1\n");
    std::filesystem::remove_all(dir);
}

TEST(GameplayTest, SameInputAndSeedGiveTheSameFinalState) {
    std::string hashes[2];
    for (auto& h : hashes) {
        auto dir = e2e::MakeTempDir("hash");
        auto r = RunCitydrive({"--headless", "--start", "0:0", "--data-dir", dir.string(), "--seed", "11", "--input",
                               kWalkInput, "--clock", "2026-12-23T12:00:00", "--state-hash"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        auto at = r.out.find("State hash: ");
        ASSERT_NE(at, std::string::npos) << r.out;
        h = r.out.substr(at, 28);
        std::filesystem::remove_all(dir);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}
