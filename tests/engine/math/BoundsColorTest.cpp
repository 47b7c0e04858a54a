/*
 * Checks colour conversion and blending, then axis-aligned boxes, against values worked out by
 * hand. The colour tests cover how unit floats become bytes, including out-of-range and NaN input,
 * and which blends clamp their factor. The box tests cover growing, overlap and nearest points,
 * with the surface counted as part of the box.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "tests/engine/math/MathExpect.h"

using namespace engine;
using math_testing::ExpectVec;

TEST(ColorTest, EightBitChannelsTruncate) {
    // The value is scaled by 255 and the fraction dropped: 0.5 gives 127.5 and so 127, and 0.999
    // gives 254.7 and so 254.
    struct Case {
        float in;
        int expected;
    } cases[] = {
        {0.5f, 127},  // the skid-mark opacity: truncated, never rounded up
        {1, 255},    {0, 0}, {0.999f, 254}, {0.25f, 63}, {0.2f, 51}, {-0.5f, 0}, {1.5f, 255},  // out of range clamps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // Cast to int so that a failure prints a number and not a character.
        EXPECT_EQ(static_cast<int>(Color32::FromUnit(c.in)), c.expected);
    }
    EXPECT_EQ(Color(1, 0.5f, 0.25f, 0.5f).ToColor32(), Color32(255, 127, 63, 127));
    Color back = Color32(255, 0, 51, 255).ToColor();
    EXPECT_FLOAT_EQ(back.r, 1);
    EXPECT_FLOAT_EQ(back.b, 0.2f);
}

TEST(ColorTest, NotANumberChannelBecomesZero) {
    // A fade computed as 0/0 must not turn into an arbitrary byte (or undefined behaviour).
    float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Color32::FromUnit(nan), 0);
    // Each channel is handled separately: the valid green survives next to the NaN ones.
    EXPECT_EQ(Color(nan, 1, nan, nan).ToColor32(), Color32(0, 255, 0, 0));
}

TEST(ColorTest, LerpClampsAndLerpUnclampedDoesNot) {
    EXPECT_EQ(Color::Lerp(Color::black, Color::white, 0.5f), Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(Color::Lerp(Color::black, Color::white, 2), Color::white);
    EXPECT_EQ(Color::Lerp(Color::black, Color::white, -1), Color::black);
    // Alpha stays 1 because both ends have alpha 1, while the other channels run past 1 and are
    // not cut off.
    EXPECT_EQ(Color::LerpUnclamped(Color::black, Color::white, 2), Color(2, 2, 2, 1));
    // Alpha is blended like the other channels, from 0 in clear to 1 in red.
    Color fade = Color::Lerp(Color::clear, Color::red, 0.25f);
    EXPECT_FLOAT_EQ(fade.r, 0.25f);
    EXPECT_FLOAT_EQ(fade.a, 0.25f);
}

TEST(BoundsTest, EncapsulateGrowsToTakeInPointsAndBoxes) {
    // The arguments are the centre and the full size, so this box spans -1 to 1 on each axis.
    Bounds b({0, 0, 0}, {2, 2, 2});
    b.Encapsulate(Vector3(3, 0, 0));
    ExpectVec(b.min(), {-1, -1, -1});
    ExpectVec(b.max(), {3, 1, 1});
    // The centre moves as the box grows: x now spans -1 to 3, so its centre is 1 and its half-size
    // 2.
    ExpectVec(b.center, {1, 0, 0});
    ExpectVec(b.extents, {2, 1, 1});
    b.Encapsulate(Vector3(0, 0.5f, 0));  // already inside: no change
    ExpectVec(b.max(), {3, 1, 1});
    // This box spans -5.5 to -4.5 on y, which stretches the height to 1 + 5.5 = 6.5.
    b.Encapsulate(Bounds({0, -5, 0}, {1, 1, 1}));
    ExpectVec(b.min(), {-1, -5.5f, -1});
    ExpectVec(b.size(), {4, 6.5f, 2});
    // The amount is added to the full size, so each face moves out by 1.
    b.Expand(2);
    ExpectVec(b.size(), {6, 8.5f, 4});
}

TEST(BoundsTest, IntersectsCountsTouchingFaces) {
    Bounds a({0, 0, 0}, {2, 2, 2});
    // Box a ends at x = 1. A box of size 2 centred at 2 starts exactly there and touches, while
    // one centred at 2.01 starts at 1.01 and misses.
    struct Case {
        const char* what;
        Bounds other;
        bool expected;
    } cases[] = {
        {"overlapping", Bounds({1, 1, 1}, {2, 2, 2}), true},
        {"touching faces", Bounds({2, 0, 0}, {2, 2, 2}), true},
        {"apart on x", Bounds({2.01f, 0, 0}, {2, 2, 2}), false},
        {"apart on z only", Bounds({0, 0, -3}, {2, 2, 2}), false},
        {"inside", Bounds({0, 0, 0}, {0.5f, 0.5f, 0.5f}), true},
        {"around", Bounds({0, 0, 0}, {9, 9, 9}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(a.Intersects(c.other), c.expected);
        // Asked both ways round, because the answer must not depend on which box does the asking.
        EXPECT_EQ(c.other.Intersects(a), c.expected);
    }
    EXPECT_TRUE(a.Contains({1, 1, 1})) << "the surface counts as inside";
    EXPECT_FALSE(a.Contains({1, 1, 1.01f}));
}

TEST(BoundsTest, ClosestPointClampsOntoTheBox) {
    Bounds b({0, 0, 0}, {2, 2, 2});
    ExpectVec(b.ClosestPoint({0.5f, -0.5f, 0}), {0.5f, -0.5f, 0});
    // Each axis is clamped on its own: 5 becomes 1, 0.5 is kept and -3 becomes -1.
    ExpectVec(b.ClosestPoint({5, 0.5f, -3}), {1, 0.5f, -1});
    ExpectVec(b.ClosestPoint({-9, 9, 9}), {-1, 1, 1});
    // The nearest point is (1, 0, 0), 3 away, so the square is 9. A point inside the box has
    // distance 0.
    EXPECT_FLOAT_EQ(b.SqrDistance({4, 0, 0}), 9);
    EXPECT_EQ(b.SqrDistance({0, 0, 0}), 0.0f);
}
