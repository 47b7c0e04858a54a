// The game killed outright (SIGKILL, no chance to clean up) at seeded moments of a winning run.
// After every kill the store must pass SQLite's integrity check, nothing the game acknowledged
// may be lost, and the game must start again and play the level to its win.
//
// What counts as acknowledged: the game tells the player about the win with the line
// "Level won: mode M, level L, reward R coins, balance B", printed after the reward and the unlock
// were both committed. Once that line is out, the store must hold balance B and the unlock. Before
// it, the store holds either the old balance with the level still locked or the new balance with
// the next level unlocked: the reward and the unlock are one transaction.
// The kill moment is a line of the run's own output (which line is seeded) plus a seeded delay.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/e2e/RunGame.h"

using e2e::RunCitydrive;

namespace {

const std::string kWalkInput = std::string(CITYDRIVE_E2E_INPUTS) + "/walk_mode0_level0.jsonl";
const char* kCoinsKey = "cd.progress.total_coins";
const char* kUnlockKey = "cd.progress.mode0_unlocked_level";

std::vector<std::string> WalkArgs(const std::filesystem::path& dataDir) {
    return {"--headless", "--start", "0:0", "--seed", "7", "--input", kWalkInput, "--data-dir", dataDir.string()};
}

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

size_t CountLines(const std::filesystem::path& p) {
    const std::string s = ReadAll(p);
    return static_cast<size_t>(std::count(s.begin(), s.end(), '\n'));
}

// The integers the store holds, read by the game's own prefs command.
std::map<std::string, int64_t> StoredInts(const std::filesystem::path& dataDir) {
    std::map<std::string, int64_t> out;
    auto r = RunCitydrive({"prefs", "list", "--data-dir", dataDir.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string key, type, value;
        if (std::getline(fields, key, '\t') && std::getline(fields, type, '\t') && std::getline(fields, value) &&
            type == "int")
            out[key] = std::stoll(value);
    }
    return out;
}

std::string IntegrityCheck(const std::filesystem::path& db) {
    sqlite3* h = nullptr;
    std::string result;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        result = std::string("cannot open: ") + sqlite3_errmsg(h);
    } else {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) result += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        else
            result = std::string("cannot check: ") + sqlite3_errmsg(h);
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return result;
}

struct Win {
    int64_t reward = -1, balance = -1;
};
std::optional<Win> WinIn(const std::string& out) {
    static const std::regex line(R"(\[info\] Level won: mode 0, level 0, reward (\d+) coins, balance (\d+))");
    std::smatch m;
    if (!std::regex_search(out, m, line)) return std::nullopt;
    return Win{std::stoll(m[1].str()), std::stoll(m[2].str())};
}

// Seeded draws of our own, the same with every standard library.
uint64_t Mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// One uninterrupted run: how many lines a winning run prints and how long it takes here.
struct Reference {
    size_t lines = 0;
    int milliseconds = 0;
};
const Reference& ReferenceRun() {
    static const Reference ref = [] {
        auto dir = e2e::MakeTempDir("kill-reference");
        const auto start = std::chrono::steady_clock::now();
        auto r = RunCitydrive(WalkArgs(dir / "data"));
        const auto took = std::chrono::steady_clock::now() - start;
        std::filesystem::remove_all(dir);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(WinIn(r.out)) << r.out;
        return Reference{r.Lines().size(),
                         static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count())};
    }();
    return ref;
}

class KillTest : public ::testing::TestWithParam<int> {};

TEST_P(KillTest, AKilledWinningRunLeavesASoundStoreAndTheGamePlaysOn) {
    const Reference& ref = ReferenceRun();
    const size_t lines = ref.lines;
    ASSERT_GT(lines, 10u);
    // The delay is a share of the whole run (up to a third), so that the kills spread over the
    // run in a fast build and a slow one alike.
    const uint64_t draw = Mix(0xC17D0000ULL + static_cast<uint64_t>(GetParam()));
    const size_t anchorLine = 1 + draw % (lines - 2);
    const int delayMs = static_cast<int>(static_cast<int64_t>((draw >> 32) % 1000) * ref.milliseconds / 3000);
    SCOPED_TRACE("killed " + std::to_string(delayMs) + " ms after output line " + std::to_string(anchorLine));

    const auto dir = e2e::MakeTempDir("kill");
    const auto data = dir / "data";
    const auto outFile = dir / "out.txt", errFile = dir / "err.txt";
    const int pid = e2e::SpawnCitydrive(WalkArgs(data), outFile, errFile);
    ASSERT_GT(pid, 0);
    bool exitedOnItsOwn = false;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exitedOnItsOwn = true;
            break;
        }
        if (CountLines(outFile) >= anchorLine) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!exitedOnItsOwn) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        e2e::WaitCitydrive(pid);
    }
    const std::string before = ReadAll(outFile);

    const auto db = data / "prefs.sqlite";
    if (std::filesystem::exists(db)) {
        EXPECT_EQ(IntegrityCheck(db), "ok") << before;
    }
    auto stored = StoredInts(data);
    const int64_t coins = stored[kCoinsKey], unlocked = stored[kUnlockKey];
    // Where the kill landed, for whoever reads the test log.
    std::printf("kill %d: %d ms after output line %zu of %zu%s; stored coins %lld, unlock %lld%s\n", GetParam(),
                delayMs, anchorLine, lines, exitedOnItsOwn ? " (the run had ended)" : "", static_cast<long long>(coins),
                static_cast<long long>(unlocked), WinIn(before) ? ", win announced" : "");
    if (auto win = WinIn(before)) {
        EXPECT_EQ(coins, win->balance) << "the win was announced, so its balance was stored";
        EXPECT_EQ(unlocked, 1);
    } else {
        EXPECT_TRUE((coins == 0 && unlocked == 0) || (coins == 1000 && unlocked == 1))
            << "unlock " << unlocked << ", coins " << coins;
    }

    // The game starts again on what the kill left and plays the level to its win.
    auto again = RunCitydrive(WalkArgs(data));
    ASSERT_EQ(again.exitCode, 0) << again.err;
    auto win = WinIn(again.out);
    ASSERT_TRUE(win) << again.out;
    EXPECT_EQ(win->balance, coins + win->reward);
    auto after = StoredInts(data);
    EXPECT_EQ(after[kCoinsKey], win->balance);
    EXPECT_EQ(after[kUnlockKey], 1);
    for (const auto& entry : std::filesystem::directory_iterator(data))
        EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(SeededMoments, KillTest, ::testing::Range(0, 12));

}  // namespace
