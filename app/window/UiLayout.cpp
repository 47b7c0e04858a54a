/*
 * Breaks label text into lines, places those lines in a box, and works out which part of an image
 * shows, all as plain numbers with no drawing. WrapText cuts the text at newlines and hands each
 * paragraph to WrapParagraph, which emits lines through PushLine; the finished widths and line
 * count are what LineOrigin needs. FillPolygon writes strips itself and leaves radial fills to
 * Wedge, whose outline starts and ends on points from BoundaryPoint. WrapText and FillPolygon
 * clear the output vector, while the helpers append to it, so a caller can reuse one vector.
 */
#include "app/window/UiLayout.h"

#include <algorithm>
#include <cmath>

namespace app::window {
using engine::Vector2;
using engine::ui::FillMethod;
using engine::ui::TextAnchor;

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// Length of the UTF-8 character starting at text[i], so a broken word never splits a character.
size_t CharLength(std::string_view text, size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the length: 0xE2 >> 4 is 0xE, so three bytes. A stray
    // continuation byte counts as one, so callers still move forward.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // A character cut short by the end of the text must not reach past it.
    return std::min(n, text.size() - i);
}

// Trailing spaces go before measuring, so they don't shift centred or right-aligned lines. A range
// of only spaces becomes a line of length 0.
void PushLine(std::string_view text, size_t begin, size_t end, const MeasureText& measure, std::vector<TextLine>& out) {
    while (end > begin && IsSpace(text[end - 1])) --end;
    out.push_back({begin, end - begin, measure(text.substr(begin, end - begin))});
}

void WrapParagraph(std::string_view text, size_t begin, size_t end, float maxWidth, const MeasureText& measure,
                   std::vector<TextLine>& out) {
    if (maxWidth <= 0 || measure(text.substr(begin, end - begin)) <= maxWidth) {
        PushLine(text, begin, end, measure, out);
        return;
    }
    size_t lineStart = begin;
    size_t i = begin;
    while (i < end) {
        // Next word: its spaces in front and its letters.
        size_t wordEnd = i;
        while (wordEnd < end && IsSpace(text[wordEnd])) ++wordEnd;
        while (wordEnd < end && !IsSpace(text[wordEnd])) ++wordEnd;
        // The whole line so far is measured again with the new word, spaces included, instead of
        // adding up word widths.
        if (measure(text.substr(lineStart, wordEnd - lineStart)) <= maxWidth) {
            i = wordEnd;
            continue;
        }
        if (i > lineStart) {
            // The word goes to the next line.
            PushLine(text, lineStart, i, measure, out);
            // The spaces at the break belong to neither line. With 10 units a character and
            // maxWidth 30, "aa bb" gives {0, 2} and then {3, 2}, skipping byte 2.
            lineStart = i;
            while (lineStart < end && IsSpace(text[lineStart])) ++lineStart;
            i = lineStart;
            continue;
        }
        // A word longer than the whole line: break it where it stops fitting (at least one character).
        size_t cut = lineStart + CharLength(text, lineStart);
        while (cut < wordEnd) {
            const size_t next = cut + CharLength(text, cut);
            if (measure(text.substr(lineStart, next - lineStart)) > maxWidth) break;
            cut = next;
        }
        PushLine(text, lineStart, cut, measure, out);
        // The rest of the word starts the next line and is tested afresh. At 10 units a character
        // and maxWidth 25, "abcdef" becomes "ab", "cd", "ef".
        lineStart = i = cut;
    }
    if (lineStart < end) PushLine(text, lineStart, end, measure, out);
}

// Where a ray from `c` in direction `angle` leaves the unit square.
Vector2 BoundaryPoint(Vector2 c, float angle) {
    const float dx = std::cos(angle), dy = std::sin(angle);
    float t = 1e9f;
    // The nearest side the ray faces sets t. The 1e-6 limit matters for a pivot on a side: the
    // cosine of 90 degrees comes out as a tiny negative float, and with c.x = 0 line x = 0 would
    // otherwise give t = 0 and collapse the point onto c.
    if (dx > 1e-6f) t = std::min(t, (1 - c.x) / dx);
    if (dx < -1e-6f) t = std::min(t, -c.x / dx);
    if (dy > 1e-6f) t = std::min(t, (1 - c.y) / dy);
    if (dy < -1e-6f) t = std::min(t, -c.y / dy);
    if (t > 1e8f) t = 0;
    return {std::clamp(c.x + dx * t, 0.0f, 1.0f), std::clamp(c.y + dy * t, 0.0f, 1.0f)};
}

// Appends the pivot and then the outline in sweep order; a positive sweep runs counter-clockwise,
// a negative one clockwise.
void Wedge(Vector2 c, float start, float sweep, std::vector<Vector2>& out) {
    constexpr float kTwoPi = 6.28318530718f;
    out.push_back(c);
    out.push_back(BoundaryPoint(c, start));
    // Between the square's corners its edges are straight, so the corners inside the sweep are
    // the only extra points the outline needs.
    struct Corner {
        float along;
        Vector2 p;
    } corners[4];
    int n = 0;
    const float dir = sweep < 0 ? -1.0f : 1.0f;
    for (Vector2 k : {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)}) {
        // A corner that is the pivot itself has no direction.
        if ((k - c).SqrMagnitude() < 1e-10f) continue;
        float along = (std::atan2(k.y - c.y, k.x - c.x) - start) * dir;
        along = std::fmod(along, kTwoPi);
        if (along < 0) along += kTwoPi;
        // Corners at either end of the sweep are left out, since BoundaryPoint already gives them.
        // A full quarter from (0,0) adds only (1,1), at 45 degrees.
        if (along > 1e-5f && along < std::fabs(sweep) - 1e-5f) corners[n++] = {along, k};
    }
    // Four entries at most: a plain insertion sort (std::sort trips a bounds warning here).
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && corners[j].along < corners[j - 1].along; --j) std::swap(corners[j], corners[j - 1]);
    for (int i = 0; i < n; ++i) out.push_back(corners[i].p);
    out.push_back(BoundaryPoint(c, start + sweep));
}

}  // namespace

void WrapText(std::string_view text, float maxWidth, const MeasureText& measure, std::vector<TextLine>& out) {
    out.clear();
    size_t begin = 0;
    // The <= lets empty text, or text ending in a newline, still give a last blank line, which the
    // caret needs.
    while (begin <= text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        size_t paragraphEnd = end;
        if (paragraphEnd > begin && text[paragraphEnd - 1] == '\r') --paragraphEnd;
        WrapParagraph(text, begin, paragraphEnd, maxWidth, measure, out);
        if (end == text.size()) break;
        begin = end + 1;
    }
}

Vector2 LineOrigin(Vector2 topLeft, Vector2 size, TextAnchor a, float lineWidth, int index, int count,
                   float lineHeight) {
    // Relies on the enum running left to right, then top to bottom: value 5 is column 2, row 1, so
    // right and middle.
    const int column = static_cast<int>(a) % 3;  // left, centre, right
    const int row = static_cast<int>(a) / 3;     // upper, middle, lower
    float x = topLeft.x;
    if (column == 1) x += (size.x - lineWidth) * 0.5f;
    if (column == 2) x += size.x - lineWidth;
    const float block = lineHeight * static_cast<float>(count);
    float y = topLeft.y;
    if (row == 1) y += (size.y - block) * 0.5f;
    if (row == 2) y += size.y - block;
    return {x, y + lineHeight * static_cast<float>(index)};
}

void FillPolygon(FillMethod method, int origin, bool clockwise, float amount, std::vector<Vector2>& out) {
    out.clear();
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (amount <= 0) return;
    constexpr float kPi = 3.14159265359f;
    constexpr float kDeg = kPi / 180.0f;
    // Keeps the origin inside the four-entry tables below; strips look only at its lowest bit.
    origin &= 3;
    switch (method) {
        case FillMethod::Horizontal: {
            const float a = (origin & 1) ? 1 - amount : 0, b = (origin & 1) ? 1 : amount;
            out = {{a, 0}, {a, 1}, {b, 1}, {b, 0}};
            return;
        }
        case FillMethod::Vertical: {
            const float a = (origin & 1) ? 1 - amount : 0, b = (origin & 1) ? 1 : amount;
            out = {{0, a}, {0, b}, {1, b}, {1, a}};
            return;
        }
        case FillMethod::Radial90: {
            static const Vector2 kPivot[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            static const float kStart[4] = {0, -90, 180, 90};  // the quarter runs from here, counter-clockwise
            const float sweep = 90 * amount * kDeg;
            const float start = kStart[origin] * kDeg;
            if (clockwise)
                Wedge(kPivot[origin], start + 90 * kDeg, -sweep, out);
            else
                Wedge(kPivot[origin], start, sweep, out);
            return;
        }
        case FillMethod::Radial180: {
            static const Vector2 kPivot[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
            // Angle from the edge's midpoint straight into the square; the half turn reaches 90
            // degrees to each side. From the bottom, clockwise starts at 180 (left) and
            // counter-clockwise at 0 (right).
            static const float kInward[4] = {90, 0, -90, 180};
            const float sweep = 180 * amount * kDeg;
            const float n = kInward[origin] * kDeg;
            if (clockwise)
                Wedge(kPivot[origin], n + 90 * kDeg, -sweep, out);
            else
                Wedge(kPivot[origin], n - 90 * kDeg, sweep, out);
            return;
        }
        case FillMethod::Radial360: {
            static const float kStart[4] = {-90, 0, 90, 180};
            const float sweep = 360 * amount * kDeg;
            if (amount >= 1) {
                // The first corner is repeated at the end, or the fan would lack its bottom
                // triangle.
                out = {{0.5f, 0.5f}, {0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
                return;
            }
            Wedge({0.5f, 0.5f}, kStart[origin] * kDeg, clockwise ? -sweep : sweep, out);
            return;
        }
    }
}

void PreserveAspect(Vector2 rectSize, Vector2 pictureSize, Vector2& min, Vector2& max) {
    min = {0, 0};
    max = {1, 1};
    if (rectSize.x <= 0 || rectSize.y <= 0 || pictureSize.x <= 0 || pictureSize.y <= 0) return;
    const float rectAspect = rectSize.x / rectSize.y;
    const float pictureAspect = pictureSize.x / pictureSize.y;
    if (rectAspect > pictureAspect) {
        // A 200x100 rectangle and a square picture give k = 0.5, so x runs from 0.25 to 0.75 at
        // full height.
        const float k = pictureAspect / rectAspect;
        min.x = 0.5f - k * 0.5f;
        max.x = 0.5f + k * 0.5f;
    } else {
        const float k = rectAspect / pictureAspect;
        min.y = 0.5f - k * 0.5f;
        max.y = 0.5f + k * 0.5f;
    }
}

}  // namespace app::window
