#pragma once
// Log lines that carry positions or names are checked by the part that does not vary.
#include <string_view>

#include "engine/core/Log.h"

namespace traffic_test {

inline int LinesWith(const engine::LogCapture& log, std::string_view part) {
    int n = 0;
    for (const engine::LogEntry& e : log.Entries()) n += e.text.find(part) != std::string::npos ? 1 : 0;
    return n;
}
inline bool Logged(const engine::LogCapture& log, std::string_view part) {
    return LinesWith(log, part) > 0;
}
inline bool Logged(const engine::LogCapture& log, engine::LogLevel level, std::string_view part) {
    for (const engine::LogEntry& e : log.Entries())
        if (e.level == level && e.text.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace traffic_test
