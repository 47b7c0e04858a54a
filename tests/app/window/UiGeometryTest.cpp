// How labels break and sit in their rectangles, and which part of a filled image shows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/window/UiLayout.h"

namespace app::window {
namespace {
using engine::Vector2;
using engine::ui::FillMethod;
using engine::ui::TextAnchor;

// Every byte 10 px wide: easy to reason about.
float Mono(std::string_view s) {
    return 10.0f * static_cast<float>(s.size());
}

// Copies the wrapped lines out as strings and also checks the width reported for each one. That
// width must cover just the bytes kept in the line, so the spaces dropped at a break do not count.
std::vector<std::string> Wrapped(std::string_view text, float width) {
    std::vector<TextLine> lines;
    WrapText(text, width, Mono, lines);
    std::vector<std::string> out;
    for (const TextLine& l : lines) {
        out.emplace_back(text.substr(l.begin, l.length));
        EXPECT_FLOAT_EQ(l.width, Mono(out.back()));
    }
    return out;
}

// At width 110, "Drive to the" would need 12 x 10 = 120, so the line breaks after "to"; the rest,
// "the garage", takes 100 and fits. Spaces at a break vanish, a carriage return is dropped, an
// empty line between two newlines is kept, and empty text still gives one line. Width 0 means no
// limit.
TEST(TextWrap, BreaksBetweenWordsAtNewlinesAndInsideOverlongWords) {
    struct Case {
        const char* text;
        float width;
        std::vector<std::string> lines;
    } cases[] = {
        {"Drive to the garage", 200, {"Drive to the garage"}},
        {"Drive to the garage", 110, {"Drive to", "the garage"}},
        {"Drive to the garage", 120, {"Drive to the", "garage"}},  // exactly full still fits
        {"Drive to the garage", 60, {"Drive", "to the", "garage"}},
        {"Coins\nLevel 3", 500, {"Coins", "Level 3"}},
        {"Coins\r\n\nEnd", 500, {"Coins", "", "End"}},
        {"Supercalifragilistic", 80, {"Supercal", "ifragili", "stic"}},
        {"ab  cd", 30, {"ab", "cd"}},
        {"no limit at all here", 0, {"no limit at all here"}},
        {"", 100, {""}},
        {"Zoë Zoë", 40, {"Zoë", "Zoë"}},  // the ë is two bytes and never split
    };
    for (const auto& c : cases) EXPECT_EQ(Wrapped(c.text, c.width), c.lines) << c.text << " in " << c.width;
}

TEST(TextWrap, AWordIsNeverSplitInsideACharacter) {
    // 'ë' is two bytes: with room for 3 bytes a line holds "Zo" or "ë" and never half of it.
    for (const std::string& line : Wrapped("Zoëë", 30)) {
        // An empty line here would mean that the wrapper broke without taking a character, as it
        // might when the next one does not fit.
        ASSERT_FALSE(line.empty());
        // In UTF-8 the second and later bytes of a character have 10 as their top two bits.
        // Masking with 0xC0 and comparing with 0x80 finds a line that starts with such a byte.
        EXPECT_NE(static_cast<unsigned char>(line[0]) & 0xC0, 0x80) << "starts inside a character";
    }
}

// Screen y grows downwards here. The two lines form a block 40 high, so the middle anchors start
// at 50 + (100 - 40) / 2 = 80 and the lower ones at 50 + 100 - 40 = 110. Across, each line is
// placed by its own width: centred at 100 + (200 - 60) / 2 = 170, right at 100 + 200 - 60 = 240.
TEST(TextPlacement, AlignmentPlacesEachLineInTheBox) {
    const Vector2 topLeft(100, 50), size(200, 100);
    struct Case {
        TextAnchor a;
        Vector2 first;
    } cases[] = {
        {TextAnchor::UpperLeft, {100, 50}},    {TextAnchor::UpperCenter, {170, 50}},
        {TextAnchor::UpperRight, {240, 50}},   {TextAnchor::MiddleLeft, {100, 80}},
        {TextAnchor::MiddleCenter, {170, 80}}, {TextAnchor::LowerRight, {240, 110}},
        {TextAnchor::LowerLeft, {100, 110}},
    };
    // Two lines of 20 px, the first 60 px wide.
    for (const auto& c : cases) {
        const Vector2 o = LineOrigin(topLeft, size, c.a, 60, 0, 2, 20);
        EXPECT_FLOAT_EQ(o.x, c.first.x) << static_cast<int>(c.a);
        EXPECT_FLOAT_EQ(o.y, c.first.y) << static_cast<int>(c.a);
        // The second line sits one line height lower under every anchor tested, since the anchor
        // moves the block as a whole.
        EXPECT_FLOAT_EQ(LineOrigin(topLeft, size, c.a, 60, 1, 2, 20).y, c.first.y + 20);
    }
}

// Area and centre of a fan polygon.
void AreaAndCentre(const std::vector<Vector2>& p, float& area, Vector2& centre) {
    area = 0;
    centre = {0, 0};
    // Splits the polygon into triangles that share p[0]. With fewer than three points the loop
    // does not run, and area and centre stay zero.
    for (size_t i = 1; i + 1 < p.size(); ++i) {
        // Half the cross product of two edges is the triangle's area. Taking the absolute value
        // makes the winding order irrelevant, but triangles that overlap would be counted twice.
        const float a =
            std::fabs((p[i].x - p[0].x) * (p[i + 1].y - p[0].y) - (p[i + 1].x - p[0].x) * (p[i].y - p[0].y)) / 2;
        area += a;
        // A triangle's centre is the mean of its corners, weighted here by its area; the division
        // after the loop turns the weighted sum into the centre of the whole shape.
        centre = centre + (p[0] + p[i] + p[i + 1]) * (a / 3);
    }
    if (area > 0) centre = centre / area;
}

// The polygon lies in a unit square with y from the bottom, so its area equals the fill amount. A
// quarter from origin 1 covers x from 0.75 to 1, with its centre at 0.875; a tenth from the top
// covers y from 0.9 to 1, with its centre at 0.95.
TEST(ImageFill, StripsShowTheFilledShareFromTheOrigin) {
    struct Case {
        FillMethod method;
        int origin;
        float amount;
        Vector2 centre;
    } cases[] = {
        {FillMethod::Horizontal, 0, 0.25f, {0.125f, 0.5f}},
        {FillMethod::Horizontal, 1, 0.25f, {0.875f, 0.5f}},
        {FillMethod::Vertical, 0, 0.5f, {0.5f, 0.25f}},
        {FillMethod::Vertical, 1, 0.1f, {0.5f, 0.95f}},
    };
    for (const auto& c : cases) {
        std::vector<Vector2> p;
        FillPolygon(c.method, c.origin, true, c.amount, p);
        float area;
        Vector2 centre;
        AreaAndCentre(p, area, centre);
        EXPECT_NEAR(area, c.amount, 1e-5f);
        EXPECT_NEAR(centre.x, c.centre.x, 1e-5f);
        EXPECT_NEAR(centre.y, c.centre.y, 1e-5f);
    }
}

TEST(ImageFill, RadialFillsSweepFromTheirOriginInTheirDirection) {
    struct Case {
        const char* what;
        FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        float area;
        Vector2 centreSide;  // signs the centre must have against (0.5, 0.5)
    } cases[] = {
        {"360 from the bottom, clockwise: the lower left quarter",
         FillMethod::Radial360,
         0,
         true,
         0.25f,
         0.25f,
         {-1, -1}},
        {"360 from the bottom, anticlockwise: the lower right quarter",
         FillMethod::Radial360,
         0,
         false,
         0.25f,
         0.25f,
         {1, -1}},
        {"360 from the top, clockwise: the upper right quarter", FillMethod::Radial360, 2, true, 0.25f, 0.25f, {1, 1}},
        {"360 half from the left, clockwise: the upper half", FillMethod::Radial360, 3, true, 0.5f, 0.5f, {0, 1}},
        {"360 three quarters from the right, clockwise: all but the upper right",
         FillMethod::Radial360,
         1,
         true,
         0.75f,
         0.75f,
         {-1, -1}},
        {"360 full", FillMethod::Radial360, 0, true, 1.0f, 1.0f, {0, 0}},
        {"180 from the bottom, clockwise: the left half", FillMethod::Radial180, 0, true, 0.5f, 0.5f, {-1, 0}},
        {"180 from the left, anticlockwise: the lower half", FillMethod::Radial180, 1, false, 0.5f, 0.5f, {0, -1}},
        {"90 from the bottom-left corner, clockwise: above the diagonal",
         FillMethod::Radial90,
         0,
         true,
         0.5f,
         0.5f,
         {-1, 1}},
        {"90 from the top-right corner, anticlockwise: the upper-left half",
         FillMethod::Radial90,
         2,
         false,
         0.5f,
         0.5f,
         {-1, 1}},
    };
    for (const auto& c : cases) {
        std::vector<Vector2> p;
        FillPolygon(c.method, c.origin, c.clockwise, c.amount, p);
        float area;
        Vector2 centre;
        AreaAndCentre(p, area, centre);
        EXPECT_NEAR(area, c.area, 1e-4f) << c.what;
        for (int axis = 0; axis < 2; ++axis) {
            // Area alone cannot tell one quarter from another, so the side on which the centre
            // lies shows origin and direction. The smallest offset among the cases is that of the
            // three-quarter fill: (0.5 - 0.25 x 0.75) / 0.75 is about 0.417, which is 0.083 from
            // the middle and clears the 0.05 margin.
            const float d = centre[axis] - 0.5f;
            const float side = c.centreSide[axis];
            if (side == 0)
                EXPECT_NEAR(d, 0, 1e-3f) << c.what << " axis " << axis;
            else
                EXPECT_GT(d * side, 0.05f) << c.what << " axis " << axis;
        }
        // A sweep that cut its edge on a circle instead of the square's border would leave points
        // outside these bounds.
        for (const Vector2& v : p) {
            EXPECT_GE(v.x, 0);
            EXPECT_LE(v.x, 1);
            EXPECT_GE(v.y, 0);
            EXPECT_LE(v.y, 1);
        }
    }
}

TEST(ImageFill, NothingShowsAtZeroAndAmountsAreClamped) {
    std::vector<Vector2> p;
    FillPolygon(FillMethod::Radial360, 0, true, 0.0f, p);
    EXPECT_TRUE(p.empty());
    FillPolygon(FillMethod::Horizontal, 0, true, -3.0f, p);
    EXPECT_TRUE(p.empty());
    // An amount of 7 is held to 1, so the strip fills the unit square once; likewise -3 counts as
    // 0 and gives no polygon at all.
    FillPolygon(FillMethod::Horizontal, 0, true, 7.0f, p);
    float area;
    Vector2 centre;
    AreaAndCentre(p, area, centre);
    EXPECT_NEAR(area, 1.0f, 1e-6f);
}

// lo and hi are fractions of the box. A square picture in a 200 x 100 box is drawn 100 x 100, half
// the width, so it runs from 0.25 to 0.75. In the 100 x 400 box it takes a quarter of the height,
// from 0.375 to 0.625. A picture of size 0 x 0 has no ratio to keep.
TEST(ImageFill, PreservedAspectCentresThePicture) {
    Vector2 lo, hi;
    PreserveAspect({200, 100}, {50, 50}, lo, hi);  // wide box, square picture
    EXPECT_FLOAT_EQ(lo.x, 0.25f);
    EXPECT_FLOAT_EQ(hi.x, 0.75f);
    EXPECT_FLOAT_EQ(lo.y, 0.0f);
    EXPECT_FLOAT_EQ(hi.y, 1.0f);
    PreserveAspect({100, 400}, {100, 100}, lo, hi);  // tall box
    EXPECT_FLOAT_EQ(lo.y, 0.375f);
    EXPECT_FLOAT_EQ(hi.y, 0.625f);
    PreserveAspect({100, 100}, {0, 0}, lo, hi);  // no picture size: the whole rectangle
    EXPECT_FLOAT_EQ(lo.x, 0.0f);
    EXPECT_FLOAT_EQ(hi.y, 1.0f);
}

}  // namespace
}  // namespace app::window
