/*
 * Runs the citydrive executable as a separate process and judges it from outside, by its exit
 * code, the text it prints, the analytics file and the stored preferences. A recorded input file
 * plays the walk to the goal. Each test has its own data folder, named to the runs with
 * --data-dir; that folder is what carries coins and unlocks from one process to the next, so the
 * order of the runs within a test matters.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>

#include "tests/e2e/RunGame.h"

using e2e::RunCitydrive;

namespace {
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    // A file that could not be opened gives an empty string here, so a missing analytics file
    // shows up as a failed search in the test.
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
    // The data folder is new, so the balance goes from 0 to 1000 with this single reward.
    EXPECT_NE(r.out.find("[info] Level won: mode 0, level 0, reward 1000 coins, balance 1000"), std::string::npos) << r.out;
    std::string analytics = ReadFile(dir / "analytics.jsonl");
    EXPECT_NE(analytics.find("{\"event\": \"Level_Win_\", \"params\": {\"Mode_0\": \"Level_0\"}}"), std::string::npos)
        << analytics << "\n" << r.out;
    auto coins = RunCitydrive({"prefs", "get", kCoinsKey, "--data-dir", dir.string()});
    EXPECT_EQ(coins.exitCode, 0) << coins.err;
    // The whole output is compared, newline included, so an extra line or a balance such as 10000
    // would fail.
    EXPECT_EQ(coins.out, "1000\n");
    auto unlock = RunCitydrive({"prefs", "get", kUnlockKey, "--data-dir", dir.string()});
    EXPECT_EQ(unlock.out, "1\n");

    // The program again, idling in the same level: the progress is still there and nothing is paid twice.
    auto again = RunCitydrive({"--headless", "--start", "0:0", "--seconds", "5", "--data-dir", dir.string()});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    // A second payment would read 2000 here.
    EXPECT_EQ(RunCitydrive({"prefs", "get", kCoinsKey, "--data-dir", dir.string()}).out, "1000\n");
    EXPECT_EQ(RunCitydrive({"prefs", "get", kUnlockKey, "--data-dir", dir.string()}).out, "1\n");
    std::filesystem::remove_all(dir);
}

TEST(GameplayTest, SameInputAndSeedGiveTheSameFinalState) {
    std::string hashes[2];
    for (auto& h : hashes) {
        // A fresh folder for each pass: the win stored by the first run would otherwise be part of
        // what the second starts from.
        auto dir = e2e::MakeTempDir("hash");
        auto r = RunCitydrive({"--headless", "--start", "0:0", "--data-dir", dir.string(), "--seed", "11", "--input",
                               kWalkInput, "--clock", "2026-12-23T12:00:00", "--state-hash"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        auto at = r.out.find("State hash: ");
        // This has to stop the test, because substr throws when it is given npos as its start.
        ASSERT_NE(at, std::string::npos) << r.out;
        // The label "State hash: " takes 12 characters and the hash 16, which makes 28.
        h = r.out.substr(at, 28);
        std::filesystem::remove_all(dir);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

// A store that takes every change but the coins (as a disk that fills up at that moment would):
// the win says the reward was not saved, shows the balance the store holds, and the run fails.
TEST(GameplayTest, AWinWhoseRewardCannotBeSavedEndsTheRunWithAFailure) {
    auto dir = e2e::MakeTempDir("unsaved");
    // This one-frame run creates the store with its prefs table; the trigger below can only be
    // attached to a table that exists.
    ASSERT_EQ(RunCitydrive({"--headless", "--frames", "1", "--data-dir", dir.string(), "--seed", "7"}).exitCode, 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "prefs.sqlite").c_str(), &db), SQLITE_OK);
    // The trigger is saved in the database file, so it also acts on the connection the game opens
    // later. Its WHEN clause limits it to the coins key, and RAISE(ABORT) makes that one insert
    // fail with the given message while other keys are still accepted.
    const std::string trigger = std::string("CREATE TRIGGER refuse_coins BEFORE INSERT ON prefs WHEN NEW.key = '") +
                                kCoinsKey + "' BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END";
    ASSERT_EQ(sqlite3_exec(db, trigger.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);

    auto r = RunCitydrive(
        {"--headless", "--start", "0:0", "--data-dir", dir.string(), "--seed", "7", "--input", kWalkInput});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.out.find("[error] Level won, but the reward could not be saved; the balance stays 0"),
              std::string::npos)
        << r.out;
    // The reward is still announced as 1000, but the balance is the stored one, 0.
    EXPECT_NE(r.out.find("[info] Level won: mode 0, level 0, reward 1000 coins, balance 0"), std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("citydrive: 1 change to the player's data could not be saved during this run"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(RunCitydrive({"prefs", "get", kCoinsKey, "--data-dir", dir.string()}).exitCode, 1) << "nothing stored";
}
