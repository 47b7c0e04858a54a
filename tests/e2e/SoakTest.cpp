// A short soak: thousands of frames of seeded random play with the scene reloads a player makes
// (restart from the pause screen, home to the menu and play again, next level after a win), and
// the game's live heap afterwards no larger than after the first reload, give or take a few
// percent. Growth across reloads is what a leak in loading or teardown looks like.
//
// The measure is the heap bytes in use at the moment a gameplay scene has loaded, taken from the
// allocator itself (the address sanitizer's own count in a sanitizer build, glibc's in a normal
// one). The resident set size would be a poor measure here: it keeps pages the allocator holds on
// to after frees, it counts the sanitizer's quarantine and shadow memory, and it moves with
// whatever else the system does; the live heap only moves with what the game holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "app/Options.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "tests/e2e/RunGame.h"

#if defined(__SANITIZE_ADDRESS__)
#define CITYDRIVE_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CITYDRIVE_SOAK_ASAN 1
#endif
#endif
#ifdef CITYDRIVE_SOAK_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace {

size_t HeapInUse() {
#ifdef CITYDRIVE_SOAK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

// A small generator of its own, so the input file is the same with every standard library.
struct SplitMix {
    uint64_t s;
    uint64_t Next() {
        uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};

constexpr const char* kPause = "GameplayHUD/InGameScreen/PauseButton";
constexpr const char* kRestart = "GameplayHUD/PauseScreen/RestartButton";
constexpr const char* kHome = "GameplayHUD/PauseScreen/HomeButton";
// The menu's way into a level: Play, the first mode, then its preselected level.
constexpr const char* kMenuPlay = "MenuCanvas/MainMenu/PlayButton";
constexpr const char* kFirstMode = "MenuCanvas/ModeSelection/OpenWorld";
constexpr const char* kLevelPlay = "MenuCanvas/LevelSelection/PlayButton";
constexpr const char* kNext = "GameplayHUD/WinScreen/NextButton";

struct Script {
    std::vector<std::pair<int64_t, std::string>> events;
    void Line(int64_t frame, const std::string& body) { events.emplace_back(frame, body); }
    // Input files go forward in frames; events of one frame keep the order they were made in.
    std::string Text() {
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::ostringstream out;
        for (const auto& [frame, body] : events) out << "{\"frame\": " << frame << ", " << body << "}\n";
        return out.str();
    }
    void Click(int64_t frame, const char* path) { Line(frame, std::string("\"click\": \"") + path + "\""); }
    void Key(int64_t frame, const char* key, bool down) {
        Line(frame, std::string("\"key\": \"") + key + "\", \"down\": " + (down ? "true" : "false"));
    }
};

// Random play in [from, to): keys held and let go, steering and throttle, taps anywhere.
void RandomPlay(Script& s, SplitMix& rng, int64_t from, int64_t to) {
    static const char* const kKeys[] = {"W", "A", "S", "D", "Space", "LeftShift", "E", "F", "UpArrow", "LeftArrow"};
    static const char* const kAxes[] = {"Horizontal", "Vertical"};
    for (int64_t f = from; f < to; f += 1 + rng.Below(12)) {
        switch (rng.Below(4)) {
            case 0:
            case 1:
                s.Key(f, kKeys[rng.Below(10)], rng.Below(2) == 0);
                break;
            case 2:
                s.Line(f, std::string("\"axis\": \"") + kAxes[rng.Below(2)] +
                              "\", \"value\": " + std::to_string(rng.Below(201) - 100) + "e-2");
                break;
            default: {
                const std::string at =
                    "\"x\": " + std::to_string(rng.Below(1280)) + ", \"y\": " + std::to_string(rng.Below(720));
                s.Line(f, "\"pointer\": \"down\", " + at);
                s.Line(f + 2, "\"pointer\": \"up\", " + at);
                f += 2;
            }
        }
    }
    // Nothing stays held into the next scene.
    for (const char* k : kKeys) s.Key(to, k, false);
    for (const char* a : kAxes) s.Line(to, std::string("\"axis\": \"") + a + "\", \"value\": 0");
}

// Each round ends with a reload. Buttons are clicked again and again over a stretch of frames,
// since a panel shows only after its ad or fade: a click before that, or on a button of a scene
// already gone, is refused with a warning and changes nothing.
std::string SoakInput(uint64_t seed, int rounds) {
    Script s;
    SplitMix rng{seed};
    int64_t f = 100;
    auto repeat = [&s](int64_t from, int64_t to, int64_t every, const char* path) {
        for (int64_t at = from; at < to; at += every) s.Click(at, path);
    };
    for (int round = 0; round < rounds; ++round) {
        switch (round % 3) {
            case 0:  // random play, then restart from the pause screen
                RandomPlay(s, rng, f, f + 500);
                repeat(f + 500, f + 800, 50, kPause);
                repeat(f + 525, f + 800, 50, kRestart);
                f += 800;
                break;
            case 1:  // random play, then home to the menu and play again
                RandomPlay(s, rng, f, f + 500);
                repeat(f + 500, f + 800, 50, kPause);
                repeat(f + 525, f + 800, 50, kHome);
                repeat(f + 800, f + 1100, 40, kMenuPlay);
                repeat(f + 1100, f + 1300, 40, kFirstMode);
                repeat(f + 1300, f + 1500, 40, kLevelPlay);
                f += 1600;
                break;
            default:  // straight ahead to the goal (as the level's walk does), then the next level
                s.Key(f + 200, "W", true);
                s.Key(f + 1100, "W", false);
                repeat(f + 1100, f + 1800, 50, kNext);
                f += 1800;
        }
    }
    s.Line(f + 60, "\"quit\": true");
    return s.Text();
}

TEST(SoakTest, RandomPlayWithSceneReloadsKeepsTheHeapFlat) {
    const auto dir = e2e::MakeTempDir("soak");
    const auto input = dir / "soak.jsonl";
    std::ofstream(input) << SoakInput(20261225, 6);

    std::vector<size_t> gameplayLoads;
    int menuLoads = 0, wins = 0;
    engine::Log::SetStdout(false);
    const int sink = engine::Log::AddSink([&](const engine::LogEntry& e) {
        if (e.text == "Scene loaded: Gameplay (3)") gameplayLoads.push_back(HeapInUse());
        if (e.text == "Scene loaded: Menu (2)") ++menuLoads;
        if (e.text.rfind("Level won: ", 0) == 0) ++wins;
    });
    app::Options options;
    options.headless = true;
    options.dataDir = dir / "data";
    options.seed = 3;
    options.inputFile = input;
    options.start = std::make_pair(0, 0);
    options.clockTicks = engine::TicksFromDate(2026, 12, 23, 12);
    std::ostringstream err;
    const int status = app::RunGame(options, err);
    engine::Log::RemoveSink(sink);
    engine::Log::SetStdout(true);
    std::filesystem::remove_all(dir);

    ASSERT_EQ(status, 0) << err.str();
    // Every kind of reload really happened, more than once.
    EXPECT_GE(menuLoads, 2);
    EXPECT_GE(wins, 1);
    ASSERT_GE(gameplayLoads.size(), 6u);
    // The first loads still fill what the game makes on first use and keeps for the run (such as
    // the wrecks' burnt paints), at whatever moment the random play first meets it; from the
    // middle of the run on, nothing may grow.
    const double afterWarmUp = static_cast<double>(gameplayLoads[gameplayLoads.size() / 2]);
    const double atTheEnd = static_cast<double>(gameplayLoads.back());
    std::ostringstream all;
    for (size_t b : gameplayLoads) all << b << " ";
    EXPECT_LT(atTheEnd, afterWarmUp * 1.03) << "heap in use at each gameplay load: " << all.str();
}

}  // namespace
