// Stored-array texts come from the preference file, which the player (or a broken disk) can change.
// Input: first byte picks the array type, the rest is the stored text. Every decode must end in an
// array or a log line; an array that decodes must encode and decode again to the same values.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "game/util/TovrinExtensions.h"

using Tovrin::Extensions::TovrinExtensions;
using ArrayType = TovrinExtensions::ArrayType;

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

void FloatKind(std::string_view text, ArrayType type, int components) {
    auto decoded = TovrinExtensions::DecodeFloatArray("fuzz", text, type, components);
    if (!decoded) return;
    Check(decoded->size() % static_cast<size_t>(components) == 0);
    auto again = TovrinExtensions::DecodeFloatArray(
        "fuzz", TovrinExtensions::EncodeFloatArray(type, decoded->data(), decoded->size()), type, components);
    Check(again && SameBits(*again, *decoded));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetEnabled(false);  // a log line per input would be all the fuzzer measures
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 8) {
        case 0:
            FloatKind(text, ArrayType::Float, 1);
            break;
        case 1: {
            auto v = TovrinExtensions::DecodeIntArray("fuzz", text);
            if (v) {
                auto again = TovrinExtensions::DecodeIntArray("fuzz", TovrinExtensions::EncodeIntArray(*v));
                Check(again && *again == *v);
            }
            break;
        }
        case 2: {
            auto v = TovrinExtensions::DecodeBoolArray("fuzz", text);
            if (v) {
                Check(v->size() <= size * 8);
                auto again = TovrinExtensions::DecodeBoolArray("fuzz", TovrinExtensions::EncodeBoolArray(*v));
                Check(again && *again == *v);
            }
            break;
        }
        case 3: {
            auto v = TovrinExtensions::DecodeStringArray("fuzz", text);
            if (v) {
                auto encoded = TovrinExtensions::EncodeStringArray("fuzz", *v);
                Check(encoded.has_value());
                auto again = TovrinExtensions::DecodeStringArray("fuzz", *encoded);
                Check(again && *again == *v);
            }
            break;
        }
        case 4:
            FloatKind(text, ArrayType::Vector2, 2);
            break;
        case 5:
            FloatKind(text, ArrayType::Vector3, 3);
            break;
        case 6:
            FloatKind(text, ArrayType::Quaternion, 4);
            break;
        case 7:
            FloatKind(text, ArrayType::Color, 4);
            break;
    }
    // Base64 on its own: whatever decodes must encode back to a text that decodes the same.
    std::vector<uint8_t> bytes;
    if (TovrinExtensions::DecodeBase64(text, bytes)) {
        std::vector<uint8_t> again;
        Check(TovrinExtensions::DecodeBase64(TovrinExtensions::EncodeBase64(bytes), again) && again == bytes);
    }
    return 0;
}
