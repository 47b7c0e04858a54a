#pragma once
// Geometry of the UI drawing that does not depend on the graphics API: how a label's text breaks
// into lines and sits in its rectangle, and which part of a filled image shows.
#include <functional>
#include <string_view>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/ui/Graphic.h"

namespace app::window {

struct TextLine {
    size_t begin = 0;  // byte range in the text
    size_t length = 0;
    float width = 0;  // measured, trailing spaces left out
};

// Width of a piece of text at the size being laid out.
using MeasureText = std::function<float(std::string_view)>;

// Breaks text into lines no wider than maxWidth: at newlines, between words, and inside a word only
// when the word alone is wider than the line. maxWidth <= 0 breaks only at newlines.
void WrapText(std::string_view text, float maxWidth, const MeasureText& measure, std::vector<TextLine>& out);

// Top-left corner of line `index` of `count` inside a box whose top-left is `boxTopLeft` (y grows
// downwards, as on a screen), for the label's alignment.
engine::Vector2 LineOrigin(engine::Vector2 boxTopLeft, engine::Vector2 boxSize, engine::ui::TextAnchor alignment,
                           float lineWidth, int index, int count, float lineHeight);

// The part of a filled image that shows, as a fan around out[0] in the image's unit square
// (u to the right, v up; (0,0) is the bottom-left corner). Empty when nothing shows. Horizontal
// and vertical fills give the four corners of the shown strip. Origins: horizontal 0 left, 1
// right; vertical 0 bottom, 1 top; radial 90 the corner 0 bottom-left, 1 top-left, 2 top-right,
// 3 bottom-right; radial 180 the edge 0 bottom, 1 left, 2 top, 3 right; radial 360 the start
// 0 bottom, 1 right, 2 top, 3 left.
void FillPolygon(engine::ui::FillMethod method, int origin, bool clockwise, float amount,
                 std::vector<engine::Vector2>& out);

// The part of the unit square a picture of `pictureSize` takes when it keeps its shape inside a
// rectangle of `rectSize`: min and max corners, centred.
void PreserveAspect(engine::Vector2 rectSize, engine::Vector2 pictureSize, engine::Vector2& min, engine::Vector2& max);

}  // namespace app::window
