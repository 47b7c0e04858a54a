#pragma once
// Comparisons shared by the math suites: component-wise with a tolerance, and angles modulo 360.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Quaternion.h"

namespace math_testing {

inline void ExpectVec(engine::Vector3 actual, engine::Vector3 expected, float eps = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, eps) << "x";
    EXPECT_NEAR(actual.y, expected.y, eps) << "y";
    EXPECT_NEAR(actual.z, expected.z, eps) << "z";
}

inline void ExpectVec2(engine::Vector2 actual, engine::Vector2 expected, float eps = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, eps) << "x";
    EXPECT_NEAR(actual.y, expected.y, eps) << "y";
}

// Bit-for-bit: the exact rules promise exact results for these inputs.
inline void ExpectVecExact(engine::Vector3 actual, engine::Vector3 expected) {
    EXPECT_EQ(actual.x, expected.x) << "x";
    EXPECT_EQ(actual.y, expected.y) << "y";
    EXPECT_EQ(actual.z, expected.z) << "z";
}

// Same rotation (q and -q turn everything alike).
inline void ExpectSameRotation(engine::Quaternion a, engine::Quaternion b, float eps = 1e-5f) {
    float d = std::fabs(engine::Quaternion::Dot(a, b));
    EXPECT_NEAR(d, 1.0f, eps) << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", "
                              << b.y << ", " << b.z << ", " << b.w << ")";
}

// Degrees compared on the circle, so 359.9999 and 0 count as the same reading.
inline void ExpectAngle(float actual, float expected, float eps = 1e-3f) {
    float d = std::fmod(std::fabs(actual - expected), 360.0f);
    EXPECT_LE(std::fmin(d, 360.0f - d), eps) << actual << " vs " << expected;
}

}  // namespace math_testing
