#pragma once
// Text of values as the game shows and logs them, and composite formats ("{0}", "{0:00}",
// "{0:D2}", "{0:F2}", "{0:N0}", "{0:P0}"); "{{" and "}}" stand for braces.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"

namespace engine {

// Shortest decimal that reads back as the same float: "75", "72.5", "0.1".
std::string ToText(float v);
std::string ToText(double v);
std::string ToText(int v);
std::string ToText(int64_t v);
std::string ToText(uint64_t v);
std::string ToText(bool v);  // "True" / "False"
std::string ToText(Vector2 v);  // "(x.xx, y.yy)"
std::string ToText(Vector3 v);  // "(x.xx, y.yy, z.zz)"
std::string ToText(Vector4 v);
std::string ToText(Quaternion q);  // "(x.xxxxx, y.yyyyy, z.zzzzz, w.wwwww)"
std::string ToText(Color c);       // "RGBA(r.rrr, g.ggg, b.bbb, a.aaa)"
std::string ToText(Vector2Int v);
std::string ToText(Vector3Int v);

class FormatArg {
public:
    FormatArg(int v) : value_(static_cast<int64_t>(v)) {}
    FormatArg(long v) : value_(static_cast<int64_t>(v)) {}
    FormatArg(long long v) : value_(static_cast<int64_t>(v)) {}
    FormatArg(unsigned v) : value_(static_cast<uint64_t>(v)) {}
    FormatArg(unsigned long v) : value_(static_cast<uint64_t>(v)) {}
    FormatArg(unsigned long long v) : value_(static_cast<uint64_t>(v)) {}
    FormatArg(float v) : value_(v) {}
    FormatArg(double v) : value_(v) {}
    FormatArg(bool v) : value_(v) {}
    FormatArg(const char* v) : value_(std::string(v)) {}
    FormatArg(std::string v) : value_(std::move(v)) {}
    FormatArg(std::string_view v) : value_(std::string(v)) {}
    FormatArg(Vector2 v) : value_(ToText(v)) {}
    FormatArg(Vector3 v) : value_(ToText(v)) {}
    FormatArg(Quaternion v) : value_(ToText(v)) {}
    FormatArg(Color v) : value_(ToText(v)) {}

    std::string Apply(std::string_view spec) const;

private:
    std::variant<int64_t, uint64_t, float, double, bool, std::string> value_;
};

std::string FormatArgs(std::string_view format, const std::vector<FormatArg>& args);
template <class... A>
std::string Format(std::string_view format, A&&... args) {
    return FormatArgs(format, std::vector<FormatArg>{FormatArg(std::forward<A>(args))...});
}

// Nearest integer, halves to the even neighbour (every shown percentage rounds this way).
int64_t RoundHalfEven(double v);

// Tolerant parses: surrounding blanks are ignored; anything else gives false.
bool TryParseInt(std::string_view text, int& out);
bool TryParseInt64(std::string_view text, int64_t& out);
bool TryParseUInt64(std::string_view text, uint64_t& out);
bool TryParseFloat(std::string_view text, float& out);

}  // namespace engine
