/*
 * Checks which vibration effects the haptic source selects and plays, using the log lines it
 * writes in place of a real device. A source is created, its first frame loads the setup asset and
 * plays the first effect, and later calls select, replay or stop effects. Tests often clear the
 * log after that first frame, so that the start effect does not mix with what they check.
 */
#include <gtest/gtest.h>

#include "content/services/ServicesScreens.h"
#include "engine/core/Engine.h"
#include "game/services/HapticEffectSource.h"
#include "tests/game/services/ServicesFixture.h"

namespace {

using services_test::ServicesTest;

class HapticEffectSourceTest : public ServicesTest {
protected:
    // The effect kind is chosen before any frame runs, because the first Step already builds the
    // option list from it. Callers step themselves, so they can also test the state before start.
    HapticEffectSource* MakeSource(bool builtIn = true) {
        auto* src = Make("Haptics")->AddComponent<HapticEffectSource>();
        src->isBuiltInEffect = builtIn;
        return src;
    }
    int Plays(const std::string& what) { return log().Count("Haptics: would play " + what); }
};

TEST_F(HapticEffectSourceTest, TheFirstPresetPlaysOnceAtStartEvenWithVibrationOff) {
    prefs().SetInt(setup().vibrationPref, 0);
    std::vector<std::string> options;
    // Subscribed before the source takes its first frame, since the option list is announced
    // during that frame.
    auto sub = HapticEffectSource::OnResourcesLoaded.Subscribe(
        [&](HapticEffectSource*, const HapticEffectClipArgs& a) { options = a.options; });
    HapticEffectSource* src = MakeSource();
    Step();
    EXPECT_EQ(Plays("Preset 10001 Click, amplitude 255"), 1);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info,
                               "---->>>>Selected effect: Preset 10001 Click, amplitude 255 at index: 0<<<<----"));
    // Presets are numbered from 10001 and indexed from 0, so index 0 is 10001 and the last of the
    // 50, index 49, is 10050.
    ASSERT_EQ(options.size(), 50u);
    EXPECT_EQ(options.front(), "Click");
    EXPECT_EQ(options.back(), haptics::PresetName(10050));
    EXPECT_EQ(src->setupScriptable, &setup());
    EXPECT_EQ(HapticEffectSource::Instance(), src);
}

TEST_F(HapticEffectSourceTest, PlayFollowsTheStoredVibrationSwitch) {
    struct Case {
        const char* what;
        bool write;
        int stored;
        int plays;
    };
    // A switch that was never written counts as off, and any non-zero value as on, not just 1.
    const Case cases[] = {
        {"never written", false, 0, 0}, {"off", true, 0, 0}, {"on", true, 1, 1}, {"other non-zero", true, 7, 1}};
    for (const Case& c : cases) {
        prefs().DeleteAll();
        if (c.write) prefs().SetInt(setup().vibrationPref, c.stored);
        HapticEffectSource* src = MakeSource();
        Step();
        log().Clear();
        src->Play(10003);
        EXPECT_EQ(Plays("Preset 10003 Triple Click, amplitude 255"), c.plays) << c.what;
        engine::Destroy(src->gameObject());
        Step();
    }
}

TEST_F(HapticEffectSourceTest, PlayBeforeTheSetupAssetIsLoadedStaysQuiet) {
    prefs().SetInt(setup().vibrationPref, 1);
    HapticEffectSource* src = MakeSource();
    // No frame has run, so the key of the vibration switch is not yet known to the source.
    // Although the stored switch is on, both calls stay silent, and the message appears once, not
    // per call.
    src->Play(10001);
    src->Play(10001);
    EXPECT_EQ(Plays("Preset 10001"), 0);
    EXPECT_EQ(log().Count("Haptics: the setup asset is not loaded; vibration stays off"), 1);
}

TEST_F(HapticEffectSourceTest, ClipsAreSelectedByIndexAndAnIndexPastTheListKeepsThePreviousEffect) {
    std::vector<std::string> options;
    auto sub = HapticEffectSource::OnResourcesLoaded.Subscribe(
        [&](HapticEffectSource*, const HapticEffectClipArgs& a) { options = a.options; });
    HapticEffectSource* src = MakeSource(false);
    Step();
    ASSERT_FALSE(src->clips.empty());
    EXPECT_EQ(options.front(), "Engine Start");
    const std::string first = "Clip Engine Start (1 s), amplitude 255, frequency 0, loops -1, interval 1 s";
    EXPECT_EQ(Plays(first), 1);

    src->SelectEffect(1, 3);
    EXPECT_EQ(src->effect->clip(), src->clips[1]);
    EXPECT_EQ(src->effect->loopCount(), 3);
    const std::string second = src->effect->Description();

    log().Clear();
    src->SelectEffect(99, 1);
    // The log names the requested index 99 but describes the second clip as before, so the loop
    // count of 1 is not applied either. Comparing the whole log also shows that nothing was
    // played.
    EXPECT_EQ(log().Lines(),
              (std::vector<std::string>{"[info] ---->>>>Selected effect: " + second + " at index: 99<<<<----"}));
}

TEST_F(HapticEffectSourceTest, AnOutOfRangePresetIndexIsAConfigurationErrorNotACrash) {
    HapticEffectSource* src = MakeSource();
    Step();
    log().Clear();
    // With 50 presets the valid indices are 0 to 49, so 50 is the first one past the end. Both
    // calls must leave the start effect 10001 in place.
    src->SelectEffect(50, -1);
    src->SelectEffect(-1, -1);
    EXPECT_EQ(log().Count("Haptics: there is no preset at index 50"), 1);
    EXPECT_EQ(log().Count("Haptics: there is no preset at index -1"), 1);
    EXPECT_EQ(Plays(""), 0);
    EXPECT_EQ(src->effect->preset(), 10001);
}

TEST_F(HapticEffectSourceTest, ReplayAndStopActOnTheCurrentEffect) {
    HapticEffectSource* src = MakeSource();
    src->Play();
    src->Stop();
    EXPECT_TRUE(log().Entries().empty()) << "nothing to replay or stop before the first effect";
    Step();
    log().Clear();
    src->Play();
    src->Stop();
    // Replaying logs the description first and then the playback; comparing the full list fixes
    // this order.
    EXPECT_EQ(log().Lines(),
              (std::vector<std::string>{"[info] Preset 10001 Click, amplitude 255",
                                        "[info] Haptics: would play Preset 10001 Click, amplitude 255",
                                        "[info] Haptics: would stop Preset 10001 Click, amplitude 255"}));
}

TEST_F(HapticEffectSourceTest, TheContentSourceUsesThePresetsAndIsFoundByTheAccessor) {
    engine::SceneObject* root = content::BuildHaptics();
    Step();
    ASSERT_NE(HapticEffectSource::Instance(), nullptr);
    EXPECT_EQ(HapticEffectSource::Instance()->gameObject(), root);
    EXPECT_TRUE(HapticEffectSource::Instance()->isBuiltInEffect);
    // The start effect ignores the switch but a requested Play does not, so it is turned on here
    // to get the second playback.
    prefs().SetInt(setup().vibrationPref, 1);
    HapticEffectSource::Instance()->Play(10001);
    EXPECT_EQ(Plays("Preset 10001 Click, amplitude 255"), 2) << "once at start, once on request";
}

}  // namespace
