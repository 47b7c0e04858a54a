#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Mathf.h"

using namespace engine;

TEST(MathfTest, DegreeAndRadianFactorsAreTheTunedLiterals) {
    // Not derived from PI: the vehicle models were tuned with exactly these two numbers.
    EXPECT_EQ(Mathf::Deg2Rad, 0.017453292f);
    EXPECT_EQ(Mathf::Rad2Deg, 57.29578f);
    EXPECT_NEAR(180.0f * Mathf::Deg2Rad, 3.14159265f, 1e-6f);
    EXPECT_NEAR(Mathf::PI * Mathf::Rad2Deg, 180.0f, 1e-4f);
}

TEST(MathfTest, MoveTowardsOnScalars) {
    struct Case {
        float from, to, step, expected;
    } cases[] = {
        {0, 10, 3, 3},    // part way
        {0, 10, 10, 10},  // exactly the distance
        {0, 10, 15, 10},  // overshoot lands on target
        {10, 0, 3, 7},    // downwards
        {-2, -8, 2, -4},  // negative values
        {0, 10, -3, -3},  // a negative step moves away
        {10, 0, -3, 13}, {4, 4, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " by " << c.step);
        EXPECT_EQ(Mathf::MoveTowards(c.from, c.to, c.step), c.expected);
    }
}

TEST(MathfTest, LerpAngleTakesTheShortWayRoundWithoutWrappingTheResult) {
    struct Case {
        float a, b, t, expected;
    } cases[] = {
        {350, 10, 0.5f, 360},  // across north, result left unwrapped
        {350, 10, 1, 370},      {10, 350, 0.5f, 0},
        {10, 350, 1, -10},      {0, 180, 0.5f, 90},  // exactly half a turn goes the positive way
        {0, 181, 0.5f, -89.5f},                      // past half a turn goes the other way
        {0, 180, 2, 180},                            // factor clamped
        {0, 90, -1, 0},         {720, 10, 1, 730},   // whole turns in the difference are dropped
        {-90, 90, 0.25f, -45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " -> " << c.b << " at " << c.t);
        EXPECT_NEAR(Mathf::LerpAngle(c.a, c.b, c.t), c.expected, 1e-4f);
    }
}

TEST(MathfTest, DeltaAngleIsTheSignedShortestDifference) {
    struct Case {
        float from, to, expected;
    } cases[] = {
        {10, 350, -20}, {350, 10, 20}, {0, 180, 180}, {0, 181, -179}, {1080, 90, 90}, {0, -540, 180}, {45, 45, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        EXPECT_NEAR(Mathf::DeltaAngle(c.from, c.to), c.expected, 1e-4f);
    }
    EXPECT_EQ(Mathf::MoveTowardsAngle(350, 10, 5), 355);
    EXPECT_EQ(Mathf::MoveTowardsAngle(350, 10, 30), 10) << "within reach: lands on the target as given";
}

TEST(MathfTest, RepeatPingPongAndTriangleWave) {
    struct Repeat {
        float t, length, expected;
    } repeats[] = {{5, 3, 2},          {-1, 3, 2},           {3, 3, 0}, {0, 3, 0}, {7.5f, 2.5f, 0},
                   {-7.25f, 2, 0.75f}, {359.5f, 360, 359.5f}};
    for (const Repeat& c : repeats) {
        SCOPED_TRACE(testing::Message() << "Repeat(" << c.t << ", " << c.length << ")");
        EXPECT_NEAR(Mathf::Repeat(c.t, c.length), c.expected, 1e-5f);
    }
    // Never outside [0, length], even when round-off lands on the length itself.
    float r = Mathf::Repeat(-1e-8f, 360);
    EXPECT_GE(r, 0.0f);
    EXPECT_LE(r, 360.0f);

    struct Wave {
        float t, length, expected;
    } pingpongs[] = {{0, 2, 0}, {1, 2, 1}, {2, 2, 2}, {3, 2, 1}, {4, 2, 0}, {5, 2, 1}, {-1, 2, 1}, {2.5f, 2, 1.5f}};
    for (const Wave& c : pingpongs) {
        SCOPED_TRACE(testing::Message() << "PingPong(" << c.t << ", " << c.length << ")");
        EXPECT_NEAR(Mathf::PingPong(c.t, c.length), c.expected, 1e-5f);
    }

    // Rises from 0 to 1 over the first half of the period and falls back over the second.
    Wave triangles[] = {{0, 1, 0}, {0.25f, 1, 0.5f}, {0.5f, 1, 1}, {0.75f, 1, 0.5f},
                        {1, 1, 0}, {1.5f, 2, 0.5f},  {3, 2, 1},    {4.25f, 1, 0.5f}};
    for (const Wave& c : triangles) {
        SCOPED_TRACE(testing::Message() << "TriangleWave(" << c.t << ", period " << c.length << ")");
        EXPECT_NEAR(Mathf::TriangleWave(c.t, c.length), c.expected, 1e-5f);
    }
}

TEST(MathfTest, RoundToIntSendsHalvesToTheEvenNeighbour) {
    struct Case {
        float v;
        int expected;
    } cases[] = {{0.5f, 0},   {1.5f, 2},    {2.5f, 2},    {3.5f, 4},    {-0.5f, 0},    {-1.5f, -2},
                 {-2.5f, -2}, {2.4999f, 2}, {2.5001f, 3}, {99.5f, 100}, {100.5f, 100}, {-0.49f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(Mathf::RoundToInt(c.v), c.expected);
        EXPECT_EQ(Mathf::Round(c.v), static_cast<float>(c.expected));
    }
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(0.25f), 1);
}

TEST(MathfTest, SmoothStepClampAndInverseLerp) {
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.25f), 1.5625f);  // 3s^2 - 2s^3 = 0.15625
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, -1), 0);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 2), 10);
    EXPECT_EQ(Mathf::Clamp01(-0.1f), 0.0f);
    EXPECT_EQ(Mathf::Clamp01(1.1f), 1.0f);
    EXPECT_EQ(Mathf::Clamp(7, 0, 5), 5);
    EXPECT_EQ(Mathf::Lerp(2, 4, 1.5f), 4.0f);
    EXPECT_EQ(Mathf::LerpUnclamped(2, 4, 1.5f), 5.0f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(10, 20, 12.5f), 0.25f);
    EXPECT_EQ(Mathf::InverseLerp(3, 3, 7), 0.0f) << "an empty range must not divide by zero";
}

TEST(MathfTest, SmoothDampFollowsACriticallyDampedSpringWithoutOvershoot) {
    // A critically damped spring from rest: x(t) = target + (x0 - target)(1 + w t) e^(-w t), w = 2 / smoothTime.
    const float smoothTime = 0.2f, dt = 0.02f, target = 10;
    float x = 0, v = 0;
    for (int i = 1; i <= 100; ++i) {
        float before = x;
        x = Mathf::SmoothDamp(x, target, v, smoothTime, dt);
        ASSERT_GE(x, before) << "step " << i;
        ASSERT_LE(x, target) << "step " << i;
        if (i == 10) {
            float t = i * dt, w = 2 / smoothTime;
            float exact = target + (0 - target) * (1 + w * t) * std::exp(-w * t);
            EXPECT_NEAR(x, exact, 0.05f);
        }
    }
    EXPECT_NEAR(x, target, 1e-3f);
    // From above the target as well.
    x = 10;
    v = 0;
    for (int i = 0; i < 100; ++i) {
        x = Mathf::SmoothDamp(x, 0, v, smoothTime, dt);
        ASSERT_GE(x, 0.0f);
    }
    EXPECT_NEAR(x, 0, 1e-3f);
    // No time, no movement (time scale 0).
    v = 3;
    EXPECT_EQ(Mathf::SmoothDamp(1, 10, v, smoothTime, 0), 1.0f);
    // The optional speed limit caps how fast it closes in.
    v = 0;
    float capped = Mathf::SmoothDamp(0, 100, v, 1.0f, 0.1f, 5.0f);
    EXPECT_LE(capped, 0.5f + 1e-4f);
    EXPECT_GT(capped, 0.0f);
}

TEST(MathfTest, ApproximatelyAndSign) {
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-2.0f), -1.0f);
}
