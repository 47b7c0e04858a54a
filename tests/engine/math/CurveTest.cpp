// Keyed curves as the bike's tuning curves use them: cubic Hermite between keys, end values held.
#include <gtest/gtest.h>

#include <limits>

#include "engine/math/Curve.h"

using namespace engine;

TEST(CurveTest, CubicHermiteBetweenKeysWithTangents) {
    // Slope 2 leaving the first key, slope -1 arriving at the second, two seconds apart.
    AnimationCurve c{Keyframe(0, 0, 0, 2), Keyframe(2, 1, -1, 0)};
    struct Case {
        float t, expected;
    } cases[] = {
        {0, 0},
        {0.5f, 0.8125f},
        {1, 1.25f},
        {2, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.t);
        EXPECT_NEAR(c.Evaluate(k.t), k.expected, 1e-5f);
    }
    // The tangents are slopes in value per second at the keys.
    const float h = 1e-3f;
    EXPECT_NEAR((c.Evaluate(h) - c.Evaluate(0)) / h, 2.0f, 1e-2f);
    EXPECT_NEAR((c.Evaluate(2) - c.Evaluate(2 - h)) / h, -1.0f, 1e-2f);
}

TEST(CurveTest, DefaultTangentsAreFlatAndTheCurveEasesInAndOut) {
    AnimationCurve c{Keyframe(0, 0), Keyframe(1, 1)};
    EXPECT_NEAR(c.Evaluate(0.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(c.Evaluate(0.25f), 0.15625f, 1e-6f);  // 3s^2 - 2s^3
    EXPECT_NEAR(c.Evaluate(0.75f), 0.84375f, 1e-6f);
    Keyframe k;
    EXPECT_EQ(k.inTangent, 0.0f);
    EXPECT_EQ(k.outTangent, 0.0f);
}

TEST(CurveTest, OutsideTheKeyedRangeTheEndValuesHold) {
    AnimationCurve c{Keyframe(1, 5), Keyframe(2, 7, 3, 3), Keyframe(4, -1)};
    EXPECT_EQ(c.Evaluate(-100), 5.0f);
    EXPECT_EQ(c.Evaluate(1), 5.0f);
    EXPECT_EQ(c.Evaluate(4), -1.0f);
    EXPECT_EQ(c.Evaluate(1e9f), -1.0f);
    EXPECT_NEAR(c.Evaluate(2), 7.0f, 1e-6f);
}

TEST(CurveTest, SingleKeyAndEmptyCurves) {
    AnimationCurve one{Keyframe(3, 42, 5, 5)};
    for (float t : {-1.0f, 3.0f, 10.0f}) EXPECT_EQ(one.Evaluate(t), 42.0f) << t;
    AnimationCurve none;
    EXPECT_EQ(none.Evaluate(1), 0.0f);
}

TEST(CurveTest, LinearAndConstantHelpers) {
    AnimationCurve lin = AnimationCurve::Linear(0, 0, 2, 10);
    for (float t : {0.0f, 0.5f, 1.0f, 1.7f, 2.0f}) EXPECT_NEAR(lin.Evaluate(t), 5 * t, 1e-5f) << t;
    AnimationCurve flat = AnimationCurve::Constant(0, 1, 3);
    EXPECT_EQ(flat.Evaluate(0.3f), 3.0f);
}

TEST(CurveTest, KeysStaySortedByTime) {
    AnimationCurve c{Keyframe(2, 20), Keyframe(0, 0), Keyframe(1, 10)};
    ASSERT_EQ(c.length(), 3);
    EXPECT_EQ(c.keys()[0].time, 0.0f);
    EXPECT_EQ(c.keys()[2].time, 2.0f);
    EXPECT_EQ(c.AddKey(Keyframe(1.5f, 15)), 2);
    EXPECT_EQ(c.AddKey(Keyframe(-1, -10)), 0);
    EXPECT_EQ(c.length(), 5);
    EXPECT_NEAR(c.Evaluate(1.5f), 15.0f, 1e-6f);
}

TEST(CurveTest, NotANumberTimeDoesNotReadPastTheKeys) {
    // A NaN speed fed into a tuning curve must give a value from the curve, not memory past its end.
    AnimationCurve c{Keyframe(0, 1), Keyframe(1, 2)};
    EXPECT_EQ(c.Evaluate(std::numeric_limits<float>::quiet_NaN()), 1.0f);
}
