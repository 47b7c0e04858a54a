#include "packages/analytics/Analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/PrivateFiles.h"
#include "engine/core/Routine.h"

namespace analytics {
namespace {

std::string Quoted(std::string_view text) {
    // The replace handler keeps a stray byte from turning one bad parameter into a lost event.
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

engine::Routine FinishOnNextFrame(int generation) {
    co_await engine::NextFrame();
    Analytics& sdk = Analytics::Instance();
    // A reset in between started a new life: only the start-up that scheduled this finish may end.
    if (sdk.state() == InitState::Initializing && sdk.generation() == generation) sdk.FinishInitialization();
}

}  // namespace

std::string EventLine(std::string_view event, const std::vector<Parameter>& params) {
    // Same name twice: the first position, the last value (a JSON object holds a name once).
    std::vector<const Parameter*> unique;
    for (const Parameter& p : params) {
        bool replaced = false;
        for (auto*& u : unique)
            if (u->name == p.name) {
                u = &p;
                replaced = true;
                break;
            }
        if (!replaced) unique.push_back(&p);
    }
    std::string line = "{\"event\": " + Quoted(event) + ", \"params\": {";
    for (size_t i = 0; i < unique.size(); ++i) {
        if (i) line += ", ";
        line += Quoted(unique[i]->name) + ": " + Quoted(unique[i]->value);
    }
    line += "}}";
    return line;
}

Analytics& Analytics::Instance() {
    static Analytics sdk;
    return sdk;
}

Analytics::~Analytics() {
    CloseFile();
}

void Analytics::Initialize(std::filesystem::path file) {
    BeginInitialization(std::move(file));
    if (state_ != InitState::Initializing) return;
    if (engine::Engine::CurrentOrNull()) {
        engine::StartGlobalRoutine(FinishOnNextFrame(generation_));
    } else {
        FinishInitialization();
    }
}

void Analytics::BeginInitialization(std::filesystem::path file) {
    if (state_ == InitState::Initializing || state_ == InitState::Ready) {
        engine::Log::Warning("Analytics: already initialised; events keep going to " + file_.string());
        return;
    }
    file_ = std::move(file);
    state_ = InitState::Initializing;
}

void Analytics::FinishInitialization() {
    if (state_ != InitState::Initializing) return;
    std::error_code ec;
    if (file_.has_parent_path()) engine::CreatePrivateFolder(file_.parent_path(), ec);
    if (!OpenFile()) {
        const int err = errno;
        engine::Log::Error("Analytics: cannot open " + file_.string() + ": " + std::strerror(err) +
                           "; no events are recorded");
        state_ = InitState::Failed;
        pending_.clear();
        return;
    }
    state_ = InitState::Ready;
    engine::Log::Info("Analytics: recording events to " + file_.string());
    if (size_ >= maxFileBytes_) Rotate();
    std::vector<std::string> waiting;
    waiting.swap(pending_);
    for (const std::string& line : waiting) WriteLine(line);
}

void Analytics::LogEvent(std::string_view event) {
    LogEvent(event, std::vector<Parameter>{});
}

void Analytics::LogEvent(std::string_view event, std::string_view parameterName, std::string_view parameterValue) {
    LogEvent(event, std::vector<Parameter>{{std::string(parameterName), std::string(parameterValue)}});
}

void Analytics::LogEvent(std::string_view event, std::vector<Parameter> params) {
    if (event.empty()) {
        engine::Log::Warning("Analytics: an event without a name is not recorded");
        return;
    }
    for (size_t i = 0; i < params.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (params[i].name == params[j].name) {
                engine::Log::Warning("Analytics: event " + std::string(event) + " names the parameter " +
                                     params[i].name + " more than once; the last value is kept");
                break;
            }
    Record(EventLine(event, params));
}

void Analytics::Record(std::string line) {
    switch (state_) {
        case InitState::Ready:
            WriteLine(line);
            return;
        case InitState::Failed:
            return;
        case InitState::NotStarted:
        case InitState::Initializing:
            if (pending_.size() >= kMaxPendingEvents) {
                if (!warnedOverflow_) {
                    engine::Log::Warning("Analytics: not initialised yet and " + std::to_string(kMaxPendingEvents) +
                                         " events are waiting; later events are dropped");
                    warnedOverflow_ = true;
                }
                return;
            }
            pending_.push_back(std::move(line));
            return;
    }
}

bool Analytics::OpenFile() {
    // Never through a link: whatever it points at is not ours to append to.
    fd_ = engine::OpenPrivateFile(file_, O_RDWR | O_CREAT | O_APPEND);  // read: the last byte
    if (fd_ < 0) return false;
    struct stat st {};
    size_ = ::fstat(fd_, &st) == 0 ? static_cast<uintmax_t>(st.st_size) : 0;
    // A run killed in the middle of a write (or a full disk) can leave a cut last line: close it,
    // so the next event starts on a line of its own instead of gluing onto the broken one.
    if (size_ > 0) {
        char last = '\n';
        if (::pread(fd_, &last, 1, static_cast<off_t>(size_ - 1)) == 1 && last != '\n') {
            if (::write(fd_, "\n", 1) == 1) ++size_;
        }
    }
    return true;
}

// The file becomes "<file>.1" (replacing an older one) and events go on in a fresh file, so a
// long-lived install keeps at most two files' worth of events.
void Analytics::Rotate() {
    CloseFile();
    std::filesystem::path aside = file_;
    aside += ".1";
    if (::rename(file_.c_str(), aside.c_str()) != 0) {
        const int err = errno;
        engine::Log::Warning("Analytics: cannot move " + file_.string() + " aside: " + std::strerror(err) +
                             "; it keeps growing");
    }
    if (!OpenFile()) {
        const int err = errno;
        engine::Log::Error("Analytics: cannot open " + file_.string() + ": " + std::strerror(err) +
                           "; no events are recorded");
        state_ = InitState::Failed;
    }
}

bool Analytics::WriteLine(const std::string& line) {
    // One write per event: the kernel has the whole line before LogEvent returns, so a kill of the
    // game never loses a recorded event, and O_APPEND keeps lines whole.
    if (fd_ < 0) return false;
    std::string buffer = line + "\n";
    const char* data = buffer.data();
    size_t left = buffer.size();
    while (left > 0) {
        ssize_t n = ::write(fd_, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (!warnedWriteFailure_) {
                const int err = errno;
                engine::Log::Error("Analytics: cannot write to " + file_.string() + ": " + std::strerror(err));
                warnedWriteFailure_ = true;
            }
            return false;
        }
        data += n;
        left -= static_cast<size_t>(n);
        size_ += static_cast<uintmax_t>(n);
    }
    if (size_ >= maxFileBytes_) Rotate();
    return true;
}

void Analytics::CloseFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void Analytics::ResetForTests() {
    CloseFile();
    state_ = InitState::NotStarted;
    file_.clear();
    pending_.clear();
    warnedOverflow_ = false;
    warnedWriteFailure_ = false;
    maxFileBytes_ = kDefaultMaxFileBytes;
    size_ = 0;
    ++generation_;
}

}  // namespace analytics
