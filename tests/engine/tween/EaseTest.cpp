/*
 * Checks the easing curves from a table: each row pairs a curve with its value at half time, and
 * each listed curve must also start at 0 and end at 1. A second test feeds in factors outside 0 to
 * 1.
 */
#include <gtest/gtest.h>

#include "engine/tween/Ease.h"

using engine::tween::Ease;
using engine::tween::EaseValue;

namespace {
struct Midpoint {
    Ease ease;
    // For example, InQuad at 0.5 is 0.5 squared, 0.25, and OutQuad mirrors it to 1 - 0.25 = 0.75.
    float atHalf;
};

// Reference values worked out by hand from the curve definitions (back overshoot 1.70158).
constexpr Midpoint kMidpoints[] = {
    {Ease::Linear, 0.5f},       {Ease::InSine, 0.29289322f},   {Ease::OutSine, 0.70710678f},
    {Ease::InOutSine, 0.5f},    {Ease::InQuad, 0.25f},         {Ease::OutQuad, 0.75f},
    {Ease::InOutQuad, 0.5f},    {Ease::InCubic, 0.125f},       {Ease::OutCubic, 0.875f},
    {Ease::InOutCubic, 0.5f},   {Ease::InQuart, 0.0625f},      {Ease::OutQuart, 0.9375f},
    {Ease::InOutQuart, 0.5f},   {Ease::InQuint, 0.03125f},     {Ease::OutQuint, 0.96875f},
    {Ease::InOutQuint, 0.5f},   {Ease::InExpo, 0.03125f},      {Ease::OutExpo, 0.96875f},
    {Ease::InOutExpo, 0.5f},    {Ease::InCirc, 0.13397460f},   {Ease::OutCirc, 0.86602540f},
    {Ease::InOutCirc, 0.5f},    {Ease::InBack, -0.0876975f},   {Ease::OutBack, 1.0876975f},
    {Ease::InOutBack, 0.5f},    {Ease::InElastic, -0.015625f}, {Ease::OutElastic, 1.015625f},
    {Ease::InOutElastic, 0.5f}, {Ease::InBounce, 0.234375f},   {Ease::OutBounce, 0.765625f},
    {Ease::InOutBounce, 0.5f},
};
}  // namespace

TEST(EaseTest, EveryCurveHasItsKnownMidpointAndFixedEnds) {
    for (const auto& m : kMidpoints) {
        SCOPED_TRACE(engine::tween::EaseName(m.ease));
        EXPECT_NEAR(EaseValue(m.ease, 0.5f), m.atHalf, 2e-6f);
        EXPECT_FLOAT_EQ(EaseValue(m.ease, 0.0f), 0.0f);
        EXPECT_FLOAT_EQ(EaseValue(m.ease, 1.0f), 1.0f);
    }
}

TEST(EaseTest, FactorsOutsideTheUnitRangeAreClamped) {
    // The table above has back curves going below 0 and above 1, so it is the factor and not the
    // result that gets clamped.
    EXPECT_EQ(EaseValue(Ease::OutBack, -0.5f), 0.0f);
    EXPECT_EQ(EaseValue(Ease::InBack, 1.5f), 1.0f);
}
