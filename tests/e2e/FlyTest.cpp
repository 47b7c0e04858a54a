// The helicopter journey and the touch joystick through the real executable: a helicopter from the
// phone behind one rewarded advertisement, walked to, flown, landed and left; no spawn when no
// advertisement is there; and a walk on the on-screen joystick with its run lock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/RunGame.h"

using e2e::Count;
using e2e::ExpectInOrder;
using e2e::RunCitydrive;

namespace {
// The flying tests share this recording and start in mode 0, level 4 to match it; changing its
// events affects the flight, the refusal and the replay.
const std::string kFlyInput = std::string(CITYDRIVE_E2E_INPUTS) + "/heli_mode0_level4.jsonl";
const std::string kJoystickInput = std::string(CITYDRIVE_E2E_INPUTS) + "/joystick_mode0_level0.jsonl";
}  // namespace

TEST(FlyTest, APhoneHelicopterIsWalkedToFlownLandedAndLeftForOneRewardedAd) {
    auto dir = e2e::MakeTempDir("fly");
    auto r = RunCitydrive({"--headless", "--start", "0:4", "--data-dir", dir.string(), "--seed", "7", "--ads", "reward",
                           "--input", kFlyInput});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each step depends on the one before: the advertisement pays for the helicopter, the phone
    // has to close before the walk, and getting out comes after landing.
    ExpectInOrder(r.out, {"[info] Character 1 selected", "[info] Phone opened", "[info] Ads: rewarded ad shown",
                          "[info] Phone: Vehicles Vehicle_Helicopter spawned", "[info] Phone closed",
                          "[info] Flying Vehicle_Helicopter", "[info] Vehicle_Helicopter took off",
                          "[info] Vehicle_Helicopter landed ", "[info] Out of Vehicle_Helicopter"});
    // It came down somewhere else: the flight went places.
    const std::string landed = "[info] Vehicle_Helicopter landed ";
    // The trailing space in the searched text puts the number directly behind it, where the next
    // check reads it.
    const size_t at = r.out.find(landed);
    ASSERT_NE(at, std::string::npos);
    // std::stoi reads the digits and stops at the first other character, so a line going on with
    // 57 gives 57. The value must be above 20, which a hop on the spot would not reach.
    EXPECT_GT(std::stoi(r.out.substr(at + landed.size())), 20) << r.out.substr(at, 80);
    EXPECT_EQ(Count(r.out, "[info] Ads: rewarded ad shown"), 1) << "getting in costs no second advertisement";
    // One boarding is expected for the whole journey, so a second entry into a helicopter fails
    // even if it was free.
    EXPECT_EQ(Count(r.out, "[info] Flying "), 1);
    EXPECT_EQ(Count(r.out, " left in the air"), 0) << "it was on the ground when left";
    EXPECT_EQ(r.out.find("Driving "), std::string::npos) << "no car was taken on the way";
    std::filesystem::remove_all(dir);
}

TEST(FlyTest, WithNoAdvertisementAvailableThePhoneSpawnsNothingAndTheNoticeIsShown) {
    // The recording is the one that flies in the test above; its later events still play, but with
    // no helicopter spawned they must lead to no flight.
    auto dir = e2e::MakeTempDir("fly-noad");
    auto r = RunCitydrive({"--headless", "--start", "0:4", "--data-dir", dir.string(), "--seed", "7", "--ads",
                           "unavailable", "--input", kFlyInput});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectInOrder(r.out, {"[info] Phone opened", "[info] Ads: rewarded ad not available",
                          "[info] AdsWrapper: no advertisement available right now"});
    // The search covers the whole output, not only the phone's line, so a spawn reported by other
    // code would show up as well.
    EXPECT_EQ(r.out.find("spawned"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Flying "), std::string::npos) << r.out;
    std::filesystem::remove_all(dir);
}

TEST(FlyTest, TheOnScreenJoystickWalksTheCharacterAndItsRunLockRunsItIntoTheGoal) {
    auto dir = e2e::MakeTempDir("joystick");
    // No --ads option is needed, as this walk takes no vehicle; the recorded joystick alone has to
    // bring the character to the goal.
    auto r = RunCitydrive(
        {"--headless", "--start", "0:0", "--data-dir", dir.string(), "--seed", "7", "--input", kJoystickInput});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The run lock has to come before the win, so a character that reached the goal without it
    // would not pass. The balance equals the reward because the data folder starts empty.
    ExpectInOrder(r.out, {"[info] Joystick locked to run", "[info] Increasing amount 10 of Coin",
                          "[info] Level won: mode 0, level 0, reward 1000 coins, balance 1000"});
    std::filesystem::remove_all(dir);
}

TEST(FlyTest, TheSameFlightReplaysToTheSameState) {
    std::string hashes[2];
    for (auto& h : hashes) {
        // A fresh folder for each pass keeps coins and settings stored by the first flight out of
        // the second, where they could change the final state.
        auto dir = e2e::MakeTempDir("fly-hash");
        auto r = RunCitydrive({"--headless", "--start", "0:4", "--data-dir", dir.string(), "--seed", "11", "--ads",
                               "reward", "--input", kFlyInput, "--state-hash"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto at = r.out.find("State hash: ");
        // Stopping here keeps two missing hashes from comparing as equal empty strings.
        ASSERT_NE(at, std::string::npos) << r.out;
        // The marker is 12 characters long, so the 16 taken after it are the hash alone.
        h = r.out.substr(at + 12, 16);
        std::filesystem::remove_all(dir);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}
