// The whole menu by clicks on a first start: profile, garage purchase, settings, mode and level, play.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/e2e/RunGame.h"

using e2e::RunCitydrive;

namespace {
const std::string kJourney = std::string(CITYDRIVE_E2E_INPUTS) + "/menu_journey.jsonl";

// Compares whole lines, unlike a search in the raw output: "vehicle 1 bought for 2000" is not
// satisfied by a line ending in 20000.
bool HasLine(const e2e::RunResult& r, const std::string& line) {
    auto lines = r.Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The listing has one preference per line as key, tab, type, tab, value, which is the form the
// tests search for. The exit code is not looked at, so a failed listing appears as missing text.
std::string Prefs(const std::filesystem::path& dir) {
    return RunCitydrive({"prefs", "list", "--data-dir", dir.string()}).out;
}

// Skips the 12 characters of the label and returns the 16 of the hash, or an empty string when no
// hash was printed. Two empty results compare equal, so a caller has to rule that out before
// comparing.
std::string HashOf(const e2e::RunResult& r) {
    const auto at = r.out.find("State hash: ");
    return at == std::string::npos ? "" : r.out.substr(at + 12, 16);
}

// Puts 5000 coins in the store before the game first runs on this folder, enough for the garage
// purchase of 2000. The memory size is fixed at 8192 MB because the first-run defaults depend on
// it: quality 2 and traffic density 100, the values from which the settings clicks step down.
e2e::RunResult Journey(const std::filesystem::path& dir) {
    RunCitydrive({"prefs", "set", "cd.progress.total_coins", "int", "5000", "--data-dir", dir.string()});
    return RunCitydrive({"--headless", "--frames", "2000", "--data-dir", dir.string(), "--seed", "11", "--input",
                         kJourney, "--memory-mb", "8192", "--state-hash"});
}

TEST(MenuJourneyTest, ClicksThroughProfileGarageAndSettingsIntoTheChosenLevel) {
    auto dir = e2e::MakeTempDir("menu-journey");
    auto r = Journey(dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Here npos is the good result: no click warning anywhere in the output.
    EXPECT_EQ(r.out.find("[warning] Click on"), std::string::npos) << "every click found a live button:\n" << r.out;
    EXPECT_TRUE(HasLine(r, "[info] VehicleSelection: vehicle 1 bought for 2000"));
    EXPECT_TRUE(HasLine(r, "[info] VehicleSelection: vehicle 1 selected"));
    EXPECT_TRUE(HasLine(r, "[info] Menu: starting mode 1, level 0 with vehicle 1")) << r.out;
    EXPECT_TRUE(HasLine(r, "[info] Scene loaded: Gameplay (3)")) << r.out;
    // The car bought and chosen in the garage is the one waiting at the level's start.
    EXPECT_NE(r.out.find("[info] Player vehicle 1 placed at "), std::string::npos) << r.out;

    // Only the presence of the two events is checked, not their order.
    std::ifstream analytics(dir / "analytics.jsonl");
    std::stringstream events;
    events << analytics.rdbuf();
    EXPECT_NE(events.str().find("\"event\": \"Main_Menu\""), std::string::npos) << events.str();
    EXPECT_NE(events.str().find("\"event\": \"Mode_1\""), std::string::npos) << events.str();

    const std::string prefs = Prefs(dir);
    // The purchase: owned, and the price taken exactly once.
    EXPECT_NE(prefs.find("cd.garage.vehicle_owned_1\tint\t1"), std::string::npos) << prefs;
    // 5000 coins less the price of 2000 leaves 3000. The newline in the search text ends the
    // value, so 30000 would not match.
    EXPECT_NE(prefs.find("cd.progress.total_coins\tint\t3000\n"), std::string::npos) << prefs;
    // The profile's choices.
    EXPECT_NE(prefs.find("Profile_Setup\tint\t1"), std::string::npos);
    EXPECT_NE(prefs.find("User_Avatar_Gender_Country0\tint\t2"), std::string::npos);
    EXPECT_NE(prefs.find("User_Avatar_Gender_Country1\tint\t1"), std::string::npos);
    EXPECT_NE(prefs.find("User_Name_Age0\tstring\tDriver"), std::string::npos);
    // The settings chosen: one quality step down from High, one traffic step (5) down from 100.
    EXPECT_NE(prefs.find("cd.graphics.quality\tint\t1\n"), std::string::npos) << prefs;
    // One step of 5 below the default of 100; a whole float is listed without decimals.
    EXPECT_NE(prefs.find("cd.city.traffic_density\tfloat\t95\n"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("cd.settings.first_run_done\tint\t1"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(MenuJourneyTest, TheSameSeedAndClicksGiveTheSameFinalState) {
    // Two folders, so that the second journey does not begin with the car and settings stored by
    // the first.
    auto a = e2e::MakeTempDir("menu-hash-a");
    auto b = e2e::MakeTempDir("menu-hash-b");
    auto first = Journey(a);
    auto second = Journey(b);
    // Checking the first hash is enough: if it is not empty and the second equals it, the second
    // is not empty either.
    ASSERT_FALSE(HashOf(first).empty()) << first.out;
    EXPECT_EQ(HashOf(first), HashOf(second));
    std::filesystem::remove_all(a);
    std::filesystem::remove_all(b);
}

// One device size and the settings expected for it. The expected values are text because they are
// pasted straight into the search for a line of the preference listing, so they must be written as
// the listing prints them: "125", not "125.0".
struct MemoryRow {
    int memoryMb;
    const char* quality;
    const char* shadows;
    const char* far;
    const char* density;
    const char* pedestrians;
};

class FirstRunByMemoryTest : public ::testing::TestWithParam<MemoryRow> {};

TEST_P(FirstRunByMemoryTest, AFreshDataFolderGetsTheDefaultsOfTheDevicesMemory) {
    const MemoryRow row = GetParam();
    auto dir = e2e::MakeTempDir("menu-memory");
    // No input file is passed, so no click changes a setting and the stored values are the ones
    // the first run chose from the memory size.
    auto r = RunCitydrive({"--headless", "--frames", "400", "--data-dir", dir.string(), "--seed", "3", "--memory-mb",
                           std::to_string(row.memoryMb)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string prefs = Prefs(dir);
    // The tab before the value and the newline after it pin the value down: an expected "20"
    // matches neither "120" nor "200".
    EXPECT_NE(prefs.find(std::string("cd.graphics.quality\tint\t") + row.quality + "\n"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find(std::string("cd.graphics.shadows\tint\t") + row.shadows + "\n"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find(std::string("cd.graphics.camera_far\tfloat\t") + row.far + "\n"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find(std::string("cd.city.traffic_density\tfloat\t") + row.density + "\n"), std::string::npos);
    EXPECT_NE(prefs.find(std::string("cd.city.pedestrian_density\tfloat\t") + row.pedestrians + "\n"),
              std::string::npos);
    // The quality level is stored under two keys, and both must hold the same number.
    EXPECT_NE(prefs.find(std::string("QualitySetting\tint\t") + row.quality + "\n"), std::string::npos) << prefs;
    std::filesystem::remove_all(dir);
}

// The last argument names each case after its memory size, such as 2048MB, in place of an index.
// Test names must be unique within the suite, so a second row with the same memory size would need
// another naming scheme.
INSTANTIATE_TEST_SUITE_P(Devices, FirstRunByMemoryTest,
                         ::testing::Values(MemoryRow{2048, "0", "0", "125", "20", "20"},
                                           MemoryRow{8192, "2", "1", "250", "100", "100"}),
                         [](const auto& info) { return std::to_string(info.param.memoryMb) + "MB"; });

}  // namespace
