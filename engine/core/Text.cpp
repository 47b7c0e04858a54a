/*
 * Turns values into text, fills brace placeholders and parses numbers back. FormatArgs scans the
 * format once, picks the argument that each placeholder names and has FormatArg::Apply render it
 * by its spec; Apply returns the plain form when the spec doesn't suit the value. An unresolvable
 * placeholder stays visible in the output, and a failed parse returns false with its target
 * untouched.
 */
#include "engine/core/Text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace engine {

// NaN and infinities are spelled out first so their text doesn't depend on the library. to_chars
// without a format picks the shorter of fixed and scientific notation, so 1e10 gives "1e+10".
std::string ToText(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminator, so the end of the text comes from r.ptr.
    std::string s(buf, r.ptr);
    if (s == "-0") s = "0";
    return s;
}
// Separate from the float overload because the shortest text depends on the type: 0.1f widened to
// double would print as 0.10000000149011612.
std::string ToText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    if (s == "-0") s = "0";
    return s;
}
std::string ToText(int v) { return std::to_string(v); }
std::string ToText(int64_t v) { return std::to_string(v); }
std::string ToText(uint64_t v) { return std::to_string(v); }
std::string ToText(bool v) { return v ? "True" : "False"; }

namespace {
// Prints a set number of decimals. A value of -0.001 at two decimals comes out as "-0.00", which
// has no digit from 1 to 9, so its sign is dropped; "-0.01" keeps its sign.
std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s(buf);
    // "-0.00" reads as a sign on nothing; show it as zero.
    bool allZero = true;
    for (char c : s)
        if (c >= '1' && c <= '9') allZero = false;
    if (allZero && !s.empty() && s[0] == '-') s.erase(0, 1);
    return s;
}
}  // namespace

std::string ToText(Vector2 v) { return "(" + Fixed(v.x, 2) + ", " + Fixed(v.y, 2) + ")"; }
std::string ToText(Vector3 v) { return "(" + Fixed(v.x, 2) + ", " + Fixed(v.y, 2) + ", " + Fixed(v.z, 2) + ")"; }
std::string ToText(Vector4 v) {
    return "(" + Fixed(v.x, 2) + ", " + Fixed(v.y, 2) + ", " + Fixed(v.z, 2) + ", " + Fixed(v.w, 2) + ")";
}
std::string ToText(Quaternion q) {
    return "(" + Fixed(q.x, 5) + ", " + Fixed(q.y, 5) + ", " + Fixed(q.z, 5) + ", " + Fixed(q.w, 5) + ")";
}
std::string ToText(Color c) {
    return "RGBA(" + Fixed(c.r, 3) + ", " + Fixed(c.g, 3) + ", " + Fixed(c.b, 3) + ", " + Fixed(c.a, 3) + ")";
}
std::string ToText(Vector2Int v) { return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")"; }
std::string ToText(Vector3Int v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// nearbyint follows the current floating-point rounding mode, and halves go to even only under the
// default one: 2.5 gives 2 and 3.5 gives 4.
int64_t RoundHalfEven(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

namespace {
// Walks the integer part from its last digit, putting a comma in front of every third one:
// "1234567.50" becomes "1,234,567.50". The sign is set aside first so that "-123456" can't become
// "-,123,456".
std::string GroupThousands(std::string digits) {
    std::string sign;
    if (!digits.empty() && digits[0] == '-') {
        sign = "-";
        digits.erase(0, 1);
    }
    size_t dot = digits.find('.');
    std::string intPart = digits.substr(0, dot), frac = dot == std::string::npos ? "" : digits.substr(dot);
    std::string out;
    int n = 0;
    for (auto it = intPart.rbegin(); it != intPart.rend(); ++it) {
        if (n && n % 3 == 0) out.insert(out.begin(), ',');
        out.insert(out.begin(), *it);
        ++n;
    }
    return sign + out + frac;
}
// Away-from-zero rounding, as number formats with digit placeholders do.
double RoundAway(double v, int decimals) {
    double p = std::pow(10.0, decimals);
    return std::round(v * p) / p;
}
}  // namespace

// The first letter of the spec selects D, F, N or P in either case; other specs are tried as a
// digit pattern. Strings and bools ignore the spec.
std::string FormatArg::Apply(std::string_view spec) const {
    bool isInt = std::holds_alternative<int64_t>(value_) || std::holds_alternative<uint64_t>(value_);
    bool isFloat = std::holds_alternative<float>(value_) || std::holds_alternative<double>(value_);
    auto asDouble = [&]() -> double {
        if (auto* p = std::get_if<int64_t>(&value_)) return static_cast<double>(*p);
        if (auto* p = std::get_if<uint64_t>(&value_)) return static_cast<double>(*p);
        if (auto* p = std::get_if<float>(&value_)) return *p;
        if (auto* p = std::get_if<double>(&value_)) return *p;
        return 0;
    };
    auto plain = [&]() -> std::string {
        if (auto* p = std::get_if<int64_t>(&value_)) return std::to_string(*p);
        if (auto* p = std::get_if<uint64_t>(&value_)) return std::to_string(*p);
        if (auto* p = std::get_if<float>(&value_)) return ToText(*p);
        if (auto* p = std::get_if<double>(&value_)) return ToText(*p);
        if (auto* p = std::get_if<bool>(&value_)) return ToText(*p);
        return std::get<std::string>(value_);
    };
    if (spec.empty() || (!isInt && !isFloat)) return plain();
    char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(spec[0])));
    // -1 means no count was given: F, N and P then use two decimals and D adds no padding. An
    // explicit "F0" gives 0 and prints no decimals.
    int digits = -1;
    if (spec.size() > 1 && (kind == 'D' || kind == 'F' || kind == 'N' || kind == 'P')) {
        digits = 0;
        for (char c : spec.substr(1)) {
            if (c < '0' || c > '9') return plain();
            digits = digits * 10 + (c - '0');
        }
    }
    switch (kind) {
        case 'D': {
            if (!isInt) return plain();
            int64_t v = static_cast<int64_t>(asDouble());
            // Reads a signed value directly, because a double can't hold every integer above 2^53
            // exactly.
            if (auto* p = std::get_if<int64_t>(&value_)) v = *p;
            std::string s = std::to_string(v < 0 ? -v : v);
            while (static_cast<int>(s.size()) < digits) s.insert(s.begin(), '0');
            return v < 0 ? "-" + s : s;
        }
        case 'F': return Fixed(RoundAway(asDouble(), digits < 0 ? 2 : digits), digits < 0 ? 2 : digits);
        case 'N': {
            int d = digits < 0 ? 2 : digits;
            return GroupThousands(Fixed(RoundAway(asDouble(), d), d));
        }
        case 'P': {
            int d = digits < 0 ? 2 : digits;
            // The factor of 100 is applied before rounding: 0.256 with "P0" becomes 25.6, then 26,
            // and prints "26 %".
            return Fixed(RoundAway(asDouble() * 100.0, d), d) + " %";
        }
        default: break;
    }
    // Custom digit pattern such as "00" or "0.0": zeros give the minimum integer digits.
    size_t dot = spec.find('.');
    std::string_view intPat = spec.substr(0, dot);
    std::string_view fracPat = dot == std::string_view::npos ? std::string_view{} : spec.substr(dot + 1);
    for (char c : intPat)
        if (c != '0' && c != '#') return plain();
    for (char c : fracPat)
        if (c != '0' && c != '#') return plain();
    int minInt = 0;
    for (char c : intPat)
        if (c == '0') ++minInt;
    int fracDigits = static_cast<int>(fracPat.size());
    double v = RoundAway(asDouble(), fracDigits);
    // Digits are built without a sign so that padding zeros can't land in front of it. The sign
    // returns at the end from the rounded value, so -0.004 with "0.00" prints "0.00".
    std::string s = Fixed(std::fabs(v), fracDigits);
    size_t p = s.find('.');
    size_t intLen = p == std::string::npos ? s.size() : p;
    // With no '0' in the integer pattern a lone leading zero is dropped: 0.5 with "#.0" gives
    // ".5", and 0 with "#" gives an empty string.
    if (intLen == 1 && s[0] == '0' && minInt == 0) s.erase(0, 1), intLen = 0;
    // Pads only the integer part: 7 with "00" becomes "07", and 12 stays "12".
    while (static_cast<int>(intLen) < minInt) {
        s.insert(s.begin(), '0');
        ++intLen;
    }
    return (v < 0 ? "-" : "") + s;
}

// A placeholder reads as index, optional alignment after a comma, optional spec after a colon.
// "{0,6:F2}" takes argument 0, formats it with "F2" and pads it to six characters.
std::string FormatArgs(std::string_view f, const std::vector<FormatArg>& args) {
    std::string out;
    out.reserve(f.size() + 16);
    for (size_t i = 0; i < f.size(); ++i) {
        char c = f[i];
        if (c == '{') {
            if (i + 1 < f.size() && f[i + 1] == '{') {
                out.push_back('{');
                ++i;
                continue;
            }
            size_t close = f.find('}', i);
            if (close == std::string_view::npos) {
                // With no closing brace left, the rest of the format is copied as it stands.
                out.append(f.substr(i));
                break;
            }
            std::string_view inner = f.substr(i + 1, close - i - 1);
            size_t colon = inner.find(':');
            std::string_view idxText = inner.substr(0, colon);
            // The comma is searched only before the colon, so one inside the spec is not taken for
            // an alignment.
            size_t comma = idxText.find(',');
            int align = 0;
            if (comma != std::string_view::npos) {
                // The result can be ignored: a failed parse leaves align at 0, which means no
                // padding.
                TryParseInt(idxText.substr(comma + 1), align);
                idxText = idxText.substr(0, comma);
            }
            int idx = -1;
            if (!TryParseInt(idxText, idx) || idx < 0 || idx >= static_cast<int>(args.size())) {
                out.append(f.substr(i, close - i + 1));  // keep an unusable placeholder visible
            } else {
                std::string v = args[static_cast<size_t>(idx)].Apply(colon == std::string_view::npos ? std::string_view{}
                                                                                   : inner.substr(colon + 1));
                int width = align < 0 ? -align : align;
                if (static_cast<int>(v.size()) < width) {
                    std::string pad(static_cast<size_t>(width) - v.size(), ' ');
                    // A positive alignment pads on the left and a negative one on the right: 42
                    // with "{0,5}" gets three leading spaces.
                    v = align > 0 ? pad + v : v + pad;
                }
                out += v;
            }
            // Leaves i on the closing brace; the loop's increment then steps past it.
            i = close;
        } else if (c == '}' && i + 1 < f.size() && f[i + 1] == '}') {
            out.push_back('}');
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

namespace {
// Returns a narrower view into the caller's characters, so it must not outlive them.
std::string_view Trim(std::string_view t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    return t;
}
// from_chars accepts neither leading blanks nor a plus sign, so both are removed first. The number
// must use up the remaining text: "12abc" stops early and fails, as does a value out of range for
// T. out is written only on success.
template <class T>
bool ParseWhole(std::string_view text, T& out) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    T v{};
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
    out = v;
    return true;
}
}  // namespace

bool TryParseInt(std::string_view text, int& out) { return ParseWhole(text, out); }
bool TryParseInt64(std::string_view text, int64_t& out) { return ParseWhole(text, out); }
bool TryParseUInt64(std::string_view text, uint64_t& out) {
    std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '-') return false;
    return ParseWhole(t, out);
}
bool TryParseFloat(std::string_view text, float& out) { return ParseWhole(text, out); }

}  // namespace engine
