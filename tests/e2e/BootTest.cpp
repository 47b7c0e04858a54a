/*
 * Starts the game as a player or a script would and judges it from outside, by its exit status,
 * its printed lines and the files it leaves in a data folder. Each test that stores something
 * makes its own temporary folder, so no run sees another test's data. Where state must carry over,
 * several runs share one folder in a fixed order: one stores, a later one reads. Input files are
 * written and closed before the run that reads them. The cases go from plain start and
 * command-line errors to the way through the menu and the permissions of stored files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "tests/e2e/RunGame.h"

using e2e::RunCitydrive;

namespace {
// rfind with position 0 can match only at the start of a line, so a prefix further in does not
// count. The lines keep their printed order, which gives front() and back() their meaning.
std::vector<std::string> WithPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}
}  // namespace

TEST(BootTest, HeadlessRunInitialisesTheBusesLoadsSceneOneAndExitsCleanly) {
    auto dir = e2e::MakeTempDir("boot");
    auto r = RunCitydrive({"--headless", "--frames", "60", "--data-dir", dir.string(), "--seed", "1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto lines = r.Lines();
    auto bus = WithPrefix(lines, "[info] Initialized EventBus<");
    // This must stop the test on a wrong count, since front() and back() of an empty list are
    // undefined.
    ASSERT_EQ(bus.size(), 16u) << r.out;
    EXPECT_EQ(bus.front(), "[info] Initialized EventBus<OnControllerChanged>");
    EXPECT_EQ(bus.back(), "[info] Initialized EventBus<OnExitLeftSidedAd>");
    auto firstScene = std::find(lines.begin(), lines.end(), "[info] Scene loaded: Bootstrap (0)");
    ASSERT_NE(firstScene, lines.end());
    // Output order is kept, so once the last bus line stands before the first scene, the other
    // fifteen do too.
    EXPECT_LT(std::find(lines.begin(), lines.end(), bus.back()), firstScene) << "buses come before the first scene";
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[info] Scene loaded: Splash (1)"), lines.end());
    EXPECT_TRUE(std::filesystem::exists(dir / "prefs.sqlite"));
    std::filesystem::remove_all(dir);
}

TEST(BootTest, MalformedInputFileStopsBeforeTheFirstFrameNamingTheLine) {
    auto dir = e2e::MakeTempDir("badinput");
    auto input = dir / "in.jsonl";
    std::ofstream(input) << "{\"frame\": 1, \"key\": \"W\", \"down\": true}\n{\"frame\": 2, \"key\": \"NoSuchKey\", \"down\": true}\n";
    auto r = RunCitydrive({"--headless", "--frames", "10", "--data-dir", dir.string(), "--input", input.string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Scene loaded"), std::string::npos) << "nothing ran";
    std::filesystem::remove_all(dir);
}

TEST(BootTest, QuitEventEndsTheRunAndRecordingWritesTheSameEvents) {
    auto dir = e2e::MakeTempDir("quit");
    auto input = dir / "in.jsonl", rec = dir / "rec.jsonl";
    std::ofstream(input) << "{\"frame\": 3, \"key\": \"W\", \"down\": true}\n{\"frame\": 5, \"quit\": true}\n";
    // No --frames is given, so the quit event has to end the run. It comes at frame 5, which
    // leaves 4 full frames to report.
    auto r = RunCitydrive({"--headless", "--data-dir", dir.string(), "--input", input.string(), "--record", rec.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("[info] Stopped after 4 frames"), std::string::npos) << r.out;
    std::ifstream in(rec);
    std::string l1, l2;
    std::getline(in, l1);
    std::getline(in, l2);
    EXPECT_NE(l1.find("\"key\""), std::string::npos) << l1;
    EXPECT_NE(l2.find("\"quit\""), std::string::npos) << l2;
    std::filesystem::remove_all(dir);
}

TEST(BootTest, PrefsCommandSeesWhatTheGameStoresAndReportsBadCommands) {
    auto dir = e2e::MakeTempDir("prefs");
    auto set = RunCitydrive({"prefs", "set", "coins", "int", "42", "--data-dir", dir.string()});
    EXPECT_EQ(set.exitCode, 0) << set.err;
    // Each command is a process of its own, so the value can only come back through the store in
    // the data folder.
    auto get = RunCitydrive({"prefs", "get", "coins", "--data-dir", dir.string()});
    EXPECT_EQ(get.exitCode, 0);
    EXPECT_EQ(get.out, "42\n");
    auto list = RunCitydrive({"prefs", "list", "--data-dir", dir.string()});
    EXPECT_EQ(list.out, "coins\tint\t42\n");
    auto bad = RunCitydrive({"prefs", "set", "coins", "int", "many", "--data-dir", dir.string()});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_FALSE(bad.err.empty());
    std::filesystem::remove_all(dir);
}

TEST(BootTest, HelpAndBadOptions) {
    auto help = RunCitydrive({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--data-dir"), std::string::npos);
    // Status 2 marks a command line that cannot run; the message must also name the option at
    // fault.
    auto bad = RunCitydrive({"--frames", "ten"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("--frames"), std::string::npos);
}

TEST(FlowTest, BootsThroughTheLoadingScreensToTheMenuAndClickingPlayReachesGameplay) {
    auto dir = e2e::MakeTempDir("flow");
    auto r = RunCitydrive({"--headless", "--seconds", "12", "--data-dir", dir.string(), "--seed", "5"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto lines = r.Lines();
    // Whole lines are compared, so a scene line with another number or extra text does not match.
    auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    EXPECT_TRUE(has("[info] Scene loaded: Splash (1)"));
    EXPECT_TRUE(has("[info] Asset loaded: CityEnvironment"));
    EXPECT_TRUE(has("[info] Scene loaded: Menu (2)"));
    // Without input nobody presses Play, so this run has to stay in the menu.
    EXPECT_FALSE(has("[info] Scene loaded: Gameplay (3)"));
    auto prefs = RunCitydrive({"prefs", "list", "--data-dir", dir.string()});
    EXPECT_NE(prefs.out.find("SoundManagerInit\tint\t1"), std::string::npos) << prefs.out;
    EXPECT_NE(prefs.out.find("cd.audio.music_volume\tfloat\t1"), std::string::npos);
    EXPECT_NE(prefs.out.find("cd.audio.effects_volume\tfloat\t1"), std::string::npos);

    // The tip rotation carries over: the next start shows the tip after the one stored.
    auto tip1 = RunCitydrive({"prefs", "get", "TipShown", "--data-dir", dir.string()}).out;
    auto input = dir / "play.jsonl";
    // Play, the first mode, its preselected level, play: each click once the panel's slides are in.
    std::ofstream(input) << "{\"frame\": 420, \"click\": \"MenuCanvas/MainMenu/PlayButton\"}\n"
                         << "{\"frame\": 560, \"click\": \"MenuCanvas/ModeSelection/OpenWorld\"}\n"
                         << "{\"frame\": 700, \"click\": \"MenuCanvas/LevelSelection/PlayButton\"}\n";
    // The same data folder is used again on purpose: the stored tip index is where this run's
    // rotation starts.
    auto second = RunCitydrive({"--headless", "--seconds", "16", "--data-dir", dir.string(), "--input", input.string()});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(second.out.find("[info] Scene loaded: Gameplay (3)"), std::string::npos) << second.out;
    auto tip2 = RunCitydrive({"prefs", "get", "TipShown", "--data-dir", dir.string()}).out;
    // Tips and the status line share one stored index. The splash screen is up 3.5 s: the tip at
    // creation (0 -> 1) and status lines at 1, 2 and 3 s leave 4. The second run starts there, shows
    // tip 4, and its status lines wrap the five-line list: 5 -> 0 -> 1 -> 2. The menu's loading
    // screen into gameplay shares the index too: its tip (2 -> 3) and two status lines (-> 4 -> 0).
    EXPECT_EQ(std::stoi(tip1), 4);
    // prefs get ends its output with a newline; std::stoi stops there, but throws if nothing was
    // printed.
    EXPECT_EQ(std::stoi(tip2), 0);
    std::filesystem::remove_all(dir);
}

// The data folder is the player's alone, whatever umask the game was started with.
TEST(BootTest, TheDataFolderIsPrivateAndItsFilesTooWhateverTheUmask) {
    // Neither mask gives private files by itself: a folder asked for with 0777 would end as 0777
    // or 0755, and a file asked for with 0666 as 0666 or 0644. A failure's trace shows the mask in
    // decimal, so 022 reads 18.
    for (mode_t mask : {mode_t{0}, mode_t{022}}) {
        SCOPED_TRACE(mask);
        // Two levels below the temporary folder do not exist yet, so the game has to create both,
        // and both are checked for 0700.
        const auto dir = e2e::MakeTempDir("private") / "nested" / "citydrive";
        // The mask belongs to the whole process and is inherited by the game. It is put back right
        // after the run, before an assertion can leave the test with it still changed.
        const mode_t saved = ::umask(mask);
        auto r = e2e::RunCitydrive({"--headless", "--frames", "2", "--data-dir", dir.string(), "--seed", "1"});
        ::umask(saved);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const struct {
            std::filesystem::path path;
            unsigned mode;
        } expected[] = {
            {dir, 0700}, {dir.parent_path(), 0700}, {dir / "prefs.sqlite", 0600}, {dir / "analytics.jsonl", 0600}};
        for (const auto& e : expected) {
            struct stat st {};
            ASSERT_EQ(::stat(e.path.c_str(), &st), 0) << e.path;
            // The mask drops the file type and keeps the permission, setuid, setgid and sticky
            // bits: 0100600 becomes 0600.
            EXPECT_EQ(st.st_mode & 07777, e.mode) << e.path;
        }
    }
}

// Bad command lines and input files stop the game before anything runs, with status 2.
TEST(BootTest, CommandLinesAndInputFilesThatCannotRunEndWithStatusTwo) {
    const auto dir = e2e::MakeTempDir("status2");
    const std::string data = (dir / "data").string();
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--seconds", "1e300"}, "citydrive: --seconds and --frame-step give more frames than a run can count"},
        {{"--seconds", "10", "--frame-step", "1e-300"},
         "citydrive: --seconds and --frame-step give more frames than a run can count"},
        {{"--start", "9:9"}, "citydrive: --start needs MODE:LEVEL with a mode from 0 to 2 and a level the mode has (0 to 4 in mode 0, 0 to 3 in mode 1, 0 to 3 in mode 2)"},
        {{"--clock", "2023-02-30T10:00:00"}, "citydrive: --clock needs a time as YYYY-MM-DDTHH:MM:SS"},
        {{"--clock", "2024-01-01T-1:00:00"}, "citydrive: --clock needs a time as YYYY-MM-DDTHH:MM:SS"},
        {{"--input", "/dev/zero"}, "citydrive: input file /dev/zero, not a regular file or a pipe"},
        {{"--input", dir.string()}, "citydrive: input file " + dir.string() + ", not a regular file or a pipe"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--headless", "--frames", "5", "--data-dir", data};
        // The --seconds cases go without --frames, so the length of the run has to come from the
        // option being tested.
        if (c.args[0] == "--seconds") args = {"--headless", "--data-dir", data};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = RunCitydrive(args);
        EXPECT_EQ(r.exitCode, 2) << c.args[0];
        // Only the first line of the error output is compared; without a newline, find gives npos
        // and substr takes the whole text.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.error) << c.args[0];
    }
    // A line too long to be an event is named, not echoed.
    { std::ofstream(dir / "long.jsonl") << "{\"frame\": 1, \"quit\": true}\n" << std::string(200000, 'x') << "\n"; }
    auto r = RunCitydrive({"--headless", "--data-dir", data, "--input", (dir / "long.jsonl").string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "citydrive: input file " + (dir / "long.jsonl").string() + ", line 2: longer than 65536 bytes\n");
}
