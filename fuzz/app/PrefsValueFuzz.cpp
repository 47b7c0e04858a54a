// `citydrive prefs set KEY TYPE VALUE` takes its value from a shell. Input: the first byte picks
// the type word, the rest is the value text. An accepted int or float must print back (as the
// prefs command prints it) to a text that parses to the same bits; a string is kept byte for byte.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/PrefsCommand.h"
#include "engine/core/Log.h"

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const kTypes[] = {"int", "float", "string", "bool"};
    const std::string type = kTypes[data[0] % 4];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string problem;
    std::optional<PrefsValue> value = ParsePrefsValue(type, text, problem);
    if (!value) {
        Check(!problem.empty());
        Check(type != "string");
        return 0;
    }
    if (const int* i = std::get_if<int>(&value.value())) {
        Check(type == "int");
        std::string again;
        Check(ParsePrefsValue("int", std::to_string(*i), again) == value);
    } else if (const float* f = std::get_if<float>(&value.value())) {
        Check(type == "float" && std::isfinite(*f));
        char buffer[64];
        auto printed = std::to_chars(buffer, buffer + sizeof buffer, *f);
        std::string again;
        auto reread = ParsePrefsValue("float", std::string(buffer, printed.ptr), again);
        Check(reread && std::holds_alternative<float>(*reread));
        const float g = std::get<float>(*reread);
        Check(std::memcmp(&g, f, sizeof g) == 0);
    } else {
        Check(type == "string" && std::get<std::string>(*value) == text);
    }
    return 0;
}
