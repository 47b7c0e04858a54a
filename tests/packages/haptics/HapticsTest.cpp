/*
 * Checks haptic presets, effects and designed clips on a desktop, where playing an effect writes a
 * log line instead of driving a motor. Effects are made from a preset number or a loaded clip, and
 * the factories return null for what they refuse. LogCapture is created ahead of the calls whose
 * messages are checked. The content folder and the asset cache outlive a single test, so the one
 * that swaps them puts them back at its end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/Log.h"
#include "packages/haptics/Haptics.h"

namespace {

TEST(HapticPresets, FiftyNamedPresetsFrom10001) {
    std::set<std::string> names;
    for (int p = haptics::kFirstPreset; p <= haptics::kLastPreset; ++p) {
        ASSERT_TRUE(haptics::IsPreset(p));
        std::string name = haptics::PresetName(p);
        EXPECT_FALSE(name.empty()) << p;
        // insert() reports false in its second part when the name is already there, so a duplicate
        // is caught at the preset that repeats it.
        EXPECT_TRUE(names.insert(name).second) << "duplicate name " << name;
        ASSERT_FALSE(haptics::PresetPattern(p).empty()) << p;
        EXPECT_GT(haptics::PresetPattern(p).front().intensity, 0.0f) << p << " must start with the motor on";
        EXPECT_GT(haptics::PresetDurationMs(p), 0) << p;
    }
    EXPECT_EQ(names.size(), 50u);
    EXPECT_EQ(haptics::PresetName(10001), "Click");
    // The numbers just below and just above the range, zero, and a valid number negated. Outside
    // the range the lookups return empty results.
    for (int outside : {0, 10000, 10051, -10001}) {
        EXPECT_FALSE(haptics::IsPreset(outside));
        EXPECT_EQ(haptics::PresetName(outside), "");
        EXPECT_TRUE(haptics::PresetPattern(outside).empty());
    }
}

TEST(HapticEffects, PlayingOnADesktopLogsWhatAPhoneWouldPlay) {
    engine::LogCapture log;
    auto click = haptics::Effect::Preset(10001, 255);
    ASSERT_TRUE(click);
    EXPECT_EQ(click->Description(), "Preset 10001 Click, amplitude 255");
    click->Play();
    click->Stop();
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"[info] Haptics: would play Preset 10001 Click, amplitude 255",
                                                     "[info] Haptics: would stop Preset 10001 Click, amplitude 255"}));
    EXPECT_EQ(click->playCount(), 1);
    EXPECT_FALSE(haptics::DeviceSupportsHaptics());
}

TEST(HapticEffects, AmplitudeIsClampedAndUnknownPresetsAreRefused) {
    engine::LogCapture log;
    // Amplitudes are pulled into 0 to 255 rather than refused: 999 becomes 255 and -4 becomes 0.
    EXPECT_EQ(haptics::Effect::Preset(10002, 999)->amplitude(), 255);
    EXPECT_EQ(haptics::Effect::Preset(10002, -4)->amplitude(), 0);
    EXPECT_EQ(haptics::Effect::Preset(42, 255), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Haptics: 42 is not a preset (10001 to 10050)"));
    EXPECT_EQ(haptics::Effect::Clip(nullptr, 255, 0, 1, 1), nullptr);
}

TEST(HapticClips, TheGameFolderHasDesignedClipsAndClipEffectsDescribeThem) {
    engine::LogCapture log;
    auto clips = haptics::LoadClips("HE");
    ASSERT_FALSE(clips.empty());
    EXPECT_EQ(clips.front()->clipName, "Engine Start");
    auto effect = haptics::Effect::Clip(clips.front(), 255, 0, -1, 1);
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->Description(), "Clip Engine Start (1 s), amplitude 255, frequency 0, loops -1, interval 1 s");
    // Has to come before the lookup of the missing folder, which logs a warning of its own.
    EXPECT_TRUE(log.Entries().empty()) << "the clips the SDK ships need no content folder";
    EXPECT_TRUE(haptics::LoadClips("NoSuchFolder").empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Haptics: no designed clips in NoSuchFolder"));
    EXPECT_TRUE(haptics::LoadClips("../etc").empty()) << "folders outside the content are never read";
}

TEST(HapticClips, ClipAssetsInTheContentFolderAreAddedAfterTheBuiltInOnes) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder; the
    // removal below clears what an earlier run may have left.
    const fs::path root = fs::temp_directory_path() / ("citydrive-haptics-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "HE");
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before anything loads it.
    std::ofstream(root / "HE" / "Zap.json")
        << R"({"type": "HapticClipSO", "fields": {"clipName": "Zap", "times": [0, 0.25], "amplitudes": [1, 2], "frequencies": [0.5, 0.5]}})";
    // Two times but only one amplitude, so this clip must be dropped with a warning while Zap
    // still loads.
    std::ofstream(root / "HE" / "Broken.json")
        << R"({"type": "HapticClipSO", "fields": {"clipName": "Broken", "times": [0, 1], "amplitudes": [1], "frequencies": [0, 0]}})";
    const fs::path before = engine::ContentDir();
    engine::SetContentDir(root);
    // Clears what was cached under the previous folder, so that the load below reads the new one.
    engine::ClearDataAssetCacheForTests();
    {
        engine::LogCapture log;
        auto clips = haptics::LoadClips("HE");
        ASSERT_FALSE(clips.empty());
        EXPECT_EQ(clips.back()->clipName, "Zap");
        // The file gives 2 for the second point, which is cut to 1. The duration is the time of
        // the last point, 0.25.
        EXPECT_FLOAT_EQ(clips.back()->points[1].amplitude, 1.0f) << "amplitudes are kept within 0..1";
        EXPECT_FLOAT_EQ(clips.back()->Duration(), 0.25f);
        for (auto* c : clips) EXPECT_NE(c->clipName, "Broken");
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                                 "Haptics: clip Broken has times, amplitudes and frequencies of different lengths"));
    }
    engine::SetContentDir(before);
    // Cleared again so that Zap does not linger in the cache for later tests.
    engine::ClearDataAssetCacheForTests();
    fs::remove_all(root);
}

}  // namespace
