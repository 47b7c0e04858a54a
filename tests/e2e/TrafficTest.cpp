// The traffic journey through the real executable, with the densest traffic: take a car from
// traffic behind a rewarded advertisement (its driver is pulled out and runs for the pavement),
// ram traffic until a car is wrecked, and leave the town's edge to be put back on the road.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/RunGame.h"

using e2e::Count;
using e2e::RunCitydrive;

namespace {
const std::string kTrafficInput = std::string(CITYDRIVE_E2E_INPUTS) + "/traffic_mode1_level0.jsonl";
// The same walk to the street and the same ask for a passing car, ending there.
const std::string kAskInput = std::string(CITYDRIVE_E2E_INPUTS) + "/traffic_adclosed_mode1_level0.jsonl";
const char* kDensityKey = "cd.city.traffic_density";

// A data folder whose stored traffic density is the most the settings offer a whole city.
std::filesystem::path DenseCity(const char* name) {
    auto dir = e2e::MakeTempDir(name);
    auto set = RunCitydrive({"prefs", "set", kDensityKey, "float", "100", "--data-dir", dir.string()});
    EXPECT_EQ(set.exitCode, 0) << set.err;
    return dir;
}
std::vector<std::string> Journey(const std::filesystem::path& dir, const char* ads,
                                 const std::string& input = kTrafficInput) {
    return {"--headless", "--start", "1:0", "--data-dir", dir.string(), "--seed", "1", "--ads", ads, "--input", input};
}
}  // namespace

TEST(TrafficTest, TakingACarFromTrafficRammingAndLeavingTheTownPutsThePlayerBackOnTheRoad) {
    auto dir = DenseCity("traffic");
    auto r = RunCitydrive(Journey(dir, "reward"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const size_t ad = r.out.find("[info] Ads: rewarded ad watched to the end; reward earned");
    const size_t flees = r.out.find(": Navigating to footpath point (");
    const size_t driving = r.out.find("[info] Driving DriveableTraffic_");
    const size_t wrecked = r.out.find("[info] OnVehicleDestroyed triggered for Health, isPlayerCar: False");
    const size_t entered = r.out.find("[info] Player confirmed entering trigger.");
    const size_t back = r.out.find("[info] Player respawned to nearest point at index 5: (");
    ASSERT_NE(ad, std::string::npos) << r.out;
    ASSERT_NE(flees, std::string::npos) << r.out;
    ASSERT_NE(driving, std::string::npos) << r.out;
    ASSERT_NE(wrecked, std::string::npos) << r.out;
    ASSERT_NE(entered, std::string::npos) << r.out;
    ASSERT_NE(back, std::string::npos) << r.out;
    EXPECT_EQ(Count(r.out, "[info] Ads: rewarded ad shown"), 1);
    EXPECT_LT(ad, flees);
    EXPECT_LT(flees, driving) << "the driver is out before the player drives off";
    EXPECT_LT(driving, wrecked);
    EXPECT_LT(wrecked, back);
    EXPECT_LT(entered, back);
    // The wreck's replacement is asked for, and the run ends in the level, not in a fail.
    EXPECT_NE(r.out.find("[info] Requesting a new "), std::string::npos);
    EXPECT_EQ(r.out.find("OnVehicleDestroyed triggered for Health, isPlayerCar: True"), std::string::npos);
    EXPECT_EQ(r.out.find("[info] Level failed"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(TrafficTest, WithTheAdvertisementClosedTheTrafficCarIsNotTaken) {
    auto dir = DenseCity("traffic-close");
    auto r = RunCitydrive(Journey(dir, "close", kAskInput));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GE(Count(r.out, "[info] Ads: rewarded ad closed early; no reward"), 1) << r.out;
    EXPECT_EQ(r.out.find("[info] Driving "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Navigating to footpath point"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(TrafficTest, TheSameJourneyAndSeedGiveTheSameFinalState) {
    std::string hashes[2];
    for (auto& h : hashes) {
        auto dir = DenseCity("traffic-hash");
        auto args = Journey(dir, "reward");
        for (const char* a : {"--clock", "2026-12-23T12:00:00", "--state-hash"}) args.emplace_back(a);
        auto r = RunCitydrive(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        auto at = r.out.find("State hash: ");
        ASSERT_NE(at, std::string::npos) << r.out;
        h = r.out.substr(at, 28);
        std::filesystem::remove_all(dir);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}
