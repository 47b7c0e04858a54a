/*
 * Prints log entries to standard output and passes them to registered sinks, all through one
 * mutex-guarded state shared by the process. The level calls funnel into Write, which checks the
 * switch, prints, then calls the sinks. LogCapture is itself such a sink: it registers when
 * constructed, gathers entries to be queried, and unregisters when destroyed.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {
struct LogState {
    std::mutex mutex;  // the notification hub may log from worker threads
    bool enabled = true;
    bool toStdout = true;
    int nextToken = 1;
    std::vector<std::pair<int, Log::Sink>> sinks;
};
LogState& State() {
    // Built on first use, so logging works even from another file's static initialisers.
    static LogState state;
    return state;
}
}  // namespace

std::string_view Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    std::vector<std::pair<int, Sink>> sinks;
    {
        std::lock_guard lock(s.mutex);
        if (!s.enabled) return;
        if (s.toStdout) {
            std::string line = "[" + std::string(LevelName(level)) + "] " + std::string(text) + "\n";
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fflush(stdout);
        }
        // Copied under the lock and called after it is released: the mutex is not recursive, so a
        // sink that logs or removes itself would otherwise deadlock.
        sinks = s.sinks;
    }
    LogEntry entry{level, std::string(text)};
    for (auto& [token, sink] : sinks) sink(entry);
}

// Bypasses the sinks, so a LogCapture does not see these lines.
void Log::Console(std::string_view text) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.enabled) return;
    if (s.toStdout) {
        std::string line = std::string(text) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
}

void Log::SetEnabled(bool enabled) {
    std::lock_guard lock(State().mutex);
    State().enabled = enabled;
}
bool Log::Enabled() {
    std::lock_guard lock(State().mutex);
    return State().enabled;
}
void Log::SetStdout(bool on) {
    std::lock_guard lock(State().mutex);
    State().toStdout = on;
}

int Log::AddSink(Sink sink) {
    std::lock_guard lock(State().mutex);
    // Tokens count up from 1 and are not handed out again, so removing an already removed one does
    // nothing.
    int token = State().nextToken++;
    State().sinks.emplace_back(token, std::move(sink));
    return token;
}
void Log::RemoveSink(int token) {
    std::lock_guard lock(State().mutex);
    auto& v = State().sinks;
    std::erase_if(v, [token](const auto& p) { return p.first == token; });
}

LogCapture::LogCapture(bool silenceStdout) {
    // The sink holds this object's address, so the destructor must unregister it before the
    // entries go.
    token_ = Log::AddSink([this](const LogEntry& e) { entries_.push_back(e); });
    if (silenceStdout) Log::SetStdout(false);
    restoreStdout_ = silenceStdout;
}
LogCapture::~LogCapture() {
    Log::RemoveSink(token_);
    if (restoreStdout_) Log::SetStdout(true);
}
std::vector<std::string> LogCapture::Lines() const {
    std::vector<std::string> out;
    for (auto& e : entries_) out.push_back("[" + std::string(Log::LevelName(e.level)) + "] " + e.text);
    return out;
}
// Compares the whole text, without the level prefix: "load" does not match an entry "loaded".
bool LogCapture::Contains(std::string_view text) const {
    for (auto& e : entries_)
        if (e.text == text) return true;
    return false;
}
bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    for (auto& e : entries_)
        if (e.level == level && e.text == text) return true;
    return false;
}
int LogCapture::Count(std::string_view text) const {
    int n = 0;
    for (auto& e : entries_)
        if (e.text == text) ++n;
    return n;
}

}  // namespace engine
