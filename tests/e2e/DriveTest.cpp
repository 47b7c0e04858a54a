// The driving journey through the real executable: walk to the car, get in behind a rewarded
// advertisement, get out and in again for free, drive into the bay and win.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/e2e/RunGame.h"

using e2e::Count;
using e2e::RunCitydrive;

namespace {
// A file that cannot be opened gives an empty string, so a search in it finds nothing.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
// All three tests replay this one recording, so a change to it affects the win, the refusal and
// the hash comparison alike.
const std::string kDriveInput = std::string(CITYDRIVE_E2E_INPUTS) + "/drive_mode1_level0.jsonl";
const char* kCoinsKey = "cd.progress.total_coins";
const char* kUnlockKey = "cd.progress.mode1_unlocked_level";
}  // namespace

TEST(DriveTest, WalkingToTheCarDrivingItIntoTheBayWinsWithOneRewardedAd) {
    auto dir = e2e::MakeTempDir("drive");
    // The mode and level given here must fit the recording, whose events were made for mode 1,
    // level 0.
    auto r = RunCitydrive({"--headless", "--start", "1:0", "--data-dir", dir.string(), "--seed", "7", "--ads", "reward",
                           "--input", kDriveInput});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Count(r.out, "[info] Ads: rewarded ad shown"), 1) << r.out;
    EXPECT_EQ(Count(r.out, "[info] Ads: rewarded ad watched to the end; reward earned"), 1) << r.out;
    // In, out, and in again with no second advertisement, before the win.
    const size_t firstIn = r.out.find("[info] Driving Vehicle_Car_0");
    const size_t out = r.out.find("[info] Out of Vehicle_Car_0");
    // The search starts at the getting-out line; from the beginning it would find the first entry
    // again.
    const size_t secondIn = r.out.find("[info] Driving Vehicle_Car_0", out);
    // The folder starts empty, so the balance after the win is 0 + 1500, the reward alone.
    const size_t won = r.out.find("[info] Level won: mode 1, level 0, reward 1500 coins, balance 1500");
    ASSERT_NE(firstIn, std::string::npos) << r.out;
    ASSERT_NE(out, std::string::npos) << r.out;
    ASSERT_NE(secondIn, std::string::npos) << r.out;
    ASSERT_NE(won, std::string::npos) << r.out;
    EXPECT_LT(firstIn, out);
    // secondIn was searched for from `out` onward, so with these two checks the order is in, out,
    // in, won.
    EXPECT_LT(secondIn, won);
    // If the placement line were absent, find would give npos, the largest value, and this check
    // would fail as it should.
    EXPECT_GT(r.out.find("[info] Ads: rewarded ad shown"),
              r.out.find("[info] Player vehicle 0 placed at VehicleSpawn"));

    std::string analytics = ReadFile(dir / "analytics.jsonl");
    EXPECT_NE(analytics.find("{\"event\": \"Level_Win_\", \"params\": {\"Mode_1\": \"Level_0\"}}"), std::string::npos)
        << analytics;
    // The game has ended by now, so this separate process reads what was really stored, not what
    // was printed.
    auto coins = RunCitydrive({"prefs", "get", kCoinsKey, "--data-dir", dir.string()});
    EXPECT_EQ(coins.exitCode, 0) << coins.err;
    EXPECT_EQ(coins.out, "1500\n");
    // Winning level 0 raises the stored level to 1.
    EXPECT_EQ(RunCitydrive({"prefs", "get", kUnlockKey, "--data-dir", dir.string()}).out, "1\n");
    std::filesystem::remove_all(dir);
}

TEST(DriveTest, WithoutTheAdsRewardThePlayerNeverGetsInAndDoesNotWin) {
    auto dir = e2e::MakeTempDir("drive-close");
    // Input, seed and start match the winning run; only the advertisement's outcome differs, so
    // the missing win comes from the missing reward.
    auto r = RunCitydrive({"--headless", "--start", "1:0", "--data-dir", dir.string(), "--seed", "7", "--ads", "close",
                           "--input", kDriveInput});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GE(Count(r.out, "[info] Ads: rewarded ad closed early; no reward"), 1) << r.out;
    // The text stops before a vehicle name, so getting into any vehicle would be found.
    EXPECT_EQ(r.out.find("[info] Driving "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("[info] Level won"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(dir / "analytics.jsonl").find("Level_Win_"), std::string::npos);
    auto coins = RunCitydrive({"prefs", "get", kCoinsKey, "--data-dir", dir.string()});
    // This rules out only the winning balance; any other output passes, and the exit status is
    // left open.
    EXPECT_NE(coins.out, "1500\n");
    std::filesystem::remove_all(dir);
}

TEST(DriveTest, TheSameDriveAndSeedGiveTheSameFinalState) {
    std::string hashes[2];
    for (auto& h : hashes) {
        auto dir = e2e::MakeTempDir("drive-hash");
        auto r = RunCitydrive({"--headless", "--start", "1:0", "--data-dir", dir.string(), "--seed", "11", "--input",
                               kDriveInput, "--clock", "2026-12-23T12:00:00", "--state-hash"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The win is required in both runs, so two equal hashes cannot come from drives that both
        // failed.
        EXPECT_NE(r.out.find("[info] Level won: mode 1, level 0"), std::string::npos) << r.out;
        auto at = r.out.find("State hash: ");
        ASSERT_NE(at, std::string::npos) << r.out;
        // The 28 characters are the 12 of the marker and the 16 of the hash.
        h = r.out.substr(at, 28);
        std::filesystem::remove_all(dir);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}
