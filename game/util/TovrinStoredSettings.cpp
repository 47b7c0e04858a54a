// Stored settings: typed keys in the preference store and the stored-array codec.
//
// Stored arrays are text so that they fit the store's string values, and other programs read them,
// so their layout is fixed byte for byte:
//   numeric arrays  Base64( [type] [component 0 LE32] [component 1 LE32] ... )        no count
//   bool arrays     Base64( [2] [count LE32] [bits, element i in byte 5 + i/8, bit i%8] )
//   string arrays   Base64( [3] [length of each string, one byte] ) "|" all strings concatenated
// String lengths count bytes, the unit the reader slices the text with.
#include <cstring>

#include "engine/persist/PreferenceStore.h"
#include "game/util/TovrinExtensions.h"

namespace Tovrin::Extensions {

using engine::Color;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {
// The position of a character is its 6-bit value. Base64Value is the inverse, so the two must
// change together.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns -1 for anything outside the alphabet, '=' included; DecodeBase64 handles valid padding
// before it calls this.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::string Corrupt(std::string_view key) {
    return "Corrupt preference file for " + std::string(key);
}
// The id follows the key directly: "level" with id 3 becomes "level3", and with id -3 "level-3".
// Changing this form would orphan values already stored.
std::string IdKey(std::string_view key, int id) {
    return std::string(key) + std::to_string(id);
}
}  // namespace

// ---------------------------------------------------------------- Base64
std::string TovrinExtensions::EncodeBase64(const std::vector<uint8_t>& bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // Three bytes form one 24-bit number that is cut into four 6-bit indexes. Bytes 1, 2, 3
        // give 0x010203, indexes 0, 16, 8, 3 and the text "AQID".
        uint32_t n = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out.push_back(kBase64Alphabet[(n >> 18) & 63]);
        out.push_back(kBase64Alphabet[(n >> 12) & 63]);
        out.push_back(kBase64Alphabet[(n >> 6) & 63]);
        out.push_back(kBase64Alphabet[n & 63]);
    }
    const size_t rest = bytes.size() - i;
    if (rest == 1) {
        // Eight bits need two characters, the second filled up with zero bits. A single byte 3
        // gives indexes 0 and 48, so "Aw==".
        uint32_t n = uint32_t{bytes[i]} << 16;
        out.push_back(kBase64Alphabet[(n >> 18) & 63]);
        out.push_back(kBase64Alphabet[(n >> 12) & 63]);
        out += "==";
    } else if (rest == 2) {
        // Sixteen bits need three characters: bytes 3 and 1 give indexes 0, 48, 4, so "AwE=".
        uint32_t n = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8);
        out.push_back(kBase64Alphabet[(n >> 18) & 63]);
        out.push_back(kBase64Alphabet[(n >> 12) & 63]);
        out.push_back(kBase64Alphabet[(n >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

// Accepts only padded text without spaces or line breaks. Empty text succeeds with no bytes, so
// callers must test for emptiness before reading a type byte. After a failure `out` may hold the
// groups decoded so far.
bool TovrinExtensions::DecodeBase64(std::string_view text, std::vector<uint8_t>& out) {
    out.clear();
    if (text.size() % 4 != 0) return false;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            // Padding is valid only in the last two places of the final group. Elsewhere '=' falls
            // through to Base64Value and fails, as in "A===".
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad > 0) return false;  // data after padding
            v[k] = Base64Value(c);
            if (v[k] < 0) return false;
        }
        uint32_t n = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
        out.push_back(static_cast<uint8_t>(n >> 16));
        // Each '=' stands for one missing byte. "Aw==" has two, so only the top byte, 3, is kept.
        if (pad < 2) out.push_back(static_cast<uint8_t>(n >> 8));
        if (pad < 1) out.push_back(static_cast<uint8_t>(n));
    }
    return true;
}

// ---------------------------------------------------------------- array codec
namespace {
// Appends the lowest byte first: 258 becomes 2, 1, 0, 0. The bytes go to the end of the vector
// whatever idx is; idx just moves along. Both idx and byteBlock are static members shared by the
// codec, so two codec calls must not interleave on them.
void PutLE32(std::vector<uint8_t>& bytes, uint32_t v) {
    for (int k = 0; k < 4; ++k) TovrinExtensions::byteBlock[k] = static_cast<uint8_t>(v >> (8 * k));
    bytes.insert(bytes.end(), TovrinExtensions::byteBlock, TovrinExtensions::byteBlock + 4);
    TovrinExtensions::idx += 4;
}
// Reads at idx and moves it on by 4, with no bounds check: the caller must have made sure that
// four bytes remain. The codec methods do so through their size tests and start with idx at 1,
// just past the type byte.
uint32_t GetLE32(const std::vector<uint8_t>& bytes) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
        TovrinExtensions::byteBlock[k] = bytes[static_cast<size_t>(TovrinExtensions::idx) + k];
        // Widened to unsigned before the shift, because a byte of 128 or more shifted by 24 would
        // not fit a signed int.
        v |= uint32_t{TovrinExtensions::byteBlock[k]} << (8 * k);
    }
    TovrinExtensions::idx += 4;
    return v;
}
uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
float BitsFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
}  // namespace

// `count` is the number of floats, not of elements: two Vector3 values pass 6 and take 1 + 6 * 4 =
// 25 bytes. With count 0 the pointer is never read and the result holds only the type byte.
std::string TovrinExtensions::EncodeFloatArray(ArrayType type, const float* components, size_t count) {
    idx = 1;
    std::vector<uint8_t> bytes;
    bytes.reserve(1 + count * 4);
    bytes.push_back(static_cast<uint8_t>(type));
    for (size_t i = 0; i < count; ++i) PutLE32(bytes, FloatBits(components[i]));
    return EncodeBase64(bytes);
}

std::string TovrinExtensions::EncodeIntArray(const std::vector<int32_t>& values) {
    idx = 1;
    std::vector<uint8_t> bytes;
    bytes.reserve(1 + values.size() * 4);
    bytes.push_back(static_cast<uint8_t>(ArrayType::Int32));
    // The cast keeps the two's complement bits, so -1 is stored as four bytes of 255.
    // DecodeIntArray casts back the same way.
    for (int32_t v : values) PutLE32(bytes, static_cast<uint32_t>(v));
    return EncodeBase64(bytes);
}

std::string TovrinExtensions::EncodeBoolArray(const std::vector<bool>& values) {
    idx = 1;
    std::vector<uint8_t> bytes;
    bytes.push_back(static_cast<uint8_t>(ArrayType::Bool));
    // The count has to be stored because the bits are padded to whole bytes: 3 values and 8 values
    // both take one byte.
    PutLE32(bytes, static_cast<uint32_t>(values.size()));
    // Ten values need (10 + 7) / 8 = 2 bytes after the 5-byte header. The new bytes start at zero,
    // so the loop sets bits only for true elements.
    bytes.resize(5 + (values.size() + 7) / 8, 0);
    // Element 9 goes to byte 5 + 9 / 8 = 6 and bit 9 % 8 = 1.
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i]) bytes[5 + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    return EncodeBase64(bytes);
}

// {"ab", "c"} gives the header bytes 3, 2, 1 and the text "AwIB|abc"; an empty list gives "Aw==|".
// Returns nullopt when a string does not fit, so that the caller stores nothing.
std::optional<std::string> TovrinExtensions::EncodeStringArray(std::string_view key,
                                                               const std::vector<std::string>& values) {
    idx = 1;
    std::vector<uint8_t> header;
    header.reserve(values.size() + 1);
    header.push_back(static_cast<uint8_t>(ArrayType::String));
    std::string joined;
    for (const auto& s : values) {
        // A length has a single byte in the header, so 255 is the largest that can be written.
        if (s.size() > 255) {
            engine::Log::Error("Strings cannot be longer than 255 characters when setting " + std::string(key));
            return std::nullopt;
        }
        header.push_back(static_cast<uint8_t>(s.size()));
        joined += s;
        ++idx;
    }
    // '|' is not a Base64 character, so the first one in the text ends the header even if the
    // strings contain more of them.
    return EncodeBase64(header) + "|" + joined;
}

// Returns nullopt for unreadable data and an empty vector for a stored empty array.
// componentsPerElement must be at least 1, since the stride is used as a divisor.
std::optional<std::vector<float>> TovrinExtensions::DecodeFloatArray(std::string_view key, std::string_view text,
                                                                     ArrayType type, int componentsPerElement) {
    idx = 1;
    std::vector<uint8_t> bytes;
    const size_t stride = 4 * static_cast<size_t>(componentsPerElement);
    // The emptiness test must precede size - 1, which would wrap around. The remainder test
    // demands whole elements: with three components the stride is 12, so 24 bytes after the type
    // pass and 20 do not.
    if (!DecodeBase64(text, bytes) || bytes.empty() || (bytes.size() - 1) % stride != 0) {
        engine::Log::Error(Corrupt(key));
        return std::nullopt;
    }
    // The type must match even if the size would fit, so a Vector2 array cannot be read as plain
    // floats.
    if (bytes[0] != static_cast<uint8_t>(type)) {
        engine::Log::Error(std::string(key) + " is not a " + std::string(ArrayTypeName(type)) + " array");
        return std::nullopt;
    }
    // The stride is a multiple of 4, so the loop below ends exactly at the last byte and GetLE32
    // never reads past it.
    std::vector<float> out;
    out.reserve((bytes.size() - 1) / 4);
    while (static_cast<size_t>(idx) < bytes.size()) out.push_back(BitsFloat(GetLE32(bytes)));
    return out;
}

std::optional<std::vector<int32_t>> TovrinExtensions::DecodeIntArray(std::string_view key, std::string_view text) {
    idx = 1;
    std::vector<uint8_t> bytes;
    // The same order of tests as in DecodeFloatArray, with a fixed stride of one 4-byte value.
    if (!DecodeBase64(text, bytes) || bytes.empty() || (bytes.size() - 1) % 4 != 0) {
        engine::Log::Error(Corrupt(key));
        return std::nullopt;
    }
    if (bytes[0] != static_cast<uint8_t>(ArrayType::Int32)) {
        engine::Log::Error(std::string(key) + " is not a " + std::string(ArrayTypeName(ArrayType::Int32)) + " array");
        return std::nullopt;
    }
    std::vector<int32_t> out;
    out.reserve((bytes.size() - 1) / 4);
    while (static_cast<size_t>(idx) < bytes.size()) out.push_back(static_cast<int32_t>(GetLE32(bytes)));
    return out;
}

std::optional<std::vector<bool>> TovrinExtensions::DecodeBoolArray(std::string_view key, std::string_view text) {
    idx = 1;
    std::vector<uint8_t> bytes;
    // Five bytes are the least possible: the type and the count. An empty bool array has exactly
    // that size.
    if (!DecodeBase64(text, bytes) || bytes.size() < 5) {
        engine::Log::Error(Corrupt(key));
        return std::nullopt;
    }
    if (bytes[0] != static_cast<uint8_t>(ArrayType::Bool)) {
        engine::Log::Error(std::string(key) + " is not a boolean array");
        return std::nullopt;
    }
    // Only the count is read through idx; the bits are addressed directly from byte 5.
    const uint32_t count = GetLE32(bytes);
    // The count must fit the bits that are there: a damaged count must not make us read past the
    // data or allocate for billions of entries.
    if (count > (bytes.size() - 5) * 8) {
        engine::Log::Error(Corrupt(key));
        return std::nullopt;
    }
    std::vector<bool> out(count);
    // Mirrors the layout written by EncodeBoolArray. Padding bits after the last element are
    // ignored.
    for (uint32_t i = 0; i < count; ++i) out[i] = (bytes[5 + i / 8] >> (i % 8)) & 1u;
    return out;
}

// Cuts the text after the bar into pieces with the lengths from the header. Returns nullopt as
// soon as one length does not fit, so no partial list gets out.
std::optional<std::vector<std::string>> TovrinExtensions::DecodeStringArray(std::string_view key,
                                                                            std::string_view text) {
    idx = 1;
    const size_t bar = text.find('|');
    std::vector<uint8_t> header;
    // The shortest header, a lone type byte, already fills one Base64 group of 4 characters, so a
    // bar before position 4 cannot be valid.
    if (bar == std::string_view::npos || bar < 4 || !DecodeBase64(text.substr(0, bar), header) || header.empty()) {
        engine::Log::Error(Corrupt(key));
        return std::nullopt;
    }
    if (header[0] != static_cast<uint8_t>(ArrayType::String)) {
        engine::Log::Error(std::string(key) + " is not a string array");
        return std::nullopt;
    }
    std::vector<std::string> out;
    out.reserve(header.size() - 1);
    // pos never exceeds text.size(): it starts at most there and grows only by lengths that were
    // checked against the rest. The subtraction below relies on this.
    size_t pos = bar + 1;
    // Here idx walks the header, one length byte per string, starting after the type byte.
    for (; static_cast<size_t>(idx) < header.size(); ++idx) {
        const size_t len = header[static_cast<size_t>(idx)];
        if (len > text.size() - pos) {
            engine::Log::Error(Corrupt(key));
            return std::nullopt;
        }
        out.emplace_back(text.substr(pos, len));
        pos += len;
    }
    // Text left over after the last string is ignored.
    return out;
}

// ---------------------------------------------------------------- typed keys
bool TovrinExtensions::SetIntByID(std::string_view key, int value, int id) {
    // Here the value comes before the id, while GetIntByID takes the id second. Both are int, so
    // swapped arguments would still compile.
    return engine::Prefs::SetInt(IdKey(key, id), value);
}
int TovrinExtensions::GetIntByID(std::string_view key, int id, int defaultValue) {
    return engine::Prefs::GetInt(IdKey(key, id), defaultValue);
}
// The same key form as the int versions: an int and a float under equal key and id share one entry
// name.
bool TovrinExtensions::SetFloatByID(std::string_view key, float value, int id) {
    return engine::Prefs::SetFloat(IdKey(key, id), value);
}
float TovrinExtensions::GetFloatByID(std::string_view key, int id, float defaultValue) {
    return engine::Prefs::GetFloat(IdKey(key, id), defaultValue);
}

// Stored as the integer 1 or 0, so GetInt on the same name sees the value too.
bool TovrinExtensions::SetBool(std::string_view name, bool value) {
    return engine::Prefs::SetInt(name, value ? 1 : 0);
}
// Only exactly 1 counts as true; a stored 2 reads as false.
bool TovrinExtensions::GetBool(std::string_view name) {
    return engine::Prefs::GetInt(name) == 1;
}
bool TovrinExtensions::GetBool(std::string_view name, bool defaultValue) {
    return engine::Prefs::GetInt(name, defaultValue ? 1 : 0) == 1;
}

// Cuts the 64 bits into two 32-bit patterns. 5000000000 gives high 1 and low 705032704; -2 gives
// high -1 and low -2. The unsigned steps keep the shift from copying the sign.
void TovrinExtensions::SplitLong(int64_t value, int& lowBits, int& highBits) {
    const uint64_t u = static_cast<uint64_t>(value);
    lowBits = static_cast<int32_t>(static_cast<uint32_t>(u & 0xffffffffu));
    highBits = static_cast<int32_t>(static_cast<uint32_t>(u >> 32));
}

bool TovrinExtensions::SetLong(std::string_view key, int64_t value) {
    int low = 0, high = 0;
    SplitLong(value, low, high);
    // Both halves reach the file together: a crash in between must not leave a mixed value.
    engine::PrefsBatch batch;
    bool ok = engine::Prefs::SetInt(std::string(key) + "_lowBits", low);
    // The call stands before `&& ok`, so the high half is set even if the low one failed.
    ok = engine::Prefs::SetInt(std::string(key) + "_highBits", high) && ok;
    // Commit comes first in the expression so that it runs whatever ok is.
    return batch.Commit() && ok;
}

// The default is split like a stored value, so when both halves are missing they join to exactly
// defaultValue.
int64_t TovrinExtensions::GetLong(std::string_view key, int64_t defaultValue) {
    int lowDefault = 0, highDefault = 0;
    SplitLong(defaultValue, lowDefault, highDefault);
    const int low = engine::Prefs::GetInt(std::string(key) + "_lowBits", lowDefault);
    const int high = engine::Prefs::GetInt(std::string(key) + "_highBits", highDefault);
    // The low half is zero-extended: sign-extending it would corrupt the high half.
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                                static_cast<uint64_t>(static_cast<uint32_t>(low)));
}

std::string TovrinExtensions::GetStoredText(std::string_view key) {
    return engine::Prefs::GetString(key);
}

// ---------------------------------------------------------------- single vectors, rotations and colours
namespace {
// N is deduced from the array, so the component count cannot disagree with the data. A single
// vector is stored with type Float, not Vector3 or the like: GetFloatArray can read it, while
// GetVector3Array refuses it.
template <size_t N>
bool StoreFloats(std::string_view key, const float (&c)[N]) {
    return engine::Prefs::SetString(key, TovrinExtensions::EncodeFloatArray(TovrinExtensions::ArrayType::Float, c, N));
}
}  // namespace

bool TovrinExtensions::SetVector2(std::string_view key, Vector2 v) {
    const float c[] = {v.x, v.y};
    return StoreFloats(key, c);
}
// GetFloatArray returns an empty vector for a missing or unreadable entry, which ends here as
// zero. From a longer array the first two values are used.
Vector2 TovrinExtensions::GetVector2(std::string_view key) {
    auto f = GetFloatArray(key);
    return f.size() < 2 ? Vector2::zero : Vector2{f[0], f[1]};
}
// The default covers only a missing key. An entry that exists but cannot be decoded gives zero
// instead. The vector, rotation and colour getters below follow the same rule with their own
// fallback.
Vector2 TovrinExtensions::GetVector2(std::string_view key, Vector2 defaultValue) {
    return engine::Prefs::HasKey(key) ? GetVector2(key) : defaultValue;
}
bool TovrinExtensions::SetVector3(std::string_view key, Vector3 v) {
    const float c[] = {v.x, v.y, v.z};
    return StoreFloats(key, c);
}
Vector3 TovrinExtensions::GetVector3(std::string_view key) {
    auto f = GetFloatArray(key);
    return f.size() < 3 ? Vector3::zero : Vector3{f[0], f[1], f[2]};
}
Vector3 TovrinExtensions::GetVector3(std::string_view key, Vector3 defaultValue) {
    return engine::Prefs::HasKey(key) ? GetVector3(key) : defaultValue;
}
// The order x, y, z, w is part of the stored form; GetQuaternion assigns by position.
bool TovrinExtensions::SetQuaternion(std::string_view key, Quaternion q) {
    const float c[] = {q.x, q.y, q.z, q.w};
    return StoreFloats(key, c);
}
// Falls back to identity, since four zeros would not be a rotation.
Quaternion TovrinExtensions::GetQuaternion(std::string_view key) {
    auto f = GetFloatArray(key);
    if (f.size() < 4) return Quaternion::identity;
    Quaternion q;
    q.x = f[0];
    q.y = f[1];
    q.z = f[2];
    q.w = f[3];
    return q;
}
Quaternion TovrinExtensions::GetQuaternion(std::string_view key, Quaternion defaultValue) {
    return engine::Prefs::HasKey(key) ? GetQuaternion(key) : defaultValue;
}
bool TovrinExtensions::SetColor(std::string_view key, Color c) {
    const float f[] = {c.r, c.g, c.b, c.a};
    return StoreFloats(key, f);
}
// The fallback has alpha 0 as well, so it is fully transparent and not opaque black.
Color TovrinExtensions::GetColor(std::string_view key) {
    auto f = GetFloatArray(key);
    return f.size() < 4 ? Color(0, 0, 0, 0) : Color(f[0], f[1], f[2], f[3]);
}
Color TovrinExtensions::GetColor(std::string_view key, Color defaultValue) {
    return engine::Prefs::HasKey(key) ? GetColor(key) : defaultValue;
}

// ---------------------------------------------------------------- arrays
namespace {
// Builds the array handed out for a missing key. A size of 0 gives an empty array without an
// error.
template <class T>
std::vector<T> Defaults(T value, int defaultSize) {
    // Checked before the cast, which would turn -1 into an enormous size.
    if (defaultSize < 0) {
        engine::Log::Error("defaultSize cannot be negative");
        return {};
    }
    return std::vector<T>(static_cast<size_t>(defaultSize), value);
}

// Lays the elements end to end: two Vector3 values become x0 y0 z0 x1 y1 z1. N is given by the
// caller and must match the number of components the accessor handles.
template <class T, int N>
std::vector<float> Flatten(const std::vector<T>& values, float (*component)(const T&, int)) {
    std::vector<float> flat;
    flat.reserve(values.size() * N);
    for (const T& v : values)
        for (int k = 0; k < N; ++k) flat.push_back(component(v, k));
    return flat;
}

// Reverses Flatten, handing `make` a pointer to N consecutive floats. The condition i + N <= size
// means that an incomplete last group would be dropped and that an empty input is never indexed.
template <class T, int N>
std::vector<T> Unflatten(const std::vector<float>& flat, T (*make)(const float*)) {
    std::vector<T> out;
    out.reserve(flat.size() / N);
    for (size_t i = 0; i + N <= flat.size(); i += N) out.push_back(make(&flat[i]));
    return out;
}

float V2(const Vector2& v, int k) {
    return k == 0 ? v.x : v.y;
}
float V3(const Vector3& v, int k) {
    return v[k];
}
// The order must match MakeQ4: nothing in the stored data but its position says which component a
// float is.
float Q4(const Quaternion& q, int k) {
    return k == 0 ? q.x : k == 1 ? q.y : k == 2 ? q.z : q.w;
}
// Same contract with MakeC4: r, g, b, a.
float C4(const Color& c, int k) {
    return k == 0 ? c.r : k == 1 ? c.g : k == 2 ? c.b : c.a;
}
Vector2 MakeV2(const float* f) {
    return {f[0], f[1]};
}
Vector3 MakeV3(const float* f) {
    return {f[0], f[1], f[2]};
}
Quaternion MakeQ4(const float* f) {
    Quaternion q;
    q.x = f[0];
    q.y = f[1];
    q.z = f[2];
    q.w = f[3];
    return q;
}
Color MakeC4(const float* f) {
    return {f[0], f[1], f[2], f[3]};
}

// A missing key gives an empty result without a log entry, while a failed decode has been logged
// by DecodeFloatArray. Callers get an empty vector in both cases and cannot tell them from a
// stored empty array.
std::vector<float> ReadFloats(std::string_view key, TovrinExtensions::ArrayType type, int components) {
    if (!engine::Prefs::HasKey(key)) return {};
    auto r = TovrinExtensions::DecodeFloatArray(key, engine::Prefs::GetString(key), type, components);
    return r ? std::move(*r) : std::vector<float>{};
}
}  // namespace

bool TovrinExtensions::SetBoolArray(std::string_view key, const std::vector<bool>& values) {
    return engine::Prefs::SetString(key, EncodeBoolArray(values));
}
// Never fails outwardly: missing and unreadable entries both yield an empty array, and only the
// second is logged.
std::vector<bool> TovrinExtensions::GetBoolArray(std::string_view key) {
    if (!engine::Prefs::HasKey(key)) return {};
    auto r = DecodeBoolArray(key, engine::Prefs::GetString(key));
    return r ? std::move(*r) : std::vector<bool>{};
}
// The defaults apply to a missing key only; a damaged entry still gives an empty array. The other
// array getters with defaults work alike.
std::vector<bool> TovrinExtensions::GetBoolArray(std::string_view key, bool defaultValue, int defaultSize) {
    return engine::Prefs::HasKey(key) ? GetBoolArray(key) : Defaults(defaultValue, defaultSize);
}

bool TovrinExtensions::SetStringArray(std::string_view key, const std::vector<std::string>& values) {
    auto text = EncodeStringArray(key, values);
    // If encoding failed, `&&` stops before SetString, so the previous value stays stored.
    return text && engine::Prefs::SetString(key, *text);
}
bool TovrinExtensions::SetStringArray(std::string_view key, const std::vector<const char*>& values) {
    std::vector<std::string> copy;
    copy.reserve(values.size());
    for (const char* s : values) {
        // Building a std::string from a null pointer is undefined, so this test must come first.
        // One null entry rejects the whole array before anything is stored.
        if (!s) {
            engine::Log::Error("Can't save null entries in the string array when setting " + std::string(key));
            return false;
        }
        copy.emplace_back(s);
    }
    return SetStringArray(key, copy);
}
std::vector<std::string> TovrinExtensions::GetStringArray(std::string_view key) {
    if (!engine::Prefs::HasKey(key)) return {};
    auto r = DecodeStringArray(key, engine::Prefs::GetString(key));
    return r ? std::move(*r) : std::vector<std::string>{};
}
std::vector<std::string> TovrinExtensions::GetStringArray(std::string_view key, std::string_view defaultValue,
                                                          int defaultSize) {
    // The view is turned into a std::string here so that Defaults deduces a vector of owning
    // strings.
    return engine::Prefs::HasKey(key) ? GetStringArray(key) : Defaults(std::string(defaultValue), defaultSize);
}

bool TovrinExtensions::SetIntArray(std::string_view key, const std::vector<int32_t>& values) {
    return engine::Prefs::SetString(key, EncodeIntArray(values));
}
std::vector<int32_t> TovrinExtensions::GetIntArray(std::string_view key) {
    if (!engine::Prefs::HasKey(key)) return {};
    auto r = DecodeIntArray(key, engine::Prefs::GetString(key));
    return r ? std::move(*r) : std::vector<int32_t>{};
}
std::vector<int32_t> TovrinExtensions::GetIntArray(std::string_view key, int32_t defaultValue, int defaultSize) {
    return engine::Prefs::HasKey(key) ? GetIntArray(key) : Defaults(defaultValue, defaultSize);
}

// data() may be null for an empty vector; EncodeFloatArray reads nothing when the count is 0.
bool TovrinExtensions::SetFloatArray(std::string_view key, const std::vector<float>& values) {
    return engine::Prefs::SetString(key, EncodeFloatArray(ArrayType::Float, values.data(), values.size()));
}
// Also the path by which single vectors, rotations and colours are read, since StoreFloats writes
// them with type Float.
std::vector<float> TovrinExtensions::GetFloatArray(std::string_view key) {
    return ReadFloats(key, ArrayType::Float, 1);
}
std::vector<float> TovrinExtensions::GetFloatArray(std::string_view key, float defaultValue, int defaultSize) {
    return engine::Prefs::HasKey(key) ? GetFloatArray(key) : Defaults(defaultValue, defaultSize);
}

bool TovrinExtensions::SetVector2Array(std::string_view key, const std::vector<Vector2>& values) {
    // flat.size() counts floats, twice the number of vectors, which is what EncodeFloatArray
    // expects.
    auto flat = Flatten<Vector2, 2>(values, V2);
    return engine::Prefs::SetString(key, EncodeFloatArray(ArrayType::Vector2, flat.data(), flat.size()));
}
std::vector<Vector2> TovrinExtensions::GetVector2Array(std::string_view key) {
    // ReadFloats gets the same component count as Unflatten, so an entry with half a vector is
    // refused as corrupt and not shortened.
    return Unflatten<Vector2, 2>(ReadFloats(key, ArrayType::Vector2, 2), MakeV2);
}
std::vector<Vector2> TovrinExtensions::GetVector2Array(std::string_view key, Vector2 defaultValue, int defaultSize) {
    return engine::Prefs::HasKey(key) ? GetVector2Array(key) : Defaults(defaultValue, defaultSize);
}

bool TovrinExtensions::SetVector3Array(std::string_view key, const std::vector<Vector3>& values) {
    auto flat = Flatten<Vector3, 3>(values, V3);
    return engine::Prefs::SetString(key, EncodeFloatArray(ArrayType::Vector3, flat.data(), flat.size()));
}
// The type byte keeps this from reading a single vector stored by SetVector3.
std::vector<Vector3> TovrinExtensions::GetVector3Array(std::string_view key) {
    return Unflatten<Vector3, 3>(ReadFloats(key, ArrayType::Vector3, 3), MakeV3);
}
std::vector<Vector3> TovrinExtensions::GetVector3Array(std::string_view key, Vector3 defaultValue, int defaultSize) {
    return engine::Prefs::HasKey(key) ? GetVector3Array(key) : Defaults(defaultValue, defaultSize);
}

// Quaternion and Color arrays both have four floats per element; only the type byte tells them
// apart on reading.
bool TovrinExtensions::SetQuaternionArray(std::string_view key, const std::vector<Quaternion>& values) {
    auto flat = Flatten<Quaternion, 4>(values, Q4);
    return engine::Prefs::SetString(key, EncodeFloatArray(ArrayType::Quaternion, flat.data(), flat.size()));
}
std::vector<Quaternion> TovrinExtensions::GetQuaternionArray(std::string_view key) {
    return Unflatten<Quaternion, 4>(ReadFloats(key, ArrayType::Quaternion, 4), MakeQ4);
}
std::vector<Quaternion> TovrinExtensions::GetQuaternionArray(std::string_view key, Quaternion defaultValue,
                                                             int defaultSize) {
    return engine::Prefs::HasKey(key) ? GetQuaternionArray(key) : Defaults(defaultValue, defaultSize);
}

bool TovrinExtensions::SetColorArray(std::string_view key, const std::vector<Color>& values) {
    auto flat = Flatten<Color, 4>(values, C4);
    return engine::Prefs::SetString(key, EncodeFloatArray(ArrayType::Color, flat.data(), flat.size()));
}
std::vector<Color> TovrinExtensions::GetColorArray(std::string_view key) {
    return Unflatten<Color, 4>(ReadFloats(key, ArrayType::Color, 4), MakeC4);
}
std::vector<Color> TovrinExtensions::GetColorArray(std::string_view key, Color defaultValue, int defaultSize) {
    return engine::Prefs::HasKey(key) ? GetColorArray(key) : Defaults(defaultValue, defaultSize);
}

void TovrinExtensions::ShowArrayType(std::string_view key) {
    // A copy, because it is cut at the bar below.
    std::string text = engine::Prefs::GetString(key);
    // A string array keeps its Base64 header before the separator.
    if (size_t bar = text.find('|'); bar != std::string::npos) text.resize(bar);
    std::vector<uint8_t> bytes;
    // The type byte is range-checked before it is cast to ArrayType. A new type with a value above
    // Color needs this bound raised. Empty text decodes to no bytes and is reported as corrupt
    // too.
    if (!DecodeBase64(text, bytes) || bytes.empty() || bytes[0] > static_cast<uint8_t>(ArrayType::Color)) {
        engine::Log::Error(Corrupt(key));
        return;
    }
    engine::Log::Info(std::string(key) + " is a " + std::string(ArrayTypeName(static_cast<ArrayType>(bytes[0]))) +
                      " array");
}

}  // namespace Tovrin::Extensions
