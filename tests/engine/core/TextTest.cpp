/*
 * Checks the conversions between values and text: default text, composite formats, rounding to
 * even and parsing. The tests call free functions directly and share no state.
 */
#include <gtest/gtest.h>

#include "engine/core/Text.h"

using namespace engine;

TEST(TextTest, DefaultTextOfValues) {
    EXPECT_EQ(ToText(75.0f), "75");
    EXPECT_EQ(ToText(72.5f), "72.5");
    EXPECT_EQ(ToText(0.1f), "0.1");
    EXPECT_EQ(ToText(true), "True");
    EXPECT_EQ(ToText(false), "False");
    EXPECT_EQ(ToText(Vector3(1, -2.004f, 0.336f)), "(1.00, -2.00, 0.34)");
    // Rounding to two decimals turns -0.001 into zero, and the text must then carry no minus sign.
    EXPECT_EQ(ToText(Vector3(-0.001f, 0, 0)), "(0.00, 0.00, 0.00)");
}

TEST(TextTest, CompositeFormats) {
    struct Case {
        const char* fmt;
        std::vector<FormatArg> args;
        const char* want;
    };
    // An index without an argument, such as {2} with one argument, stays in the output as written.
    // Numbers are rounded to the digits shown, so 59.6 under 00 gives 60.
    std::vector<Case> cases = {
        {"{0:00}:{1:00}", {1, 30}, "01:30"},
        {"{0:D2}h {1:D2}m {2:D2}s", {5, 7, 9}, "05h 07m 09s"},
        {"{0:F2}", {3.14159f}, "3.14"},
        {"{0} of {1}", {std::string("a"), 2}, "a of 2"},
        {"{{literal}} {0}", {1}, "{literal} 1"},
        {"{0:00}", {59.6f}, "60"},
        {"{2}", {1}, "{2}"},
        {"{0:N0}", {12345}, "12,345"},
    };
    for (auto& c : cases) EXPECT_EQ(FormatArgs(c.fmt, c.args), c.want) << c.fmt;
}

TEST(TextTest, RoundingHalvesToEven) {
    EXPECT_EQ(RoundHalfEven(0.5), 0);
    EXPECT_EQ(RoundHalfEven(1.5), 2);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(2.6), 3);
}

TEST(TextTest, TolerantParses) {
    // Starts at a value no case produces, so the 42 must come from the parse.
    int i = -1;
    EXPECT_TRUE(TryParseInt(" 42 ", i));
    EXPECT_EQ(i, 42);
    EXPECT_FALSE(TryParseInt("", i));
    EXPECT_FALSE(TryParseInt("4x", i));
    EXPECT_EQ(i, 42) << "a failed parse leaves the value alone";
    uint64_t u = 0;
    EXPECT_TRUE(TryParseUInt64("638700000000000000", u));
    EXPECT_FALSE(TryParseUInt64("-1", u));
    float f = 0;
    EXPECT_TRUE(TryParseFloat("0.5", f));
    EXPECT_EQ(f, 0.5f);
}
