#pragma once
// One log for the whole game: three levels, one line per entry on standard output
// ("[info] TEXT", "[warning] TEXT", "[error] TEXT"). Nothing is ever written to a log file.
// Tests install a capture sink and assert exact lines.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
    bool operator==(const LogEntry&) const = default;
};

class Log {
public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);
    // A plain console line (no level prefix); obeys the logger switch like every other entry.
    static void Console(std::string_view text);

    // The global logger switch: while off, nothing is written at any level.
    static void SetEnabled(bool enabled);
    static bool Enabled();

    // Extra sink called for every entry that passes the switch (tests capture with it).
    using Sink = std::function<void(const LogEntry&)>;
    static int AddSink(Sink sink);
    static void RemoveSink(int token);
    // Whether entries also go to standard output (tests usually silence it).
    static void SetStdout(bool on);

    static std::string_view LevelName(LogLevel level);
};

// Collects every log entry while alive; the usual way a test reads the log.
class LogCapture {
public:
    explicit LogCapture(bool silenceStdout = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& Entries() const { return entries_; }
    std::vector<std::string> Lines() const;  // "[info] TEXT" form
    bool Contains(std::string_view text) const;
    bool Contains(LogLevel level, std::string_view text) const;
    int Count(std::string_view text) const;
    void Clear() { entries_.clear(); }

private:
    std::vector<LogEntry> entries_;
    int token_ = 0;
    bool restoreStdout_ = true;
};

}  // namespace engine
