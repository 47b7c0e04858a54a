// Emergency lights: the lamps blink once a second in real time, together or in turn, and stay off
// once switched off; the strobe fades the lamp materials' alpha on its game-time pattern.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/traffic/PlayAudio.h"
#include "game/traffic/PoliceLightEffect.h"
#include "game/traffic/PoliceSirenWithMaterial.h"
#include "tests/support/HeadlessWorld.h"

namespace {

using engine::SceneObject;

// Runs the lamp blinker, the material strobe and the sound buttons in a headless world, stepping
// time by hand and reading the resulting state. The blinker tests share the car that Lamps builds
// and compare its two lamps as a short text from State. The strobe is checked twice: its pattern
// as plain functions of time, then its effect on real materials over many steps. The sound test
// needs an audio manager in the world before a button is pressed.
class PoliceTest : public testing_support::WorldTest {
protected:
    // The car is inactive while the component is added and its fields are filled, so the effect is
    // first enabled with both lamps and the mode already in place.
    PoliceLightEffect* Lamps(bool alternate) {
        SceneObject* car = Make("Police");
        car->SetActive(false);
        red = Make("Red", car->transform());
        blue = Make("Blue", car->transform());
        auto* fx = car->AddComponent<PoliceLightEffect>();
        fx->Light1 = red;
        fx->Light2 = blue;
        fx->CheckPolice = alternate;
        car->SetActive(true);
        return fx;
    }
    // One character per lamp, red first: "R-" is red alone, "--" is both dark.
    std::string State() const { return std::string(red->activeSelf() ? "R" : "-") + (blue->activeSelf() ? "B" : "-"); }
    SceneObject* red = nullptr;
    SceneObject* blue = nullptr;
};

TEST_F(PoliceTest, AlternatingLampsSwapEverySecondOfRealTimeEvenWhileTheGameIsPaused) {
    Lamps(true);
    Step();
    EXPECT_EQ(State(), "R-");
    // Game time stands still from here, so lamps that still swap must be counting real time.
    engine::Time::SetTimeScale(0);
    std::string seen;
    // Sample the middle of each of the next four seconds.
    StepSeconds(0.5f);
    // The half second before the loop puts the samples near 1.5, 2.5, 3.5 and 4.5 s. Red has the
    // even seconds and blue the odd ones, which gives -B, R-, -B, R-. Sampling far from a swap
    // keeps one step of drift from changing the answer.
    for (int s = 0; s < 4; ++s) {
        StepSeconds(1.0f);
        seen += State() + " ";
    }
    engine::Time::SetTimeScale(1);
    EXPECT_EQ(seen, "-B R- -B R- ");
}

TEST_F(PoliceTest, LampsTogetherBlinkOnAndOffEachSecond) {
    Lamps(false);
    Step();
    EXPECT_EQ(State(), "RB");
    StepSeconds(1.0f);
    EXPECT_EQ(State(), "--");
    StepSeconds(1.0f);
    EXPECT_EQ(State(), "RB");
}

TEST_F(PoliceTest, SwitchedOffTheLampsStayOff) {
    PoliceLightEffect* fx = Lamps(true);
    Step();
    fx->OnLightDisable();
    EXPECT_FALSE(fx->blinking());
    // Five half seconds span 2.5 s, more than two blink periods, so a lamp that came back on would
    // be caught.
    for (int i = 0; i < 5; ++i) {
        StepSeconds(0.5f);
        EXPECT_EQ(State(), "--");
    }
}

struct FlashCase {
    double t;
    bool red, blue;
};
class StrobePattern : public ::testing::TestWithParam<FlashCase> {};

TEST_P(StrobePattern, BlueEveryThirdTwentiethRedOnlyInEvenSeconds) {
    const FlashCase c = GetParam();
    EXPECT_EQ(PoliceSirenWithMaterial::RedFlashAt(c.t), c.red) << c.t;
    EXPECT_EQ(PoliceSirenWithMaterial::BlueFlashAt(c.t), c.blue) << c.t;
}

// Each row follows from the twentieth of a second that t falls in. 0.16 is in number 3, divisible
// by three, and in second 0, so both flash. 1.06 is in number 21, also divisible, but second 1 is
// odd, so blue flashes alone. 1.01 is in number 20, so neither does. The times stay clear of the
// slot edges, where rounding could pick the neighbour.
INSTANTIATE_TEST_SUITE_P(Times, StrobePattern,
                         ::testing::Values(FlashCase{0.01, true, true}, FlashCase{0.06, false, false},
                                           FlashCase{0.12, false, false}, FlashCase{0.16, true, true},
                                           FlashCase{1.01, false, false}, FlashCase{1.06, false, true},
                                           FlashCase{1.11, false, false}, FlashCase{1.21, false, true},
                                           FlashCase{2.11, true, true}));

TEST_F(PoliceTest, TheStrobeGlowsOnItsPatternAndFadesOutWithinAFewFramesWhenOff) {
    SceneObject* car = Make("Strobe");
    car->SetActive(false);
    // Each lamp gets a material of its own, so the two alphas can be told apart, and starts at
    // alpha 0, so a glow can only come from the strobe.
    auto lamp = [&](const char* n) {
        SceneObject* o = Make(n, car->transform());
        auto* r = o->AddComponent<engine::MeshRenderer>();
        auto m = std::make_shared<engine::Material>();
        m->SetColor(engine::Color(1, 0, 0, 0));
        r->SetSharedMaterial(m);
        return r;
    };
    engine::MeshRenderer* redLamp = lamp("RedLamp");
    engine::MeshRenderer* blueLamp = lamp("BlueLamp");
    auto* strobe = car->AddComponent<PoliceSirenWithMaterial>();
    strobe->redLights.emplace_back(redLamp);
    strobe->blueLights.emplace_back(blueLamp);
    strobe->SetSiren(SirenMode::On);
    car->SetActive(true);
    float peakRed = 0, peakBlue = 0;
    for (int i = 0; i < 120; ++i) {
        Step();
        // The peak is kept because the alpha rises and falls; a single sample could land in a dark
        // gap.
        peakRed = std::max(peakRed, strobe->redMaterials[0]->color().a);
        peakBlue = std::max(peakBlue, strobe->blueMaterials[0]->color().a);
    }
    EXPECT_GT(peakRed, 0.5f);
    EXPECT_GT(peakBlue, 0.5f);
    EXPECT_FLOAT_EQ(strobe->blueMaterials[0]->color().r, 1);  // only the alpha moves
    strobe->SetSiren(SirenMode::Off);
    // The fade is spread over frames, so the alpha is checked after four steps and not straight
    // after the switch.
    Step(4);
    EXPECT_LT(strobe->redMaterials[0]->color().a, 0.01f);
    EXPECT_LT(strobe->blueMaterials[0]->color().a, 0.01f);
}

TEST_F(PoliceTest, EachSoundButtonPlaysItsSoundWhereTheVehicleIsThroughThePooledEmitters) {
    Tovrin::AudioSystem::AudioManager::ResetForTests();
    auto* manager = Make("AudioManager")->AddComponent<Tovrin::AudioSystem::AudioManager>();
    Step();
    // The lambda captures name and seconds by value because the template keeps it after this
    // function has returned. The name pointer stays valid since the callers pass string literals.
    auto clipTemplate = [](const char* name, float seconds) {
        return engine::MakeTemplate(name, [name, seconds] {
            SceneObject* o = SceneObject::Create(name);
            engine::synth::Tone t;
            t.duration = seconds;
            o->AddComponent<Tovrin::AudioSystem::SingleAudioClip>()->audioClip =
                engine::synth::Synth().Add(t).Build(name);
            return o;
        });
    };
    SceneObject* car = SceneObject::Create("Patrol", engine::Vector3{12, 0, -4});
    car->SetActive(false);
    auto* sounds = car->AddComponent<PlayAudio>();
    sounds->singleAudioData.audioClip = clipTemplate("horn", 0.5f);
    sounds->loopAudioData.audioClip = clipTemplate("wail", 2.0f);
    sounds->loopAudioData.loop = true;
    car->SetActive(true);
    sounds->OnPlaySingleAudioButton();
    sounds->OnPlayLoopAudioButton();
    // An ASSERT, because the checks below index emitters 0 and 1.
    ASSERT_EQ(manager->activeAudioEmitters.size(), 2u);
    for (auto& e : manager->activeAudioEmitters) {
        ASSERT_TRUE(e);
        EXPECT_LT(engine::Vector3::Distance(e->transform()->position(), {12, 0, -4}), 1e-4f);
        ASSERT_TRUE(e->audioSource);
        EXPECT_TRUE(e->audioSource->isPlaying());
    }
    // The emitters stand in the order of the button presses, and each points at the component's
    // own data: the addresses are compared, not the contents.
    EXPECT_EQ(manager->activeAudioEmitters[0]->Data(), &sounds->singleAudioData);
    EXPECT_EQ(manager->activeAudioEmitters[1]->Data(), &sounds->loopAudioData);
    Tovrin::AudioSystem::AudioManager::ResetForTests();
}

}  // namespace
