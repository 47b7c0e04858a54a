// Input files come from the command line: anything can be in them. The input is parsed as a whole
// input file; it must end in events or an error naming a line, and parsed events must write out as
// lines that parse back to the same events.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/input/InputScript.h"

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
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    engine::InputScript script;
    std::string error;
    if (!engine::InputScript::Parse(in, script, error)) {
        Check(error.rfind("line ", 0) == 0 && script.events.empty());
        return 0;
    }
    Check(error.empty());
    std::string written;
    for (const engine::InputEvent& e : script.events) written += engine::InputScript::ToLine(e) + "\n";
    std::istringstream again(written);
    engine::InputScript reread;
    Check(engine::InputScript::Parse(again, reread, error));
    Check(reread.events.size() == script.events.size());
    for (size_t i = 0; i < script.events.size(); ++i) {
        Check(reread.events[i].frame == script.events[i].frame && reread.events[i].type == script.events[i].type);
        Check(engine::InputScript::ToLine(reread.events[i]) == engine::InputScript::ToLine(script.events[i]));
    }
    return 0;
}
