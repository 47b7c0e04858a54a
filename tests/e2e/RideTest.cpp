// The motorbike through the real executable: walk to the bike parked ahead, get on behind a
// rewarded advertisement and ride it through the gate to win; and a run flat out into a wall that
// throws the rider off, follows him with the bike camera and puts the player back on the bike.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "tests/e2e/RunGame.h"

using e2e::Count;
using e2e::ExpectInOrder;
using e2e::RunCitydrive;

namespace {
const std::string kRideInput = std::string(CITYDRIVE_E2E_INPUTS) + "/ride_mode0_level3.jsonl";
const std::string kCrashInput = std::string(CITYDRIVE_E2E_INPUTS) + "/crash_mode1_level3.jsonl";
const char* kUnlockKey = "cd.progress.mode0_unlocked_level";
}  // namespace

TEST(RideTest, RidingTheParkedBikeThroughTheGateWinsAndUnlocksTheNextLevelAfterOneRewardedAd) {
    auto dir = e2e::MakeTempDir("ride");
    // A player who has reached the bike level.
    ASSERT_EQ(RunCitydrive({"prefs", "set", kUnlockKey, "int", "3", "--data-dir", dir.string()}).exitCode, 0);
    auto r = RunCitydrive({"--headless", "--start", "0:3", "--data-dir", dir.string(), "--seed", "7", "--ads", "reward",
                           "--input", kRideInput});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Count(r.out, "[info] Ads: rewarded ad shown"), 1) << r.out;
    ExpectInOrder(r.out, {"[info] Player vehicle 0 placed at BikeSpawn", "[info] Ads: rewarded ad shown",
                          "[info] Ads: rewarded ad watched to the end; reward earned", "[info] Riding Vehicle_Bike_0",
                          "[info] Level won: mode 0, level 3, reward 1000 coins, balance 1000"});
    // A clean ride from start to end: the rider brakes through the gate and stops on the plaza, so
    // nothing is met in the seconds before the win panel (the street beyond has lamp posts).
    EXPECT_EQ(r.out.find("Rider thrown off"), std::string::npos) << r.out;
    EXPECT_EQ(RunCitydrive({"prefs", "get", kUnlockKey, "--data-dir", dir.string()}).out, "4\n");
    std::filesystem::remove_all(dir);
}

TEST(RideTest, WithoutTheAdsRewardThePlayerNeverGetsOnTheBike) {
    auto dir = e2e::MakeTempDir("ride-close");
    auto r = RunCitydrive({"--headless", "--start", "0:3", "--data-dir", dir.string(), "--seed", "7", "--ads", "close",
                           "--input", kRideInput});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("[info] Riding "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("[info] Level won"), std::string::npos) << r.out;
    std::filesystem::remove_all(dir);
}

TEST(RideTest, AWallAtSpeedThrowsTheRiderTheCameraFollowsHimAndThePlayerRidesOnAfterwards) {
    auto dir = e2e::MakeTempDir("crash");
    auto r = RunCitydrive({"--headless", "--start", "1:3", "--data-dir", dir.string(), "--seed", "7", "--ads", "reward",
                           "--input", kCrashInput});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectInOrder(r.out, {"[info] Riding Vehicle_Bike_0", "[info] Rider thrown off Vehicle_Bike_0",
                          "[info] Bike camera follows the thrown rider", "[info] Rider back on Vehicle_Bike_0",
                          "[info] Bike camera back on Vehicle_Bike_0", "[info] Off Vehicle_Bike_0"});
    EXPECT_EQ(Count(r.out, "[info] Rider thrown off"), 1) << r.out;
    EXPECT_EQ(r.out.find("[info] Level won"), std::string::npos) << r.out;
    std::filesystem::remove_all(dir);
}

TEST(RideTest, TheSameRidesAndSeedGiveTheSameFinalState) {
    for (const auto& [input, start] : {std::pair{kRideInput, "0:3"}, std::pair{kCrashInput, "1:3"}}) {
        std::string hashes[2];
        for (auto& h : hashes) {
            auto dir = e2e::MakeTempDir("ride-hash");
            auto r = RunCitydrive({"--headless", "--start", start, "--data-dir", dir.string(), "--seed", "11", "--ads",
                                   "reward", "--input", input, "--clock", "2026-12-23T12:00:00", "--state-hash"});
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_NE(r.out.find("[info] Riding Vehicle_Bike_0"), std::string::npos) << r.out;
            auto at = r.out.find("State hash: ");
            ASSERT_NE(at, std::string::npos) << r.out;
            h = r.out.substr(at, 28);
            std::filesystem::remove_all(dir);
        }
        EXPECT_EQ(hashes[0], hashes[1]) << input;
    }
}
