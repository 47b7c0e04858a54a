/*
 * Checks the static helpers of TovrinExtensions by calling them with small tables of inputs and
 * comparing the results with values worked out by hand. Most of the tests are plain functions,
 * while those on scene objects run in a test world that can be stepped frame by frame. Bad input
 * is expected to give a fallback result and an error in the log, so a LogCapture is opened around
 * such calls and its entries are counted or searched. Some helpers keep state between calls: the
 * random generator, the position in the colour sequence and switchIndex. The tests seed or reset
 * that state before relying on it, so their results do not hang on the order in which they run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "game/util/TovrinExtensions.h"
#include "tests/support/HeadlessWorld.h"

using engine::Color;
using engine::Vector2;
using engine::Vector2Int;
using engine::Vector3;
using engine::Vector3Int;
using engine::Vector4;
using Tovrin::Extensions::TovrinExtensions;

namespace {

// Absolute tolerance per component, for results that pass through sines, cosines or quaternions:
// the cosine of 90 degrees, for one, does not come out as an exact 0 in floats.
constexpr float kEps = 1e-4f;

// Opaque colour given in bytes, so that the 0 to 255 similarity checks can state their channels in
// the unit of their limit.
Color Color32To(uint8_t r, uint8_t g, uint8_t b) {
    return engine::Color32(r, g, b, 255).ToColor();
}

// Checks the axes one by one, so a failure names the axis. The tolerance therefore bounds each
// axis, not the distance between the points.
void ExpectNear(Vector3 a, Vector3 b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// ---------------------------------------------------------------- vectors
TEST(VectorHelpersTest, ComponentCopies) {
    // The inputs are const, so the helpers have to hand back a changed copy. Small whole numbers
    // are exact in floats, which is why exact comparison works here.
    const Vector2 v2{1, 2};
    EXPECT_TRUE(TovrinExtensions::SetX(v2, 5) == Vector2(5, 2));
    EXPECT_TRUE(TovrinExtensions::SetY(v2, 5) == Vector2(1, 5));
    EXPECT_TRUE(TovrinExtensions::AddX(v2, 5) == Vector2(6, 2));
    EXPECT_TRUE(TovrinExtensions::AddY(v2, -5) == Vector2(1, -3));
    const Vector3 v3{1, 2, 3};
    EXPECT_TRUE(TovrinExtensions::WithX(v3, 9).ExactlyEquals({9, 2, 3}));
    EXPECT_TRUE(TovrinExtensions::WithY(v3, 9).ExactlyEquals({1, 9, 3}));
    EXPECT_TRUE(TovrinExtensions::WithZ(v3, 9).ExactlyEquals({1, 2, 9}));
    const Vector4 v4{1, 2, 3, 4};
    EXPECT_TRUE(TovrinExtensions::WithW(v4, 9) == Vector4(1, 2, 3, 9));
    EXPECT_TRUE(TovrinExtensions::WithX(v4, 9) == Vector4(9, 2, 3, 4));
    EXPECT_EQ(TovrinExtensions::WithY(Vector2Int{1, 2}, 7), (Vector2Int{1, 7}));
    EXPECT_EQ(TovrinExtensions::WithZ(Vector3Int{1, 2, 3}, 7), (Vector3Int{1, 2, 7}));
}

TEST(VectorHelpersTest, ClosestCandidateOrNothingForAnEmptyList) {
    engine::LogCapture log;
    const std::vector<Vector3> candidates = {{10, 0, 0}, {0, 2, 0}, {0, -2, 0}, {1, 1, 1}};
    const struct {
        Vector3 from;
        Vector3 expected;
    } cases[] = {
        {{0, 0, 0}, {1, 1, 1}},  // |(1,1,1)| = 1.73 < 2
        {{0, 3, 0}, {0, 2, 0}},
        {{9, 0, 0}, {10, 0, 0}},
        {{0, -1.9f, 0}, {0, -2, 0}},
    };
    // Distance decides, not list order: from (0, -1.9, 0) the third candidate is 0.1 away, while
    // (1,1,1) is about 3.2 away.
    for (const auto& c : cases) {
        auto r = TovrinExtensions::GetClosestVector3From(c.from, candidates);
        ASSERT_TRUE(r.has_value());
        EXPECT_TRUE(r->ExactlyEquals(c.expected));
    }
    auto r2 = TovrinExtensions::GetClosestVector2From(Vector2{0, 0}, std::vector<Vector2>{{3, 0}, {0, 1}});
    ASSERT_TRUE(r2.has_value());
    EXPECT_TRUE(*r2 == Vector2(0, 1));
    // Has to stand before the empty-list call below, which writes its error into this same
    // capture.
    EXPECT_TRUE(log.Entries().empty());

    EXPECT_FALSE(TovrinExtensions::GetClosestVector3From(Vector3{}, std::vector<Vector3>{}).has_value());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "The list of other vectors is empty"));
}

// ---------------------------------------------------------------- angles
TEST(AngleHelpersTest, AnglesFromVectors) {
    // The float angle runs anticlockwise from +x in the range 0 to 360, and the vector's length
    // plays no part: (5,-5) gives 315. The signed form takes 360 off angles beyond 180, so 315
    // becomes -45 and 270 becomes -90, while exactly 180 stays positive.
    const struct {
        Vector3 dir;
        float angle;    // GetAngleFromVectorFloat
        int whole;      // GetAngleFromVector
        int signed180;  // GetAngleFromVector180
    } cases[] = {
        {{1, 0, 0}, 0, 0, 0},
        {{0, 1, 0}, 90, 90, 90},
        {{-1, 0, 0}, 180, 180, 180},
        {{0, -1, 0}, 270, 270, -90},
        {{1, 1, 0}, 45, 45, 45},
        {{5, -5, 0}, 315, 315, -45},
        {{1, 0.0001f, 0}, 0.0057f, 0, 0},
        {{1, -0.0001f, 0}, 359.9943f, 0, 0},  // 359.99 rounds to 0, not 360
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(TovrinExtensions::GetAngleFromVectorFloat(c.dir), c.angle, 1e-3f) << c.dir.x << "," << c.dir.y;
        EXPECT_EQ(TovrinExtensions::GetAngleFromVector(c.dir), c.whole) << c.dir.x << "," << c.dir.y;
        EXPECT_EQ(TovrinExtensions::GetAngleFromVector180(c.dir), c.signed180) << c.dir.x << "," << c.dir.y;
    }
    // The XZ form measures from +x towards +z and ignores y: the 7 has no effect, and (0, 7, 1)
    // gives 90.
    EXPECT_NEAR(TovrinExtensions::GetAngleFromVectorFloatXZ({0, 7, 1}), 90, 1e-3f);
    EXPECT_NEAR(TovrinExtensions::GetAngleFromVectorFloatXZ({-1, 0, -1}), 225, 1e-3f);
}

TEST(AngleHelpersTest, VectorsFromAnglesAndRotations) {
    // Angles outside 0 to 360 wrap: 450 is 360 + 90 and points along +y. The table holds whole
    // degrees, so the cast to int in the loop loses nothing and both forms can share one expected
    // vector.
    const struct {
        float degrees;
        Vector3 expected;
    } cases[] = {{0, {1, 0, 0}}, {90, {0, 1, 0}}, {180, {-1, 0, 0}}, {-90, {0, -1, 0}}, {450, {0, 1, 0}}};
    for (const auto& c : cases) {
        ExpectNear(TovrinExtensions::GetVectorFromAngle(c.degrees), c.expected);
        ExpectNear(TovrinExtensions::GetVectorFromAngleInt(static_cast<int>(c.degrees)), c.expected);
    }
    ExpectNear(TovrinExtensions::ApplyRotationToVector({1, 0, 0}, 90.0f), {0, 1, 0});
    // Given a direction instead of a number, the turn is that of the direction itself: +y stands
    // at 90 degrees, so the result matches the line above.
    ExpectNear(TovrinExtensions::ApplyRotationToVector({1, 0, 0}, Vector3{0, 1, 0}), {0, 1, 0});
    // Positive turns about y take +z towards +x.
    ExpectNear(TovrinExtensions::ApplyRotationToVectorXZ({0, 0, 1}, 90.0f), {1, 0, 0});
}

TEST(AngleHelpersTest, RandomDirectionsAreUnitAndInTheirPlane) {
    // A fixed seed makes the 200 rounds draw the same values on each run.
    engine::Random::InitState(7);
    for (int i = 0; i < 200; ++i) {
        Vector3 xy = TovrinExtensions::GetRandomDir();
        Vector3 xz = TovrinExtensions::GetRandomDirXZ();
        EXPECT_NEAR(xy.Magnitude(), 1.0f, 1e-5f);
        // The unused axis is compared exactly since it must be a plain 0, whereas the length
        // carries rounding from the sine and cosine.
        EXPECT_EQ(xy.z, 0.0f);
        EXPECT_NEAR(xz.Magnitude(), 1.0f, 1e-5f);
        EXPECT_EQ(xz.y, 0.0f);
        // Both corners have z = 3, so the drawn z has no room to vary and must be exactly 3. The
        // limits on x and y are inclusive.
        Vector3 p = TovrinExtensions::GetRandomPositionWithinRectangle({-1, 2, 3}, {1, 4, 3});
        EXPECT_GE(p.x, -1);
        EXPECT_LE(p.x, 1);
        EXPECT_GE(p.y, 2);
        EXPECT_LE(p.y, 4);
        EXPECT_EQ(p.z, 3);
    }
}

// ---------------------------------------------------------------- colours and hex text
TEST(ColourHelpersTest, HexDigits) {
    // Output is two digits with a leading zero, and input is clamped to a byte first: 300 gives FF
    // and -5 gives 00. For 171, 10 * 16 + 11 gives AB.
    const struct {
        int dec;
        const char* hex;
    } cases[] = {{0, "00"}, {9, "09"}, {171, "AB"}, {255, "FF"}, {300, "FF"}, {-5, "00"}};
    for (const auto& c : cases) EXPECT_EQ(TovrinExtensions::Dec_to_Hex(c.dec), c.hex) << c.dec;

    engine::LogCapture log;
    // Parsing takes either letter case and is not limited to a byte: 1A2B is 4096 + 2560 + 32 + 11
    // = 6699.
    const struct {
        const char* hex;
        int dec;
    } back[] = {{"FF", 255}, {"ab", 171}, {"0", 0}, {"1A2B", 6699}};
    for (const auto& c : back) EXPECT_EQ(TovrinExtensions::Hex_to_Dec(c.hex), c.dec) << c.hex;
    EXPECT_TRUE(log.Entries().empty());
    // Failure returns 0, the same as a valid "0", so the log is what tells them apart. The capture
    // was empty up to here, hence two entries for two bad texts.
    EXPECT_EQ(TovrinExtensions::Hex_to_Dec("zz"), 0);
    EXPECT_EQ(TovrinExtensions::Hex_to_Dec(""), 0);
    EXPECT_EQ(log.Entries().size(), 2u);

    EXPECT_EQ(TovrinExtensions::Dec01_to_Hex(1.0f), "FF");
    EXPECT_EQ(TovrinExtensions::Dec01_to_Hex(0.5f), "80");  // 127.5 rounds to the even 128
    // The way back is not exact: 0.5 became 80, which is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(TovrinExtensions::Hex_to_Dec01("80"), 128.0f / 255.0f, 1e-6f);
}

TEST(ColourHelpersTest, ColourTextBothWays) {
    // The second row has alpha 0 and checks that a fully transparent colour still keeps its green
    // channel, both in the text and on the way back.
    const struct {
        Color color;
        const char* rgb;
        const char* rgba;
    } cases[] = {
        {{1, 0, 0, 1}, "FF0000", "FF0000FF"},
        {{0, 1, 0, 0}, "00FF00", "00FF0000"},
        {engine::Color32(0x26, 0xa6, 0xd5, 0x80).ToColor(), "26A6D5", "26A6D580"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TovrinExtensions::GetStringFromColor(c.color), c.rgb);
        EXPECT_EQ(TovrinExtensions::GetStringFromColorWithAlpha(c.color), c.rgba);
        Color back = TovrinExtensions::GetColorFromString(c.rgba);
        // Compared as bytes, because the text holds eight bits per channel and that is the
        // precision a round trip can keep.
        EXPECT_EQ(back.ToColor32(), c.color.ToColor32());
    }
    EXPECT_EQ(TovrinExtensions::GetColorFromString("26a6d5"), engine::Color32(0x26, 0xa6, 0xd5, 255).ToColor())
        << "six digits give alpha 1";
    engine::LogCapture log;
    // Wrong lengths, letters outside hex and a leading # all give opaque black. GG0000 has a valid
    // length but several faults in reach of the parser, and must still log a single entry. The log
    // is cleared for each text so that the count belongs to that text alone.
    for (const char* bad : {"", "12345", "1234567", "GG0000", "#FF0000"}) {
        log.Clear();
        EXPECT_EQ(TovrinExtensions::GetColorFromString(bad), Color(0, 0, 0, 1)) << bad;
        EXPECT_EQ(log.Entries().size(), 1u) << bad;
    }
}

TEST(ColourHelpersTest, SequencialColoursCycleThroughTheNineInOrder) {
    const char* expected[] = {"26A6D5", "41D344", "E6E843", "E89543", "0F6AD0", "B35DB6", "C45947", "9447C4", "4756C4"};
    // The position in the sequence outlives a call, so an earlier user could have left it
    // anywhere. Two rounds of nine then show that the tenth call starts over at the first colour.
    TovrinExtensions::ResetSequencialColors();
    for (int round = 0; round < 2; ++round)
        for (const char* hex : expected)
            EXPECT_EQ(TovrinExtensions::GetStringFromColor(TovrinExtensions::GetSequencialColor()), hex);
    // After 18 calls the sequence is back at its start, where a reset would change nothing. This
    // extra call moves it to the second colour, so the check below really depends on the reset.
    TovrinExtensions::GetSequencialColor();
    TovrinExtensions::ResetSequencialColors();
    EXPECT_EQ(TovrinExtensions::GetStringFromColor(TovrinExtensions::GetSequencialColor()), "26A6D5");
}

TEST(ColourHelpersTest, RampsTintsAndSimilarity) {
    // Green rises from 0 to 1 over the first half while red stays full, then red falls over the
    // second half: 0.25 gives green 0.5, and 0.75 gives red 0.5.
    const struct {
        float v;
        Color expected;
    } ramp[] = {
        {0, {1, 0, 0, 1}}, {0.25f, {1, 0.5f, 0, 1}}, {0.5f, {1, 1, 0, 1}}, {0.75f, {0.5f, 1, 0, 1}}, {1, {0, 1, 0, 1}}};
    for (const auto& c : ramp) EXPECT_EQ(TovrinExtensions::GetRedGreenColor(c.v), c.expected) << c.v;
    EXPECT_EQ(TovrinExtensions::GetColor255(255, 0, 51), Color(1, 0, 0.2f, 1));
    EXPECT_EQ(TovrinExtensions::WithA(Color::red, 0.5f), Color(1, 0, 0, 0.5f));
    // The difference is the sum of the absolute channel differences, alpha included: 0.1 + 0 + 0.2
    // + 0.1 = 0.4.
    EXPECT_FLOAT_EQ(TovrinExtensions::GetColorDifference({0.1f, 0.2f, 0.3f, 1}, {0.2f, 0.2f, 0.1f, 0.9f}), 0.4f);
    EXPECT_TRUE(TovrinExtensions::IsColorSimilar({0.5f, 0.5f, 0.5f, 1}, {0.52f, 0.5f, 0.5f, 1}));
    EXPECT_FALSE(TovrinExtensions::IsColorSimilar({0.5f, 0.5f, 0.5f, 1}, {0.7f, 0.5f, 0.5f, 1}));
    // The limit is exclusive. Here the channels differ by 2 + 1 + 0 = 3, which is below 4; in the
    // next line they differ by 2 + 2 + 0 = 4, which no longer counts as similar.
    EXPECT_TRUE(TovrinExtensions::IsColorSimilar255(Color32To(10, 10, 10), Color32To(12, 11, 10), 4));
    EXPECT_FALSE(TovrinExtensions::IsColorSimilar255(Color32To(10, 10, 10), Color32To(12, 12, 10), 4));

    // The mask is opaque in the middle and transparent at both ends. Tinting colours the base
    // where the mask is opaque, masking keeps the base there and clears the rest, and replacing
    // puts the mask's own colour there and keeps the base elsewhere.
    const std::vector<Color> base = {Color::white, Color::white, Color::white};
    const std::vector<Color> mask = {Color::clear, Color::black, Color::clear};
    EXPECT_EQ(TovrinExtensions::TintColorArrayInsideMask(base, Color::red, mask),
              (std::vector<Color>{Color::white, Color::red, Color::white}));
    EXPECT_EQ(TovrinExtensions::MaskColorArrays(base, mask),
              (std::vector<Color>{Color::clear, Color::white, Color::clear}));
    EXPECT_EQ(TovrinExtensions::ReplaceColorArrays(base, mask),
              (std::vector<Color>{Color::white, Color::black, Color::white}));
}

// ---------------------------------------------------------------- text and numbers
TEST(TextHelpersTest, GroupedDigitsAndDollars) {
    // The sign stands before the dollar sign and takes no part in the grouping. The smallest
    // int64_t is listed because its magnitude is one more than the largest int64_t, so simply
    // negating it would overflow.
    const struct {
        int64_t n;
        const char* dots;
        const char* dollars;
    } cases[] = {
        {0, "0", "$0"},
        {999, "999", "$999"},
        {1000, "1.000", "$1.000"},
        {1234567, "1.234.567", "$1.234.567"},
        {-1500, "-1.500", "-$1.500"},
        {std::numeric_limits<int64_t>::min(), "-9.223.372.036.854.775.808", "-$9.223.372.036.854.775.808"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TovrinExtensions::GetMilliDots(c.n), c.dots);
        EXPECT_EQ(TovrinExtensions::GetDollars(c.n), c.dollars);
    }
}

TEST(TextHelpersTest, PercentRoundsHalvesToEven) {
    // Eighths are exact in binary, so these are true ties: 12.5 goes to 12, 37.5 to 38 and 62.5 to
    // 62. Values are not clamped, as 2.5 gives 250% and negative input keeps its sign.
    const struct {
        float f;
        const char* text;
    } cases[] = {{0, "0%"},       {0.5f, "50%"},     {1, "100%"},    {0.125f, "12%"}, {0.375f, "38%"},
                 {0.625f, "62%"}, {-0.125f, "-12%"}, {0.004f, "0%"}, {2.5f, "250%"}};
    for (const auto& c : cases) EXPECT_EQ(TovrinExtensions::GetPercentString(c.f), c.text) << c.f;
}

TEST(TextHelpersTest, SplitAndParse) {
    // Empty pieces are kept, between two separators as well as after a trailing one, and an empty
    // text gives one empty piece rather than no pieces.
    EXPECT_EQ(TovrinExtensions::SplitString("a,b,,c", ','), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(TovrinExtensions::SplitString("", ','), std::vector<std::string>{""});
    EXPECT_EQ(TovrinExtensions::SplitString("1::2::", "::"), (std::vector<std::string>{"1", "2", ""}));
    engine::LogCapture log;
    EXPECT_EQ(TovrinExtensions::Parse_Int(" 42 "), 42);
    EXPECT_FLOAT_EQ(TovrinExtensions::Parse_Float("2.5"), 2.5f);
    EXPECT_TRUE(log.Entries().empty());
    // Text that cannot be parsed returns the caller's fallback, or 0 when none is given, and logs
    // one entry. The spaces around 42 above are no fault.
    EXPECT_EQ(TovrinExtensions::Parse_Int("forty", -1), -1);
    EXPECT_FLOAT_EQ(TovrinExtensions::Parse_Float(""), 0.0f);
    EXPECT_EQ(log.Entries().size(), 2u);
}

TEST(TextHelpersTest, IdStringsUseTheirAlphabets) {
    // Seeded so that the check for full coverage cannot fail by chance. The 300 ids of 8
    // characters make 2400 draws, about 67 for each of the 36 characters.
    engine::Random::InitState(3);
    const std::string shortAlphabet = "0123456789abcdefghijklmnopqrstuvxywz";
    const std::string longAlphabet = shortAlphabet + "ABCDEFGHIJKLMNOPQRSTUVXYWZ";
    std::set<char> seen;
    for (int i = 0; i < 300; ++i) {
        std::string id = TovrinExtensions::GetIdString();
        ASSERT_EQ(id.size(), 8u);
        for (char c : id) {
            ASSERT_NE(shortAlphabet.find(c), std::string::npos) << id;
            seen.insert(c);
        }
    }
    EXPECT_EQ(seen.size(), shortAlphabet.size()) << "every character comes up";
    EXPECT_EQ(TovrinExtensions::GetIdStringLong().size(), 10u);
    std::string longId = TovrinExtensions::GetIdStringLong(40);
    ASSERT_EQ(longId.size(), 40u);
    for (char c : longId) EXPECT_NE(longAlphabet.find(c), std::string::npos);
    // A negative length counts as nothing to draw and gives an empty text.
    EXPECT_EQ(TovrinExtensions::GetIdStringLong(-3), "");
}

TEST(NumberHelpersTest, SmallConversions) {
    // These set the sign rather than flip it, so a number that is already negative stays as it is
    // two lines below.
    EXPECT_EQ(TovrinExtensions::ConvertToPositiveFloat(-3), 3);
    EXPECT_EQ(TovrinExtensions::ConvertToNegativeFloat(3), -3);
    EXPECT_EQ(TovrinExtensions::ConvertToNegativeFloat(-3), -3);
    EXPECT_EQ(TovrinExtensions::boolToInt(true), 1);
    EXPECT_TRUE(TovrinExtensions::intToBool(1));
    // 2 is false here, unlike C++'s own conversion, where a non-zero number is true.
    EXPECT_FALSE(TovrinExtensions::intToBool(2));
    bool b = false;
    // Toggle flips the caller's variable through a reference and also returns the new value, so
    // both are checked.
    EXPECT_TRUE(TovrinExtensions::Toggle(b));
    EXPECT_TRUE(b);
    // The maximum is 100 unless given: 50 / 100 = 0.5 and 5 / 20 = 0.25. The reverse multiplies:
    // 0.25 * 100 = 25 and 0.25 * 8 = 2.
    EXPECT_FLOAT_EQ(TovrinExtensions::Normalize01(50), 0.5f);
    EXPECT_FLOAT_EQ(TovrinExtensions::Normalize01(5, 20), 0.25f);
    EXPECT_FLOAT_EQ(TovrinExtensions::UnNormalize01(0.25f), 25);
    EXPECT_FLOAT_EQ(TovrinExtensions::UnNormalize01(0.25f, 8), 2);
    engine::LogCapture log;
    // A maximum of 0 would mean dividing by zero, so it yields 0 and an error instead of an
    // infinity.
    EXPECT_EQ(TovrinExtensions::Normalize01(5, 0), 0.0f);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Normalize01: the maximum is 0"));
    EXPECT_TRUE(TovrinExtensions::TestChance(100));
    EXPECT_FALSE(TovrinExtensions::TestChance(0));
    // Layers are bit numbers: 0 and 3 set 1 + 8 = 9, and removing them from 15 leaves 6. Layer 40
    // must have no effect; shifting a 32-bit int that far would be undefined.
    EXPECT_EQ(TovrinExtensions::WithLayers(0, {0, 3}), 9);
    EXPECT_EQ(TovrinExtensions::WithoutLayers(15, {0, 3, 40}), 6);
    EXPECT_EQ(TovrinExtensions::GetSortingOrder({0, 2.5f, 0}, 3), 5000);
}

// GoogleTest places the body of a test in a method called TestBody, so that is the caller's name
// expected in the log. Moving the call into a helper function would change the expected text.
TEST(DebugHelpersTest, ExecuteWithCallerNamesTheCallingFunction) {
    engine::LogCapture log;
    int ran = 0;
    TovrinExtensions::ExecuteWithCaller([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].text, "Action called from: TestBody");
    EXPECT_FALSE(TovrinExtensions::InEditor());
}

// ---------------------------------------------------------------- collections
TEST(CollectionHelpersTest, NextInSequenceCyclesWithTheCallersIndex) {
    const std::vector<std::string> lanes = {"left", "middle", "right"};
    int index = 0;
    std::vector<std::string> got;
    // The helper returns the item at the index and then advances the caller's variable. Seven
    // calls over three items leave it at 7 % 3 = 1.
    for (int i = 0; i < 7; ++i) got.push_back(TovrinExtensions::GetNextInSequence(lanes, index));
    EXPECT_EQ(got, (std::vector<std::string>{"left", "middle", "right", "left", "middle", "right", "left"}));
    EXPECT_EQ(index, 1);
    index = -1;
    EXPECT_EQ(TovrinExtensions::GetNextInSequence(lanes, index), "right") << "a negative index wraps";
    engine::LogCapture log;
    int i2 = 0;
    // With no item to return, the result is the element type's default value, 0 for an int, along
    // with an error.
    EXPECT_EQ(TovrinExtensions::GetNextInSequence(std::vector<int>{}, i2), 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Array cannot be null or empty."));
}

TEST(CollectionHelpersTest, ListHelpers) {
    std::vector<int> v = {3, 1, 3, 2, 1};
    // The first of equal items is kept, in order, and the result is a new list. The next line
    // shows that v is untouched: 2 is still at index 3, where the shortened list has it at 2.
    EXPECT_EQ(TovrinExtensions::RemoveDuplicates(v), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(TovrinExtensions::IndexOf(v, 2), 3);
    EXPECT_EQ(TovrinExtensions::IndexOf(v, 9), -1);
    TovrinExtensions::ArrayAdd(v, 7);
    EXPECT_EQ(v.back(), 7);
    EXPECT_TRUE(TovrinExtensions::IsValidIndex(v, 0));
    EXPECT_FALSE(TovrinExtensions::IsValidIndex(v, 6));
    EXPECT_FALSE(TovrinExtensions::IsValidIndex(v, -1));
    // ArrayAdd has brought v to six items. The index is wrapped in place: 13 % 6 = 1, and -1
    // becomes the last index, 5.
    int wrap = 13;
    EXPECT_TRUE(TovrinExtensions::IsValidIndexWithWrap(v, wrap));
    EXPECT_EQ(wrap, 1);
    wrap = -1;
    EXPECT_TRUE(TovrinExtensions::IsValidIndexWithWrap(v, wrap));
    EXPECT_EQ(wrap, 5);
    // An empty list has no index to wrap to, so the answer must be false.
    std::vector<int> none;
    EXPECT_FALSE(TovrinExtensions::IsValidIndexWithWrap(none, wrap));

    // The old content is replaced, not appended to: 42 goes, and v without its item at index 1
    // takes its place.
    std::vector<int> out = {42};
    EXPECT_TRUE(TovrinExtensions::AssignWithSkip(&v, &out, 1));
    EXPECT_EQ(out, (std::vector<int>{3, 3, 2, 1, 7}));
    engine::LogCapture log;
    // The element type is written out because it cannot be deduced from nullptr. A failed call
    // leaves the target alone, which is why it still has its five items at the end.
    EXPECT_FALSE(TovrinExtensions::AssignWithSkip<int>(nullptr, &out, 0));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "AssignWithSkip: One or more parameters are null."));
    EXPECT_EQ(out.size(), 5u);
}

TEST(CollectionHelpersTest, ShuffleIsASeededPermutation) {
    std::vector<int> a(20), b(20);
    for (int i = 0; i < 20; ++i) a[i] = b[i] = i;
    // Both shuffles draw from the one shared generator, so it is seeded again before the second;
    // otherwise that one would continue the sequence and the lists would differ.
    engine::Random::InitState(99);
    TovrinExtensions::Shuffle(a);
    engine::Random::InitState(99);
    TovrinExtensions::ShuffleArray(b);
    EXPECT_EQ(a, b);
    // Sorting must give back 0 to 19, which proves that no item was lost or doubled. The later
    // comparison with the untouched order then shows that the shuffle moved something.
    std::vector<int> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 20; ++i) EXPECT_EQ(sorted[i], i);
    std::vector<int> unchanged(20);
    for (int i = 0; i < 20; ++i) unchanged[i] = i;
    EXPECT_NE(a, unchanged);
    engine::LogCapture log;
    EXPECT_EQ(TovrinExtensions::GetRandom(std::vector<std::string>{}), "");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "GetRandom: the list is empty"));
    EXPECT_EQ(TovrinExtensions::GetRandomItem(std::vector<int>{5}), 5);
}

TEST(CollectionHelpersTest, SwitchRunsTheFirstMatchOrTheDefault) {
    // The value 2 has two cases and must run just the first. The handlers append to the text, so
    // an additional one running would show up as, say, "two-atwo-b".
    const struct {
        int value;
        std::string expected;
    } cases[] = {{1, "one"}, {2, "two-a"}, {3, "default"}};
    for (const auto& c : cases) {
        std::string ran;
        TovrinExtensions::Switch(c.value)
            .Case(1, [&] { ran += "one"; })
            .Case(2, [&] { ran += "two-a"; })
            .Case(2, [&] { ran += "two-b"; })
            .Default([&] { ran += "default"; })
            .Execute();
        EXPECT_EQ(ran, c.expected) << c.value;
    }
    // The counter is a public static that lasts between calls, so it is set to 0 first. With a
    // length of 3 the calls count 0, 1, 2 and start over.
    TovrinExtensions::switchIndex = 0;
    EXPECT_EQ(TovrinExtensions::SequenceSwitch(3), 0);
    EXPECT_EQ(TovrinExtensions::SequenceSwitch(3), 1);
    EXPECT_EQ(TovrinExtensions::SequenceSwitch(3), 2);
    EXPECT_EQ(TovrinExtensions::SequenceSwitch(3), 0);
    engine::LogCapture log;
    // A length of 0 has no valid position, so it falls back to 0 with one log entry.
    EXPECT_EQ(TovrinExtensions::SequenceSwitch(0), 0);
    EXPECT_EQ(log.Entries().size(), 1u);
}

// ---------------------------------------------------------------- random names
TEST(RandomNamesTest, FixedListsInTheirOrder) {
    // The repeats are part of the list: 77 entries hold 75 different names, and the draw test
    // below relies on the doubled ones coming up more often.
    const auto& names = TovrinExtensions::FirstNames();
    ASSERT_EQ(names.size(), 77u);
    EXPECT_EQ(names.front(), "Gabe");
    EXPECT_EQ(names[8], "Alex");
    EXPECT_EQ(names[34], "Chris");
    EXPECT_EQ(names.back(), "Jason");
    EXPECT_EQ(std::count(names.begin(), names.end(), "Alex"), 2);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Chris"), 2);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 75u) << "only Alex and Chris repeat";

    const auto& cities = TovrinExtensions::CityNames();
    ASSERT_EQ(cities.size(), 126u);
    EXPECT_EQ(cities.front(), "Alabama");
    EXPECT_EQ(cities[22], "Mount Loom");
    EXPECT_EQ(cities.back(), "New Clayton");
    EXPECT_EQ(std::set<std::string>(cities.begin(), cities.end()).size(), 126u);
}

TEST(RandomNamesTest, DrawsAreUniformOverTheLists) {
    engine::Random::InitState(2024);
    std::map<std::string, int> counts;
    // About 400 draws fall on each entry, so a name listed twice reaches about 800. The limit of
    // one and a half times a single name, about 600, lies well clear of both.
    const int draws = 77 * 400;
    for (int i = 0; i < draws; ++i) ++counts[TovrinExtensions::GetRandomName()];
    EXPECT_EQ(counts.size(), 75u);
    // Alex sits twice in the list: about twice as often as a name listed once.
    EXPECT_GT(counts["Alex"], counts["Gabe"] * 3 / 2);
    EXPECT_GT(counts["Chris"], counts["Jason"] * 3 / 2);
    for (int i = 0; i < 200; ++i) {
        std::string full = TovrinExtensions::GetRandomName(true);
        const size_t space = full.find(' ');
        ASSERT_NE(space, std::string::npos);
        // The long form is a name, a space, one capital and a dot, so it ends three characters
        // from the space: "Gabe K." has its space at 4 and a size of 7.
        ASSERT_EQ(full.size(), space + 3) << full;
        EXPECT_NE(std::string("ABCDEFGHIJKLMNOPQRSTUVXYWZ").find(full[space + 1]), std::string::npos);
        EXPECT_EQ(full.back(), '.');
        EXPECT_NE(std::find(TovrinExtensions::FirstNames().begin(), TovrinExtensions::FirstNames().end(),
                            full.substr(0, space)),
                  TovrinExtensions::FirstNames().end());
    }
    std::set<std::string> cities;
    // 3780 draws give about 30 for each of the 126 cities, enough to meet them all. They continue
    // the sequence seeded at the top, so changing the loops above changes these draws as well.
    for (int i = 0; i < 126 * 30; ++i) cities.insert(TovrinExtensions::GetRandomCityName());
    EXPECT_EQ(cities.size(), 126u);
}

// ---------------------------------------------------------------- scene objects and transforms
class SceneHelpersTest : public testing_support::WorldTest {};

// An empty component local to these tests, so a new object cannot already carry one.
struct Marker : engine::Component {};

TEST_F(SceneHelpersTest, ComponentsAndLookups) {
    auto* car = Make("Car");
    EXPECT_FALSE(TovrinExtensions::HasComponent<Marker>(car));
    Marker* m = TovrinExtensions::GetOrAddComponent<Marker>(car);
    ASSERT_NE(m, nullptr);
    // A second call has to find the component already there instead of adding another. The
    // overload taking a component works on the object that component sits on.
    EXPECT_EQ(TovrinExtensions::GetOrAddComponent<Marker>(car), m);
    EXPECT_EQ(TovrinExtensions::GetOrAddComponent<Marker>(static_cast<engine::Component*>(m)), m);
    EXPECT_TRUE(TovrinExtensions::HasComponent<Marker>(car));
    // The cast picks the overload, as a bare nullptr would fit both the object and the component
    // version. Null in gives null out.
    EXPECT_EQ(TovrinExtensions::GetOrAddComponent<Marker>(static_cast<engine::SceneObject*>(nullptr)), nullptr);
    // The name lookup has to find inactive root objects too, so this one is switched off first.
    auto* hidden = Make("Garage");
    hidden->SetActive(false);
    Make("Wheel", car->transform());
    EXPECT_EQ(TovrinExtensions::FindObjectByName("Garage"), hidden);
    EXPECT_EQ(TovrinExtensions::FindObjectByName("Wheel"), nullptr) << "roots only";
}

TEST_F(SceneHelpersTest, DestroyChildrenKeepsNamedOnes) {
    auto* root = Make("Root");
    // Two children share the name Seat, since the keep list goes by name and must spare both.
    for (const char* n : {"Door", "Seat", "Wheel", "Seat"}) Make(n, root->transform());
    TovrinExtensions::DestroyChildren(root->transform(), {"Seat"});
    // Destroyed children leave their parent at the end of the frame, so they can be counted only
    // after a step.
    Step();
    ASSERT_EQ(TovrinExtensions::ChildCount(root->transform()), 2);
    for (auto* c : root->transform()->children()) EXPECT_EQ(c->gameObject()->name(), "Seat");
    TovrinExtensions::DestroyChildrenRandomizeNames(root->transform());
    EXPECT_EQ(root->transform()->Find("Seat"), nullptr) << "renamed at once, gone at the end of the frame";
    Step();
    EXPECT_EQ(TovrinExtensions::ChildCount(root->transform()), 0);
}

// The steps build on one another: the pose that one check leaves on a or b is the starting point
// of the next, so their order matters.
TEST_F(SceneHelpersTest, PoseHelpers) {
    auto* a = Make("A");
    auto* b = Make("B");
    a->transform()->SetPosition({1, 2, 3});
    TovrinExtensions::SetY(a->transform(), 9);
    ExpectNear(a->transform()->position(), {1, 9, 3});
    // An axis given as nullopt keeps its value, so z alone changes. The object has no parent,
    // which makes its local and world positions the same.
    TovrinExtensions::SetLocalPosition(a->transform(), std::nullopt, std::nullopt, 5.0f);
    ExpectNear(a->transform()->localPosition(), {1, 9, 5});
    a->transform()->SetRotation(engine::Quaternion::Euler(0, 90, 0));
    a->transform()->SetLocalScale({2, 2, 2});
    TovrinExtensions::CloneTransformWorld(b->transform(), a->transform());
    ExpectNear(b->transform()->position(), {1, 9, 5});
    // Both objects face the same way here only because the clone took over the rotation as well as
    // the position.
    EXPECT_TRUE(TovrinExtensions::GetDirectionWithRespectTo(a->transform(), b->transform()));
    b->transform()->SetRotation(engine::Quaternion::Euler(0, 0, 0));
    EXPECT_FALSE(TovrinExtensions::GetDirectionWithRespectTo(a->transform(), b->transform())) << "90 degrees apart";
    // At 90 degrees the cosine is about 0, too low for the default limit but above -0.1.
    EXPECT_TRUE(TovrinExtensions::GetDirectionWithRespectTo(a->transform(), b->transform(), -0.1f));
    TovrinExtensions::ResetTransformation(a->transform());
    ExpectNear(a->transform()->localPosition(), Vector3::zero);
    ExpectNear(a->transform()->localScale(), Vector3::one);
    TovrinExtensions::RotateTowardsUp(b->transform(), {1, 0, 0});
    ExpectNear(b->transform()->up(), {1, 0, 0});

    // Length does not matter, as (0,0,5) counts like (0,0,1). At 45 degrees the cosine is 0.71 and
    // passes, while (1.8, 0, 1) gives 1 / 2.06 = 0.49 and fails, so the default limit lies between
    // the two.
    const struct {
        Vector3 a, b;
        bool same;
    } facing[] = {{{0, 0, 1}, {0, 0, 1}, true},  {{0, 0, 1}, {0, 0, 5}, true},   {{0, 0, 1}, {1, 0, 1}, true},
                  {{0, 0, 1}, {1, 0, 0}, false}, {{0, 0, 1}, {0, 0, -1}, false}, {{0, 0, 1}, {1.8f, 0, 1}, false}};
    for (const auto& f : facing) EXPECT_EQ(TovrinExtensions::GetDirectionWithRespectTo(f.a, f.b), f.same);
}

}  // namespace
