// A drive through a city full of people, through the real executable: the settings' highest
// pedestrian preset is stored by a first run of the menu, then the player drives up the plaza and
// over the pavement of the street beyond, running down a passer-by and a street bin. The count of
// people always comes back to the density, and the same seed gives the same final state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/RunGame.h"

using e2e::RunCitydrive;

namespace {
const std::string kInput = std::string(CITYDRIVE_E2E_INPUTS) + "/pedestrians_mode1_level1.jsonl";
const char* kDensityKey = "cd.city.pedestrian_density";

// A data folder whose settings are the first-run defaults of a device with plenty of memory.
std::filesystem::path HighPresetFolder(const std::string& tag) {
    auto dir = e2e::MakeTempDir(tag);
    auto menu = RunCitydrive(
        {"--headless", "--frames", "400", "--memory-mb", "8192", "--data-dir", dir.string(), "--seed", "3"});
    EXPECT_EQ(menu.exitCode, 0) << menu.err;
    // The same first run stores the highest traffic preset too: this drive is about the people on
    // the pavement, so the streets keep light traffic (a hundred cars would make it a traffic
    // journey, which the traffic test drives).
    EXPECT_EQ(RunCitydrive({"prefs", "set", "cd.city.traffic_density", "float", "8", "--data-dir", dir.string()}).exitCode,
              0);
    return dir;
}

e2e::RunResult Drive(const std::filesystem::path& dir, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--headless",          "--start", "1:1", "--data-dir",
                                     dir.string(),          "--seed",  "7",   "--clock",
                                     "2026-12-23T12:00:00", "--input", kInput};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCitydrive(args);
}

size_t Find(const std::string& text, const std::string& what, size_t from = 0) {
    return text.find(what, from);
}
}  // namespace

TEST(PedestriansTest, AtTheHighestPresetPeopleAreHitAPropFallsAndStandsAgainAndTheCountComesBack) {
    auto dir = HighPresetFolder("peds");
    EXPECT_EQ(RunCitydrive({"prefs", "get", kDensityKey, "--data-dir", dir.string()}).out, "100\n");
    auto r = Drive(dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string& out = r.out;

    const size_t full = Find(out, "[info] Pedestrians: the city has its 100 people");
    const size_t driving = Find(out, "[info] Driving Vehicle_Car_0");
    const size_t hit = Find(out, "[info] Collision detected, triggering death", driving);
    ASSERT_NE(driving, std::string::npos) << out;
    ASSERT_NE(hit, std::string::npos) << "someone on the street was run down\n" << out;
    ASSERT_NE(full, std::string::npos) << out;

    const size_t knocked = Find(out, "' knocked over", driving);
    ASSERT_NE(knocked, std::string::npos) << out;
    const size_t nameAt = out.rfind("[info] Prop '", knocked);
    ASSERT_NE(nameAt, std::string::npos);
    const std::string prop = out.substr(nameAt + 13, knocked - nameAt - 13);
    EXPECT_NE(Find(out, "[info] Prop '" + prop + "' reset", knocked), std::string::npos)
        << prop << " stands again once the car has left it behind\n"
        << out;

    // Everyone who died or was culled gave their place back, and the city refilled.
    const size_t quit = Find(out, "[info] Pedestrians at quit: ");
    ASSERT_NE(quit, std::string::npos) << out;
    EXPECT_EQ(out.substr(quit, out.find('\n', quit) - quit),
              "[info] Pedestrians at quit: 100 counted, 100 in the city, density 100");
    EXPECT_GT(Find(out, "[info] Pedestrians: the city has its 100 people", hit), hit) << "full again after the deaths\n"
                                                                                      << out;
    std::filesystem::remove_all(dir);
}

TEST(PedestriansTest, TheSameDriveAndSeedGiveTheSameFinalState) {
    std::string hashes[2];
    for (auto& h : hashes) {
        auto dir = HighPresetFolder("peds-hash");
        auto r = Drive(dir, {"--state-hash"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("[info] Collision detected, triggering death"), std::string::npos) << r.out;
        auto at = r.out.find("State hash: ");
        ASSERT_NE(at, std::string::npos) << r.out;
        h = r.out.substr(at, 28);
        std::filesystem::remove_all(dir);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}
