#pragma once
// Analytics stand-in: the SDK the ad wrapper reports events to. Events are appended to a local file
// as JSON lines, one object per event and one write per line, so a killed process keeps every event
// recorded before the kill:
//     {"event": "Level_Pause_", "params": {"Mode_0": "Level_0"}}
// Like the real SDK it records nothing until its initialisation is done: events logged earlier wait
// in memory and are written, in the order they came, the moment it is. Whether an event should be
// sent at all (offline, say) is the caller's decision, not the SDK's.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace analytics {

struct Parameter {
    std::string name;
    std::string value;
};

// File name of the event log inside the player's data folder.
inline constexpr const char* kEventFileName = "analytics.jsonl";

// The exact line written for one event (without the newline). Text that is not valid UTF-8 is
// written with replacement characters rather than refused.
std::string EventLine(std::string_view event, const std::vector<Parameter>& params);

enum class InitState { NotStarted, Initializing, Ready, Failed };

class Analytics {
public:
    // The process-wide SDK instance.
    static Analytics& Instance();

    // Starts initialising towards `file` and finishes on the next frame of the running engine (at
    // once when no engine runs), as an SDK finishing its start-up in the background would.
    void Initialize(std::filesystem::path file);
    // The two halves of Initialize, for callers that decide when start-up is over.
    void BeginInitialization(std::filesystem::path file);
    // Opens the file and writes every waiting event. A file that cannot be opened is logged as an
    // error; the SDK then records nothing for the rest of the run.
    void FinishInitialization();

    void LogEvent(std::string_view event);
    void LogEvent(std::string_view event, std::string_view parameterName, std::string_view parameterValue);
    void LogEvent(std::string_view event, std::vector<Parameter> params);

    InitState state() const { return state_; }
    bool IsInitialized() const { return state_ == InitState::Ready; }
    size_t PendingCount() const { return pending_.size(); }
    const std::filesystem::path& File() const { return file_; }
    int generation() const { return generation_; }  // grows with every reset

    // Events that arrive before initialisation is done are kept up to this many; later ones are
    // dropped with one warning (a start-up that never finishes must not grow without bound).
    static constexpr size_t kMaxPendingEvents = 1000;

    // Past this size the file is moved aside to "<file>.1" and a fresh one started (at start-up
    // and after the write that reaches it).
    static constexpr uintmax_t kDefaultMaxFileBytes = 8u * 1024u * 1024u;
    void SetMaxFileBytes(uintmax_t bytes) { maxFileBytes_ = bytes > 0 ? bytes : 1; }

    // Closes the file and forgets everything: tests start each case as a fresh process would.
    void ResetForTests();

    ~Analytics();

private:
    Analytics() = default;
    void Record(std::string line);
    bool WriteLine(const std::string& line);
    bool OpenFile();
    void Rotate();
    void CloseFile();

    InitState state_ = InitState::NotStarted;
    std::filesystem::path file_;
    int fd_ = -1;
    std::vector<std::string> pending_;
    bool warnedOverflow_ = false;
    bool warnedWriteFailure_ = false;
    int generation_ = 0;  // a scheduled finish from before a reset must not act afterwards
    uintmax_t maxFileBytes_ = kDefaultMaxFileBytes;
    uintmax_t size_ = 0;  // of the open file, as written
};

}  // namespace analytics
