// The vector rules the bike model was tuned against: thresholds and results are pinned exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/Vector.h"
#include "tests/engine/math/MathExpect.h"

using namespace engine;
using math_testing::ExpectVec;
using math_testing::ExpectVec2;
using math_testing::ExpectVecExact;

namespace {
// 1.5 * 2^-75: its square rounds to the smallest positive float exactly, so it is the shortest usable axis.
const float kShortestUsable = std::ldexp(1.5f, -75);
// 2^-75: its square (2^-150) rounds to zero, just below the smallest positive float.
const float kTooShort = std::ldexp(1.0f, -75);
}  // namespace

// When this fails, the threshold rows in the projection tests no longer test what they say, so
// look here before looking there.
TEST(VectorTest, ThresholdInputsSquareToWhatTheTablesAssume) {
    // The tables below rely on these float facts; if a platform flushed denormals they would not hold.
    EXPECT_EQ(kShortestUsable * kShortestUsable, std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(kTooShort * kTooShort, 0.0f);
    // This is about 1.4e-45, not the rounding step near 1 that std::numeric_limits calls epsilon.
    EXPECT_EQ(Mathf::Epsilon, std::numeric_limits<float>::denorm_min());
}

// A vector too short to have a meaningful direction gives zero, so callers cannot count on a unit
// result. The rule goes by length and not by component: (0, -3e-6, 4e-6) is 5e-6 long and gives
// zero, while (0, -6e-5, 8e-5) is 1e-4 long and gives (0, -0.6, 0.8).
TEST(VectorTest, NormalizeGivesZeroAtOrBelowTenMicrometres) {
    // The "exactly at" row needs the length of (1e-5, 0, 0) to come out as 1e-5 itself.
    ASSERT_EQ(Vector3(1e-5f, 0, 0).Magnitude(), 1e-5f);
    struct Case {
        Vector3 in;
        Vector3 expected;
    } cases[] = {
        {{0.99e-5f, 0, 0}, Vector3::zero},    // just below
        {{1e-5f, 0, 0}, Vector3::zero},       // exactly at the threshold: still zero
        {{1.01e-5f, 0, 0}, {1, 0, 0}},        // just above
        {{0, -3e-6f, 4e-6f}, Vector3::zero},  // length 5e-6 spread over two axes
        {{0, -6e-5f, 8e-5f}, {0, -0.6f, 0.8f}}, {{3, 4, 0}, {0.6f, 0.8f, 0}}, {{0, 0, -2}, {0, 0, -1}},
        {Vector3::zero, Vector3::zero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.in.x << ", " << c.in.y << ", " << c.in.z << ")");
        ExpectVec(Vector3::Normalize(c.in), c.expected);
        // The static and the member form are held to the same table so that they cannot drift
        // apart.
        ExpectVec(c.in.Normalized(), c.expected);
        // The 2-D form follows the same rule.
        if (c.in.z == 0) ExpectVec2(Vector2(c.in.x, c.in.y).Normalized(), Vector2(c.expected.x, c.expected.y));
    }
}

// The part of v along n is taken away, and dividing by n.n makes the length and sign of n drop
// out. For v = (1, 5, 3) and n = (0, 2, 0), v.n / n.n is 10 / 4 = 2.5, and 2.5 * n = (0, 5, 0)
// leaves (1, 0, 3). A normal whose square is zero defines no plane, so v comes back as it is.
TEST(VectorTest, ProjectOnPlaneUsesTheSmallestPositiveFloatAndAcceptsNonUnitNormals) {
    struct Case {
        const char* what;
        Vector3 v, n, expected;
    } cases[] = {
        {"unit normal", {1, 5, 3}, {0, 1, 0}, {1, 0, 3}},
        {"long normal", {1, 5, 3}, {0, 2, 0}, {1, 0, 3}},
        {"negative long normal", {1, 2, 3}, {0, 0, -10}, {1, 2, 0}},
        {"diagonal normal", {2, 0, 0}, {1, 1, 0}, {1, -1, 0}},
        {"zero normal keeps v", {1, 2, 3}, {0, 0, 0}, {1, 2, 3}},
        {"normal squaring to zero keeps v", {8, 2, 3}, {kTooShort, 0, 0}, {8, 2, 3}},
        // n.n equals the smallest positive float: the projection runs, and its denormal division is exact
        // here: v.n / n.n * n = 1.5 * 2^-72 / 2^-149 * 1.5 * 2^-75 = 9.
        {"shortest usable normal projects", {8, 2, 3}, {kShortestUsable, 0, 0}, {-1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectVecExact(Vector3::ProjectOnPlane(c.v, c.n), c.expected);
    }
}

// The counterpart of ProjectOnPlane: for the same v and axis the two results add up to v. That
// holds at the threshold too, where (9, 0, 0) and (-1, 2, 3) make (8, 2, 3), and below it, where
// this one gives zero and the other keeps v. Change the two limits together.
TEST(VectorTest, ProjectOnAxisGivesZeroForAnAxisBelowTheSmallestPositiveFloat) {
    struct Case {
        const char* what;
        Vector3 v, axis, expected;
    } cases[] = {
        {"unit axis", {1, 5, 3}, {0, 1, 0}, {0, 5, 0}},
        {"long axis", {1, 5, 3}, {0, 2, 0}, {0, 5, 0}},
        {"opposite axis", {1, 5, 3}, {0, -4, 0}, {0, 5, 0}},
        {"diagonal axis", {2, 0, 0}, {1, 1, 0}, {1, 1, 0}},
        {"perpendicular", {1, 0, 0}, {0, 0, 3}, {0, 0, 0}},
        {"zero axis", {1, 2, 3}, {0, 0, 0}, {0, 0, 0}},
        {"axis squaring to zero", {8, 2, 3}, {kTooShort, 0, 0}, {0, 0, 0}},
        {"shortest usable axis", {8, 2, 3}, {kShortestUsable, 0, 0}, {9, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectVecExact(Vector3::Project(c.v, c.axis), c.expected);
    }
}

// From the origin to (3, 4, 0) is 5, so a step of 2 covers 2 / 5 of the way and gives (1.2, 1.6,
// 0), and a step of -1 goes back to (-0.6, -0.8, 0). With no distance left there is no direction
// to back away in, so even a negative step stays put.
TEST(VectorTest, MoveTowardsStopsOnTheTargetAndMovesAwayOnANegativeStep) {
    struct Case {
        const char* what;
        Vector3 from, to;
        float step;
        Vector3 expected;
    } cases[] = {
        {"part way", {0, 0, 0}, {3, 4, 0}, 2, {1.2f, 1.6f, 0}},
        {"exactly the distance", {0, 0, 0}, {3, 4, 0}, 5, {3, 4, 0}},
        {"overshoot lands on target", {0, 0, 0}, {3, 4, 0}, 6, {3, 4, 0}},
        {"negative step moves away", {0, 0, 0}, {3, 4, 0}, -1, {-0.6f, -0.8f, 0}},
        {"already there", {1, 2, 3}, {1, 2, 3}, -1, {1, 2, 3}},
        {"zero step stays", {1, 1, 1}, {5, 1, 1}, 0, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectVec(Vector3::MoveTowards(c.from, c.to, c.step), c.expected);
        // In each row from and to have the same z, so dropping it leaves the distance and the
        // expected x and y as they were.
        ExpectVec2(Vector2::MoveTowards(Vector2(c.from.x, c.from.y), Vector2(c.to.x, c.to.y), c.step),
                   Vector2(c.expected.x, c.expected.y));
    }
    // Exactly on the target, not within round-off of it.
    EXPECT_TRUE(Vector3::MoveTowards({0.1f, 0.2f, 0.3f}, {1.7f, -2.9f, 0.3f}, 100).ExactlyEquals({1.7f, -2.9f, 0.3f}));
}

// The cut-off applies to the product of the two lengths, not to either one alone. Two vectors of
// 1e-8 multiply to 1e-16 and give 0, two of 1e-7 multiply to 1e-14 and give 90, and a vector of
// 2e-15 still counts next to a unit one.
TEST(VectorTest, UnsignedAngleIsZeroForNearZeroVectors) {
    struct Case {
        const char* what;
        Vector3 a, b;
        float expected;
    } cases[] = {
        {"right angle", {1, 0, 0}, {0, 1, 0}, 90},
        {"opposite", {1, 0, 0}, {-2, 0, 0}, 180},
        {"same", {0, 3, 0}, {0, 1, 0}, 0},
        {"45 degrees", {1, 0, 0}, {1, 1, 0}, 45},
        {"135 degrees", {0, 0, 1}, {0, 1, -1}, 135},
        {"zero vector", {0, 0, 0}, {1, 0, 0}, 0},
        {"lengths multiply below 1e-15", {1, 0, 0}, {0, 9e-16f, 0}, 0},
        {"lengths multiply above 1e-15", {1, 0, 0}, {0, 2e-15f, 0}, 90},
        {"two tiny vectors", {1e-8f, 0, 0}, {0, 1e-8f, 0}, 0},
        {"two small vectors", {1e-7f, 0, 0}, {0, 1e-7f, 0}, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(Vector3::Angle(c.a, c.b), c.expected, 1e-3f);
        // Without a sign, the order of the arguments must not matter.
        EXPECT_NEAR(Vector3::Angle(c.b, c.a), c.expected, 1e-3f);
    }
    EXPECT_NEAR(Vector2::Angle({1, 0}, {-1, 0}), 180.0f, 1e-3f);
    EXPECT_EQ(Vector2::Angle({0, 0}, {0, 1}), 0.0f);
    // The sign is that of the turn about the given axis: forward to right about up is positive,
    // like a positive yaw, and swapping the vectors negates it.
    EXPECT_NEAR(Vector3::SignedAngle({0, 0, 1}, {1, 0, 0}, Vector3::up), 90.0f, 1e-3f);
    EXPECT_NEAR(Vector3::SignedAngle({1, 0, 0}, {0, 0, 1}, Vector3::up), -90.0f, 1e-3f);
}

// Taken in the cycle right, up, forward, the cross product of two neighbours is the next axis;
// swapping the arguments would flip the sign.
TEST(VectorTest, CrossFollowsTheLeftHandedAxes) {
    ExpectVecExact(Vector3::Cross(Vector3::up, Vector3::forward), Vector3::right);
    ExpectVecExact(Vector3::Cross(Vector3::forward, Vector3::right), Vector3::up);
    ExpectVecExact(Vector3::Cross(Vector3::right, Vector3::up), Vector3::forward);
    // 4 - 10 + 18 = 12.
    EXPECT_EQ(Vector3::Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
    EXPECT_EQ(Vector3::Distance({1, 1, 1}, {4, 5, 1}), 5.0f);
}

TEST(VectorTest, LerpClampsTheFactorAndLerpUnclampedDoesNot) {
    ExpectVec(Vector3::Lerp({0, 0, 0}, {10, -10, 2}, 0.25f), {2.5f, -2.5f, 0.5f});
    ExpectVec(Vector3::Lerp({0, 0, 0}, {10, -10, 2}, 3.0f), {10, -10, 2});
    ExpectVec(Vector3::Lerp({0, 0, 0}, {10, -10, 2}, -1.0f), {0, 0, 0});
    ExpectVec(Vector3::LerpUnclamped({0, 0, 0}, {10, -10, 2}, 2.0f), {20, -20, 4});
    ExpectVec2(Vector2::Lerp({0, 0}, {4, 8}, 1.5f), {4, 8});
}

// 240 frames of 1/60 s make four seconds, twenty times the smoothing time of 0.2, which is ample
// for the starting distance of 13 to shrink below 1e-3.
TEST(VectorTest, SmoothDampApproachesWithoutOvershootAndStandsStillWithoutTime) {
    const Vector3 start(0, 0, 0), target(3, -4, 12);
    Vector3 pos = start, vel;
    float last = Vector3::Distance(pos, target);
    for (int i = 0; i < 240; ++i) {
        // vel carries the motion from one call to the next and is updated by each, so it has to
        // live outside the loop.
        pos = Vector3::SmoothDamp(pos, target, vel, 0.2f, 1.0f / 60.0f);
        float d = Vector3::Distance(pos, target);
        // The distance may shrink or hold but not grow; the margin absorbs rounding once the
        // position has settled.
        ASSERT_LE(d, last + 1e-6f) << "frame " << i;
        // Past the target would make this positive.
        ASSERT_LE(Vector3::Dot(target - start, pos - target), 1e-5f) << "frame " << i;
        last = d;
    }
    EXPECT_LT(last, 1e-3f);
    Vector3 frozenVel(1, 2, 3);
    // With no time passed, a velocity worked out by dividing by the time step would not be finite.
    // Position and velocity must both come back untouched, and frozenVel starts non-zero so that a
    // reset would show.
    ExpectVecExact(Vector3::SmoothDamp({1, 1, 1}, target, frozenVel, 0.2f, 0.0f), {1, 1, 1});
    ExpectVecExact(frozenVel, {1, 2, 3});
}

TEST(VectorTest, IntegerVectorsAndRects) {
    EXPECT_EQ(Vector2Int(3, 4).SqrMagnitude(), 25);
    EXPECT_EQ(Vector3Int(1, 2, 3) + Vector3Int(1, 1, 1), Vector3Int(2, 3, 4));
    // The integer vector converts to the float one without a cast.
    Vector3 asFloat = Vector3Int(1, -2, 3);
    ExpectVecExact(asFloat, {1, -2, 3});
    // The last two arguments are width and height: this covers x from 0 to 10 and y from 0 to 5,
    // near edges included.
    Rect r(0, 0, 10, 5);
    EXPECT_TRUE(r.Contains({0, 0}));
    EXPECT_FALSE(r.Contains({10, 2})) << "the far edges are outside";
    // This one starts at (9, 4) and shares the corner up to (10, 5); the next starts at x = 10 and
    // only touches the edge, which is not an overlap.
    EXPECT_TRUE(r.Overlaps(Rect(9, 4, 5, 5)));
    EXPECT_FALSE(r.Overlaps(Rect(10, 0, 5, 5)));
}
