// The synthesiser: lengths, determinism, and the character of what it makes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/Synth.h"

using namespace engine;
using namespace engine::synth;

namespace {

// Counts the sign changes between neighbouring samples, which gives twice the frequency for each
// second of a plain tone. Zero counts as positive, so a wave that touches zero and turns back up
// adds nothing. Fewer than two samples give 0.
int ZeroCrossings(std::span<const float> s) {
    int n = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
    return n;
}

// Takes the largest absolute sample, so negative swings count too, and gives 0 for an empty span.
// A NaN sample loses the comparison inside std::max and leaves the result unchanged.
float Peak(std::span<const float> s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
}

}  // namespace

TEST(Synth, ClipsHaveTheRequestedLength) {
    struct Case {
        float duration, at;
        int rate;
    } cases[] = {{0.25f, 0, 22050}, {1.0f, 0, 44100}, {0.1f, 0.5f, 22050}, {0.0f, 0.0f, 22050}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " s at " << c.at);
        Synth s(c.rate);
        Tone t;
        t.duration = c.duration;
        s.Add(t, c.at);
        auto clip = s.Build("t");
        // The offset counts towards the length: 0.1 s placed at 0.5 s and 22050 Hz gives 0.6 *
        // 22050 = 13230 frames. A tone of zero duration is expected to leave the clip empty.
        const int64_t expected = c.duration > 0 ? std::llround((c.at + c.duration) * c.rate) : 0;
        EXPECT_NEAR(static_cast<double>(clip->frameCount()), static_cast<double>(expected), 1.0);
        EXPECT_NEAR(clip->length(), c.duration > 0 ? c.at + c.duration : 0.0f, 1.0f / c.rate * 1.5f);
    }
    EXPECT_NEAR(ChordLoop("m", {{60, 64, 67}, {65, 69, 72}, {67, 71, 74}}, 0.5f)->length(), 1.5f, 1e-4f);
    EXPECT_NEAR(EngineHumLoop("e", 90, 0.8f)->length(), 0.8f, 1e-4f);
    EXPECT_NEAR(NoiseBurst("n", 0.3f, 7)->length(), 0.3f, 1e-4f);
}

TEST(Synth, SameParametersGiveTheSameSamplesAndSeedsDiffer) {
    // The noise runs from 0.1 s to 0.3 s and so ends with the sweep. Only the seed varies between
    // calls, so any difference in the samples comes from the noise.
    auto make = [](uint64_t seed) {
        Synth s;
        Tone sweep;
        sweep.wave = Wave::Saw;
        sweep.frequency = 200;
        sweep.endFrequency = 800;
        sweep.duration = 0.3f;
        s.Add(sweep);
        Tone noise;
        noise.wave = Wave::Noise;
        noise.seed = seed;
        noise.brightness = 0.6f;
        noise.endBrightness = 0.1f;
        noise.duration = 0.2f;
        s.Add(noise, 0.1f);
        return s.Build("x");
    };
    auto a = make(3), b = make(3), c = make(4);
    // The lengths must match before the comparison below, because this form of std::equal reads as
    // many samples from the second range as the first one has.
    ASSERT_EQ(a->frameCount(), b->frameCount());
    EXPECT_TRUE(std::equal(a->samples().begin(), a->samples().end(), b->samples().begin()));
    EXPECT_FALSE(std::equal(a->samples().begin(), a->samples().end(), c->samples().begin()));
    auto e1 = EngineHumLoop("e", 80, 1.0f, 5), e2 = EngineHumLoop("e", 80, 1.0f, 5),
         e3 = EngineHumLoop("e", 80, 1.0f, 6);
    EXPECT_TRUE(std::equal(e1->samples().begin(), e1->samples().end(), e2->samples().begin()));
    EXPECT_FALSE(std::equal(e1->samples().begin(), e1->samples().end(), e3->samples().begin()));
}

TEST(Synth, ToneHasItsPitchAndASweepRises) {
    Synth s(22050);
    Tone t;
    t.frequency = 440;
    t.duration = 1.0f;
    // No attack, no decay, full sustain and no release: the level stays constant, so the crossings
    // depend on pitch alone.
    t.envelope = {0, 0, 1, 0};
    s.Add(t);
    EXPECT_NEAR(ZeroCrossings(s.samples()), 880, 3);

    Synth sw(22050);
    t.frequency = 200;
    t.endFrequency = 1600;
    sw.Add(t);
    const auto& v = sw.samples();
    // Comparing two stretches of equal length lets the raw counts stand in for average frequency.
    // Over these quarters a sweep with equal octaves per second gives a ratio of 8^0.75, about
    // 4.8, while a linear one gives only about 3.8, so the factor of 4 below tells them apart.
    const size_t q = v.size() / 4;
    const int first = ZeroCrossings(std::span(v).subspan(0, q));
    const int last = ZeroCrossings(std::span(v).subspan(3 * q, q));
    EXPECT_GT(last, first * 4) << "three octaves up: the last quarter crosses far more often";
}

TEST(Synth, EnvelopeRisesHoldsAndFadesToSilence) {
    // The fields are attack time, decay time, sustain level and release time. On a 1 s note the
    // release starts at 0.8 s, so 0.9 s is halfway down from 0.5 to silence, which is 0.25.
    Envelope e{0.1f, 0.1f, 0.5f, 0.2f};
    EXPECT_FLOAT_EQ(e.At(0, 1), 0);
    EXPECT_FLOAT_EQ(e.At(0.05f, 1), 0.5f);
    EXPECT_FLOAT_EQ(e.At(0.1f, 1), 1.0f);
    EXPECT_FLOAT_EQ(e.At(0.15f, 1), 0.75f);
    EXPECT_FLOAT_EQ(e.At(0.5f, 1), 0.5f);
    EXPECT_NEAR(e.At(0.9f, 1), 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(e.At(1.0f, 1), 0);
    // Too short a note: the stages shrink together, the peak still comes.
    EXPECT_NEAR(e.At(0.05f, 0.2f), 1.0f, 1e-5f);
    // The stages need 0.4 s but the note has 0.2 s, so each is halved: the attack peaks at 0.05 s
    // and the release takes the last 0.1 s. One millisecond before the end the level is about
    // 0.005.
    EXPECT_LT(e.At(0.199f, 0.2f), 0.01f);
}

TEST(Synth, ChordSharesItsVolumeAndMelodyPlacesNotesInTurn) {
    Synth c;
    Tone t;
    t.volume = 0.6f;
    t.duration = 0.5f;
    const int notes[] = {60, 64, 67};
    c.Chord(notes, t);
    // Three notes at the full 0.6 each could add up to 1.8. The upper bound shows that they share
    // the volume, the lower one that the chord isn't made too quiet.
    EXPECT_LE(Peak(c.samples()), 0.6f + 1e-5f);
    EXPECT_GT(Peak(c.samples()), 0.3f);

    Synth m(22050);
    t.envelope = {0, 0, 1, 0};
    const int melody[] = {69, 81};  // A4 then A5
    m.Melody(melody, 0.5f, t);
    const auto& v = m.samples();
    ASSERT_EQ(v.size(), 22050u);
    // Each note fills 0.5 s, or 11025 samples, so 440 Hz crosses zero about 440 times in the first
    // half and 880 Hz about 880 times in the second.
    EXPECT_NEAR(ZeroCrossings(std::span(v).subspan(0, 11025)), 440, 3);
    EXPECT_NEAR(ZeroCrossings(std::span(v).subspan(11025)), 880, 3);
}

TEST(Synth, LoopsMeetThemselvesWithoutAClick) {
    auto hum = EngineHumLoop("engine", 73.0f, 0.75f, 9);
    auto s = hum->samples();
    // When the clip loops, the last sample is followed by the first. That jump is measured against
    // the largest step inside the clip, since a fixed limit would depend on pitch and loudness.
    float maxStep = 0;
    for (size_t i = 1; i < s.size(); ++i) maxStep = std::max(maxStep, std::fabs(s[i] - s[i - 1]));
    EXPECT_LE(std::fabs(s.front() - s.back()), maxStep * 1.01f) << "the seam is no bigger than any other step";
    EXPECT_NEAR(Peak(s), 0.6f, 1e-4f);

    auto music = ChordLoop("music", {{57, 60, 64}, {53, 57, 60}}, 0.4f);
    EXPECT_LT(std::fabs(music->samples().front()), 1e-3f);
    EXPECT_LT(std::fabs(music->samples().back()), 1e-2f);
}

TEST(Synth, EveryWaveStaysInRangeAndNormalizeScales) {
    for (Wave w : {Wave::Sine, Wave::Square, Wave::Triangle, Wave::Saw, Wave::Noise}) {
        Synth s;
        Tone t;
        t.wave = w;
        t.volume = 2.0f;  // deliberately too loud
        // The second copy starts 0.05 s later and overlaps the first, so the sum can go further
        // beyond the range than one tone would.
        s.Add(t).Add(t, 0.05f);
        auto clip = s.Build("w");
        EXPECT_LE(Peak(clip->samples()), 1.0f);
        // Normalize works on the synth's own samples, which are still there after Build.
        s.Normalize(0.5f);
        EXPECT_NEAR(Peak(s.samples()), 0.5f, 1e-5f);
    }
    EXPECT_NEAR(NoteFrequency(69), 440.0f, 1e-3f);
    EXPECT_NEAR(NoteFrequency(57), 220.0f, 1e-3f);
    // Note 60 lies nine semitones below note 69: 440 * 2^(-9/12) is about 261.626 Hz.
    EXPECT_NEAR(NoteFrequency(60), 261.626f, 1e-2f);
}
