/*
 * Turns a text script, one JSON object per line, into timed input events and goals, replays them
 * through InputSystem, and writes events back out in the same format. Parse fills two lists, and
 * each goal remembers how many events stand before it; Advance uses that count to run both in file
 * order. A goal holds back the lines after it until it is met or given up, then shifts them by the
 * frames it took. Driving goals are steered by sending axis and Space key events. A log sink
 * shares the awaited text and its seen flag with the replay under a mutex.
 */
#include "engine/input/InputScript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <utility>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {
namespace {

using json = nlohmann::json;

// A new kind needs more than an entry here: its extra fields belong in the allowed check in
// ParseLine, its name in the "no event" message, and its own branch before the end of ParseLine,
// where whatever is left is read as text.
constexpr std::string_view kKinds[] = {"key",   "axis", "quit", "click",    "press",    "release",    "pointer",
                                       "touch", "tilt", "text", "drive_to", "wait_log", "wait_active"};

// Goal kinds fill an InputGoal and must carry a timeout; the other kinds fill an InputEvent that
// is applied in one go.
bool IsGoal(std::string_view kind) {
    return kind == "drive_to" || kind == "wait_log" || kind == "wait_active";
}

// Values from the file are quoted in errors; a long one is cut, so a message stays one line.
std::string Quoted(std::string_view s) {
    constexpr size_t kShown = 64;
    if (s.size() > kShown) return "\"" + std::string(s.substr(0, kShown)) + "...\"";
    return "\"" + std::string(s) + "\"";
}

// Reads a descriptor the file was opened (and checked) as; a failed read reaches the stream as
// its bad bit.
class FileBuffer final : public std::streambuf {
public:
    // Takes ownership of the descriptor. Copying is deleted because two buffers would close the
    // same descriptor twice.
    explicit FileBuffer(int fd) : fd_(fd) {}
    ~FileBuffer() override { ::close(fd_); }
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

protected:
    int_type underflow() override {
        ssize_t n;
        do {
            n = ::read(fd_, data_, sizeof data_);
        } while (n < 0 && errno == EINTR);
        // Thrown instead of returning end of file, so that a failed read is not taken for a
        // complete script. ReadLine catches it and sets the stream's bad bit, which Parse then
        // reports.
        if (n < 0) throw std::ios_base::failure(std::strerror(errno));
        if (n == 0) return traits_type::eof();
        setg(data_, data_, data_ + n);
        // Converted through to_int_type so that a 0xFF byte in the file is not mistaken for the
        // end marker.
        return traits_type::to_int_type(data_[0]);
    }

private:
    int fd_;
    char data_[16 * 1024];
};

// End stands for both the end of the input and a failed read; the caller tells them apart with
// in.bad().
enum class LineRead { Line, End, TooLong };

// std::getline without a limit: up to kMaxLineBytes and the newline; the rest of a longer line is
// never stored.
LineRead ReadLine(std::istream& in, std::string& line) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    if (!buffer) return LineRead::End;
    // Tells a last line without a newline from the true end: "abc" and then end of file gives Line
    // first and End on the next call.
    bool any = false;
    try {
        for (;;) {
            const int c = buffer->sbumpc();
            if (c == std::char_traits<char>::eof()) {
                in.setstate(std::ios::eofbit);
                return any ? LineRead::Line : LineRead::End;
            }
            any = true;
            // Tested before the length, so a line of exactly kMaxLineBytes followed by its newline
            // is still accepted; one more byte makes it TooLong.
            if (c == '\n') return LineRead::Line;
            if (line.size() >= InputScript::kMaxLineBytes) return LineRead::TooLong;
            line.push_back(static_cast<char>(c));
        }
    } catch (...) {
        in.setstate(std::ios::badbit);  // as the stream itself would report a failed read
        return LineRead::End;
    }
}

// Reads a required number. On failure `out` keeps its old value and `why` holds the message, a
// convention the other Read functions share.
bool ReadNumber(const json& j, std::string_view name, float& out, std::string& why) {
    auto it = j.find(name);
    if (it == j.end()) {
        why = "missing " + Quoted(name);
        return false;
    }
    if (!it->is_number()) {
        why = Quoted(name) + " must be a number";
        return false;
    }
    // Narrowed before the finite check, because a value such as 1e39 fits a double but becomes
    // infinity as a float and has to be refused.
    auto v = static_cast<float>(it->get<double>());
    if (!std::isfinite(v)) {
        why = Quoted(name) + " is out of range";
        return false;
    }
    out = v;
    return true;
}

bool ReadPhase(const json& v, std::string_view kind, InputEvent::PointerPhase& out, std::string& why) {
    using P = InputEvent::PointerPhase;
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        for (P p : {P::Down, P::Move, P::Up, P::Cancel})
            if (s == PointerPhaseName(p)) {
                out = p;
                return true;
            }
    }
    why = Quoted(kind) + " must be \"down\", \"move\", \"up\" or \"cancel\"";
    return false;
}

// The field may be absent, which counts as success and leaves `out` at the default the caller gave
// it.
bool ReadOptional(const json& j, bool& out, std::string& why) {
    auto o = j.find("optional");
    if (o == j.end()) return true;
    if (!o->is_boolean()) {
        why = "\"optional\" must be true or false";
        return false;
    }
    out = o->get<bool>();
    return true;
}

bool ReadTimeout(const json& j, int64_t& out, std::string& why) {
    auto t = j.find("timeout");
    if (t == j.end()) {
        why = "missing \"timeout\" (frames a goal may take before the replay fails)";
        return false;
    }
    // Up to a day of frames: a goal is a step of a journey, never a way to idle forever.
    constexpr int64_t kMaxTimeout = 60LL * 60 * 60 * 24;
    // The limit comes to 60 * 60 * 60 * 24 = 5184000 frames. Only JSON integers pass, so 60.0 is
    // refused although its value is whole. The unsigned comparison comes first, before a large
    // value is converted to a signed one.
    if (!t->is_number_integer() || (t->is_number_unsigned() && t->get<uint64_t>() > uint64_t(kMaxTimeout)) ||
        t->get<int64_t>() < 1 || t->get<int64_t>() > kMaxTimeout) {
        why = "\"timeout\" must be a whole number of frames from 1 to " + std::to_string(kMaxTimeout);
        return false;
    }
    out = t->get<int64_t>();
    return true;
}

// Options left out keep the defaults in InputGoal. Empty strings are refused because an empty
// chase or untilLog means that the option is not in use, and ChaseNameMatches looks at the last
// character of the name.
bool ReadDriveOptions(const json& j, InputGoal& goal, std::string& why) {
    if (auto c = j.find("chase"); c != j.end()) {
        if (!c->is_string() || c->get_ref<const std::string&>().empty()) {
            why = "\"chase\" must be the start of a name";
            return false;
        }
        goal.chase = c->get<std::string>();
    }
    if (auto w = j.find("same_way"); w != j.end()) {
        if (!w->is_boolean()) {
            why = "\"same_way\" must be true or false";
            return false;
        }
        goal.sameWay = w->get<bool>();
    }
    if (auto u = j.find("until_log"); u != j.end()) {
        if (!u->is_string() || u->get_ref<const std::string&>().empty()) {
            why = "\"until_log\" must be the text of a log line";
            return false;
        }
        goal.untilLog = u->get<std::string>();
    }
    if (j.contains("within")) {
        if (!ReadNumber(j, "within", goal.within, why)) return false;
        if (goal.within <= 0) {
            why = "\"within\" must be more than 0";
            return false;
        }
    }
    if (j.contains("speed")) {
        if (!ReadNumber(j, "speed", goal.speed, why)) return false;
        // DriveToward takes a speed of 0 or less as "no limit", so a file may not ask for one.
        if (goal.speed <= 0) {
            why = "\"speed\" must be more than 0";
            return false;
        }
    }
    if (auto st = j.find("stop"); st != j.end()) {
        if (!st->is_boolean()) {
            why = "\"stop\" must be true or false";
            return false;
        }
        goal.stop = st->get<bool>();
    }
    return true;
}

bool ParseGoal(const json& j, std::string_view kind, InputGoal& goal, std::string& why) {
    if (!ReadTimeout(j, goal.timeout, why) || !ReadOptional(j, goal.optional, why)) return false;
    // The const lookup needs the key to exist. ParseLine has already found it, so this must not be
    // called with a kind that is not in the object.
    const json& v = j[std::string(kind)];
    if (kind == "drive_to") {
        goal.kind = InputGoal::Kind::DriveTo;
        bool ok = v.is_array() && v.size() == 2;
        float xz[2] = {0, 0};
        // Both numbers are collected in xz first, so a bad second coordinate does not leave the
        // goal half set. The loop stops at the first bad element, and a value of the wrong shape
        // is never indexed.
        for (size_t i = 0; ok && i < 2; ++i) {
            ok = v[i].is_number() && std::isfinite(static_cast<float>(v[i].get<double>()));
            if (ok) xz[i] = static_cast<float>(v[i].get<double>());
        }
        if (!ok) {
            why = "\"drive_to\" must be [x, z] with two numbers";
            return false;
        }
        goal.x = xz[0];
        goal.z = xz[1];
        return ReadDriveOptions(j, goal, why);
    }
    goal.kind = kind == "wait_log" ? InputGoal::Kind::WaitLog : InputGoal::Kind::WaitActive;
    if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
        why = kind == "wait_log" ? "\"wait_log\" must be the text of a log line"
                                 : "\"wait_active\" must be an object path";
        return false;
    }
    goal.text = v.get<std::string>();
    return true;
}

// Parses one line into either `ev` or `goal`. The frame is stored in `ev` in both cases, because
// Parse checks the order of frames there. After a false return both may be partly filled and are
// to be dropped.
bool ParseLine(std::string_view text, InputEvent& ev, std::optional<InputGoal>& goal, std::string& why) {
    json j = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
        why = "bad JSON";
        return false;
    }
    if (!j.is_object()) {
        why = "expected a JSON object";
        return false;
    }
    auto f = j.find("frame");
    if (f == j.end()) {
        why = "missing \"frame\"";
        return false;
    }
    if (!f->is_number_integer()) {
        why = "\"frame\" must be a whole number";
        return false;
    }
    // Non-negative integers are held as unsigned, so 9223372036854775808 would turn negative in
    // the conversion below and be reported as less than 1. Here it gets the right message.
    if (f->is_number_unsigned() && f->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        why = "\"frame\" is out of range";
        return false;
    }
    ev.frame = f->get<int64_t>();
    if (ev.frame < 1) {
        why = "\"frame\" must be 1 or more";
        return false;
    }

    // Looks for every kind instead of stopping at the first, so that a line with both "key" and
    // "click" is an error rather than one of the two silently winning.
    std::string_view kind;
    for (std::string_view k : kKinds) {
        if (!j.contains(k)) continue;
        if (!kind.empty()) {
            why = "more than one event (" + Quoted(kind) + " and " + Quoted(k) + ")";
            return false;
        }
        kind = k;
    }
    if (kind.empty()) {
        why =
            "no event (expected one of key, axis, quit, click, press, release, pointer, touch, tilt, text, "
            "drive_to, wait_log, wait_active)";
        return false;
    }
    // Lists the fields that go with the kind found. Anything else is an error, so a misspelt
    // optional field such as "withn" is reported instead of quietly leaving the default in place.
    auto allowed = [&](std::string_view field) {
        if (field == "frame" || field == kind) return true;
        if (kind == "key") return field == "down";
        if (kind == "axis") return field == "value";
        if (kind == "pointer") return field == "x" || field == "y";
        if (kind == "touch") return field == "x" || field == "y" || field == "finger";
        if (kind == "drive_to")
            return field == "within" || field == "stop" || field == "speed" || field == "timeout" ||
                   field == "until_log" || field == "chase" || field == "same_way" || field == "optional";
        if (IsGoal(kind)) return field == "timeout" || field == "optional";
        return false;
    };
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!allowed(it.key())) {
            why = "unexpected field " + Quoted(it.key()) + " in a " + std::string(kind) + " event";
            return false;
        }

    if (IsGoal(kind)) {
        InputGoal g;
        g.frame = ev.frame;
        if (!ParseGoal(j, kind, g, why)) return false;
        goal = std::move(g);
        return true;
    }
    const json& v = j[std::string(kind)];
    if (kind == "key") {
        ev.type = InputEvent::Type::Key;
        // Stays empty both for a value that is not a string and for an unknown name; the message
        // below tells the two apart.
        std::optional<KeyCode> key;
        if (v.is_string()) key = KeyCodeFromName(v.get_ref<const std::string&>());
        if (!key) {
            why = v.is_string() ? "unknown key name " + Quoted(v.get_ref<const std::string&>())
                                : "\"key\" must be a key name";
            return false;
        }
        ev.key = *key;
        auto d = j.find("down");
        if (d == j.end()) {
            why = "missing \"down\"";
            return false;
        }
        if (!d->is_boolean()) {
            why = "\"down\" must be true or false";
            return false;
        }
        ev.down = d->get<bool>();
        return true;
    }
    if (kind == "axis") {
        ev.type = InputEvent::Type::Axis;
        if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
            why = "\"axis\" must be an axis name";
            return false;
        }
        ev.axis = v.get<std::string>();
        return ReadNumber(j, "value", ev.value, why);
    }
    if (kind == "quit") {
        ev.type = InputEvent::Type::Quit;
        // A false value is refused, since "quit": false would otherwise look like an event that
        // does nothing.
        if (!v.is_boolean() || !v.get<bool>()) {
            why = "\"quit\" must be true";
            return false;
        }
        return true;
    }
    if (kind == "click" || kind == "press" || kind == "release") {
        ev.type = kind == "click"   ? InputEvent::Type::Click
                  : kind == "press" ? InputEvent::Type::Press
                                    : InputEvent::Type::Release;
        if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
            why = Quoted(kind) + " must be an object path";
            return false;
        }
        ev.path = v.get<std::string>();
        return true;
    }
    if (kind == "pointer" || kind == "touch") {
        ev.type = kind == "pointer" ? InputEvent::Type::Pointer : InputEvent::Type::Touch;
        if (!ReadPhase(v, kind, ev.phase, why)) return false;
        if (kind == "touch") {
            // Without "finger" the event keeps its default finger. Pointer lines never get here
            // with the field, as the allowed check has refused it.
            if (auto fi = j.find("finger"); fi != j.end()) {
                if (!fi->is_number_integer() || fi->get<int64_t>() < 0 || fi->get<int64_t>() > 1000) {
                    why = "\"finger\" must be a whole number from 0 to 1000";
                    return false;
                }
                ev.finger = static_cast<int>(fi->get<int64_t>());
            }
        }
        return ReadNumber(j, "x", ev.x, why) && ReadNumber(j, "y", ev.y, why);
    }
    if (kind == "tilt") {
        ev.type = InputEvent::Type::Tilt;
        bool ok = v.is_array() && v.size() == 3;
        for (size_t i = 0; ok && i < 3; ++i) {
            ok = v[i].is_number() && std::isfinite(static_cast<float>(v[i].get<double>()));
            if (ok) ev.tilt[static_cast<int>(i)] = static_cast<float>(v[i].get<double>());
        }
        if (!ok) why = "\"tilt\" must be [x, y, z] with three numbers";
        return ok;
    }
    // The one kind left is text. Unlike a path or an axis name it may be an empty string.
    ev.type = InputEvent::Type::Text;
    if (!v.is_string()) {
        why = "\"text\" must be a string";
        return false;
    }
    ev.text = v.get<std::string>();
    return true;
}

// Whole numbers stay integers; other values are written in the shortest form that reads back as
// the same float.
json Number(float v) {
    // The bound keeps the cast well inside int64 range. So 3.0f is written as 3, while 0.1f goes
    // through the text "0.1" and is written as 0.1 instead of the long decimal form of the float
    // widened to a double.
    if (std::nearbyint(v) == v && std::fabs(v) < 1e9f) return static_cast<int64_t>(v);
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::strtod(std::string(buf, res.ptr).c_str(), nullptr);
}

// Gives 0 without an engine, so a recorder can work without one. Callers add 1, which makes frame
// 1 of a script match a frame count of 0.
int64_t CurrentFrame() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->time().frameCount : 0;
}

}  // namespace

// All or nothing: `out` is replaced only after the last line has parsed, and on failure it keeps
// its old content. Blank lines and lines starting with '#' are skipped but still counted, so the
// numbers in messages match the file.
bool InputScript::Parse(std::istream& in, InputScript& out, std::string& error) {
    InputScript result;
    std::string line;
    int lineNo = 0;
    int64_t lastFrame = 0;
    for (;;) {
        const LineRead read = ReadLine(in, line);
        if (read == LineRead::End) {
            if (in.bad()) {
                // The line that failed has not been counted yet, hence the + 1.
                error = "line " + std::to_string(lineNo + 1) + ": the file could not be read";
                return false;
            }
            break;
        }
        ++lineNo;
        if (read == LineRead::TooLong) {
            error = "line " + std::to_string(lineNo) + ": longer than " + std::to_string(kMaxLineBytes) + " bytes";
            return false;
        }
        std::string_view view(line);
        // A file with CRLF line ends leaves a '\r' behind, since ReadLine splits at '\n' only.
        if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
        while (!view.empty() && (view.front() == ' ' || view.front() == '\t')) view.remove_prefix(1);
        if (view.empty() || view.front() == '#') continue;
        InputEvent ev;
        std::optional<InputGoal> goal;
        std::string why;
        bool parsed = false;
        try {
            parsed = ParseLine(view, ev, goal, why);
        } catch (const std::exception& e) {
            // The reader asks before every conversion; a library error is still a bad line, never the end of the run.
            why = std::string("bad JSON (") + e.what() + ")";
        }
        if (!parsed) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        }
        // Equal frames are fine and run in file order. Events and goals share this check, which
        // lets Advance look at just the next entry and LastFrame at just the last ones.
        if (ev.frame < lastFrame) {
            error = "line " + std::to_string(lineNo) + ": frame " + std::to_string(ev.frame) +
                    " goes back (the line before is at frame " + std::to_string(lastFrame) + ")";
            return false;
        }
        lastFrame = ev.frame;
        if (goal) {
            goal->line = lineNo;
            // Records the goal's place among the events. For the lines event, event, goal, event
            // it is 2, so playback takes up the goal once two events are consumed and before the
            // third.
            goal->before = result.events.size();
            result.goals.push_back(std::move(*goal));
        } else {
            result.events.push_back(std::move(ev));
        }
    }
    out = std::move(result);
    error.clear();
    return true;
}

bool InputScript::ParseFile(const std::filesystem::path& file, InputScript& out, std::string& error) {
    // Opened first and checked on the open descriptor, so what is checked is what is read; a pipe
    // with no writer yet blocks here, as reading it would.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::string("cannot be read (") + std::strerror(errno) + ")";
        return false;
    }
    // From here on each return closes the descriptor through this buffer. It is declared before
    // the stream that points to it, so the stream is destroyed first.
    FileBuffer buffer(fd);  // closes it
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::string("cannot be read (") + std::strerror(errno) + ")";
        return false;
    }
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
        error = "not a regular file or a pipe";
        return false;
    }
    std::istream in(&buffer);
    return Parse(in, out, error);
}

// Writes one event in the form ParseLine reads, so field names must change in both places
// together. The ordered JSON type keeps "frame" first. A line break inside a text is escaped, so
// the result stays on one line.
std::string InputScript::ToLine(const InputEvent& e) {
    nlohmann::ordered_json o;
    o["frame"] = e.frame;
    switch (e.type) {
        case InputEvent::Type::Key:
            o["key"] = std::string(KeyName(e.key));
            o["down"] = e.down;
            break;
        case InputEvent::Type::Axis:
            o["axis"] = e.axis;
            o["value"] = Number(e.value);
            break;
        case InputEvent::Type::Quit:
            o["quit"] = true;
            break;
        case InputEvent::Type::Click:
            o["click"] = e.path;
            break;
        case InputEvent::Type::Press:
            o["press"] = e.path;
            break;
        case InputEvent::Type::Release:
            o["release"] = e.path;
            break;
        case InputEvent::Type::Pointer:
            o["pointer"] = PointerPhaseName(e.phase);
            o["x"] = Number(e.x);
            o["y"] = Number(e.y);
            break;
        case InputEvent::Type::Touch:
            o["touch"] = PointerPhaseName(e.phase);
            o["finger"] = e.finger;
            o["x"] = Number(e.x);
            o["y"] = Number(e.y);
            break;
        case InputEvent::Type::Tilt:
            o["tilt"] = {Number(e.tilt.x), Number(e.tilt.y), Number(e.tilt.z)};
            break;
        case InputEvent::Type::Text:
            o["text"] = e.text;
            break;
    }
    // Invalid UTF-8 from a source is written as replacement characters instead of failing.
    return o.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Keeps a reference to the stream, which must outlive the recorder.
InputRecorder::InputRecorder(std::ostream& out) : out_(out) {}

void InputRecorder::Record(const InputEvent& event) {
    InputEvent e = event;
    // A frame of 0 or less means that the event has no frame yet and gets the current one.
    if (e.frame <= 0) e.frame = CurrentFrame() + 1;
    // Parse refuses frames that go back, so a late event is moved up: after frame 120, an event
    // marked 118 is written as 120.
    if (e.frame < lastFrame_) e.frame = lastFrame_;
    lastFrame_ = e.frame;
    out_ << InputScript::ToLine(e) << '\n';
    // Flushed after each event, so that a run which ends abruptly still leaves what was recorded
    // before.
    out_.flush();
}

namespace {

// Pilot tuning, in the game's units (m, m/s, degrees). The pilot drives like a careful player:
// full lock only for big turns, slow round corners, and a steady stop at the mark.
constexpr float kFullLockDegrees = 35.0f;
constexpr float kCornerDegrees = 60.0f;
constexpr float kCornerSpeed = 6.0f;
constexpr float kStopDeceleration = 3.0f;  // m/s^2 the approach plans with, well under what brakes give
constexpr float kCreepSpeed = 2.0f;        // still allowed at the mark itself, so a car never stalls short
constexpr float kStandstill = 0.4f;
constexpr float kCrawlSpeed = 2.5f;
constexpr float kChaseRange = 150.0f;
// The limits for picking are tighter than those for keeping. A car near the edge would otherwise
// be taken and dropped again from frame to frame.
constexpr float kChasePickCos = 0.906f;  // 25 degrees either side of the way to the mark
constexpr float kChaseKeepCos = 0.707f;  // 45: a chased car pushed aside is still followed
constexpr float kChasePickLane = 5.0f;   // metres either side of the way to the mark
constexpr float kChaseKeepLane = 7.0f;
constexpr int kStuckFrames = 120;  // pedal down, hardly moving: backed out of whatever holds it
constexpr int kReverseFrames = 60;
constexpr int kSidestepFrames = 60;
constexpr float kSidestepSteer = 0.8f;

std::string Fixed1(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
    return buf;
}

// A chase name ending in '_' is the start of names ("Traffic_" for every traffic car); any other
// is one whole name, so "Pedestrian" never means the "Pedestrians" group.
bool ChaseNameMatches(const std::string& name, const std::string& chase) {
    // Reads the last character, so `chase` must not be empty; Pursue asks for a chase only when it
    // is set.
    if (chase.back() == '_') return name.compare(0, chase.size(), chase) == 0;
    return name == chase;
}

// The log line a goal waits for, if any.
const std::string& AwaitedText(const InputGoal& goal) {
    // Returns a reference into the goal, valid as long as the goal is. An empty text means that no
    // log line is awaited.
    return goal.kind == InputGoal::Kind::WaitLog ? goal.text : goal.untilLog;
}

// Height is ignored, so a mark on a slope or a bridge is reached by its x and z alone.
float FlatDistance(const PilotView& view, const InputGoal& goal) {
    const float dx = goal.x - view.position.x, dz = goal.z - view.position.z;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

InputPlayback::InputPlayback(InputScript script) : script_(std::move(script)) {
    bool waitsForLog = false;
    for (const auto& g : script_.goals) waitsForLog = waitsForLog || !AwaitedText(g).empty();
    if (!waitsForLog) return;
    // Set before the sink is added, so the first goal's line counts from construction on, even
    // when it is logged before the goal's frame comes.
    awaitedText_ = AwaitedText(script_.goals.front());
    // The sink captures `this`, so the destructor has to remove it. The seen flag stays set until
    // NextGoal clears it, so a line logged between two frames is not missed.
    logSink_ = Log::AddSink([this](const LogEntry& entry) {
        std::lock_guard lock(logMutex_);
        if (!awaitedText_.empty() && entry.text.find(awaitedText_) != std::string::npos) awaitedSeen_ = true;
    });
}

InputPlayback::~InputPlayback() {
    if (logSink_) Log::RemoveSink(logSink_);
}

// Gives the frame as written in the script. Goals that take time push the real end later, which is
// not included here.
int64_t InputPlayback::LastFrame() const {
    int64_t last = script_.events.empty() ? 0 : script_.events.back().frame;
    if (!script_.goals.empty()) last = std::max(last, script_.goals.back().frame);
    return last;
}

void InputPlayback::ApplyDue() {
    // Advance returns as soon as it has consumed a quit event. Calling it again applies the other
    // events due in the same frame, until it reports Running or Failed.
    while (Advance() == Status::Quit) {
        InputEvent quit = InputEvent::QuitEvent();
        quit.frame = CurrentFrame() + 1;
        Engine::Current().GetOrAddSystem<InputSystem>().Apply(quit);
    }
}

// Runs all that is due in the coming frame, and is meant to be called once per frame. Running is
// also the answer when the script has nothing left. Once a goal has failed, further calls do
// nothing.
InputPlayback::Status InputPlayback::Advance() {
    if (failed_) return Status::Failed;
    auto& input = Engine::Current().GetOrAddSystem<InputSystem>();
    const int64_t frame = CurrentFrame() + 1;
    frame_ = frame;
    for (;;) {
        // A goal is taken up when the events written before it are consumed. While it is pending
        // the function returns before it reaches the event code below, so later events wait.
        if (goal_ < script_.goals.size() && script_.goals[goal_].before <= next_) {
            const InputGoal& goal = script_.goals[goal_];
            if (!goalStarted_) {
                if (goal.frame + offset_ > frame) return Status::Running;
                goalStarted_ = true;
                goalStart_ = frame;
                stuckFrames_ = reverseFrames_ = sidestepFrames_ = 0;
            }
            // Pursued before the timeout is looked at, so a goal met on its last frame still
            // counts. With a timeout of 1, a goal started at frame 50 gets tries at frames 50 and
            // 51.
            const Progress progress = Pursue(goal, frame);
            if (progress == Progress::Pending && frame - goalStart_ < goal.timeout) return Status::Running;
            if (progress != Progress::Met && Fail(goal, frame)) return Status::Failed;
            // The lines after the goal keep their distance from its frame.
            offset_ = frame - goal.frame;
            NextGoal();
            continue;
        }
        if (next_ >= script_.events.size() || script_.events[next_].frame + offset_ > frame) return Status::Running;
        // Copied and stepped past before the quit check, so that the next call goes on after the
        // quit instead of returning it again.
        InputEvent e = script_.events[next_++];
        if (e.type == InputEvent::Type::Quit) return Status::Quit;
        e.frame = frame;  // a recorder writes when it really happened
        input.Apply(e);
    }
}

// Comes after the goal's closing log message. That message can quote the awaited text, and
// clearing the flag here keeps it from counting for a next goal that waits for the same line. The
// new text is watched from now on, before that goal's own frame is due.
void InputPlayback::NextGoal() {
    goalStarted_ = false;
    ++goal_;
    std::lock_guard lock(logMutex_);
    awaitedSeen_ = false;
    awaitedText_.clear();
    chased_ = nullptr;
    if (goal_ < script_.goals.size()) awaitedText_ = AwaitedText(script_.goals[goal_]);
}

// Does one frame of work for the goal. The wait kinds only look; a drive goal reads the pilot's
// view, chooses a point to aim at and sends controls through DriveToward. Pending leaves the
// timeout to Advance, while Failed ends the goal at once.
InputPlayback::Progress InputPlayback::Pursue(const InputGoal& goal, int64_t frame) {
    switch (goal.kind) {
        case InputGoal::Kind::WaitLog:
            return LogSeen() ? Progress::Met : Progress::Pending;
        case InputGoal::Kind::WaitActive: {
            SceneObject* o = FindObjectByPath(goal.text);
            return o && o->activeInHierarchy() ? Progress::Met : Progress::Pending;
        }
        case InputGoal::Kind::DriveTo:
            break;
    }
    lastView_ = pilot_ ? pilot_() : std::nullopt;
    if (!lastView_) {
        ReleaseControls();  // nobody to steer yet (a scene still loading, a driver climbing in)
        return Progress::Pending;
    }
    const bool onLog = !goal.untilLog.empty();
    // Checked before the distance, so a line that appears in the same frame as the car reaches the
    // mark counts as met.
    if (onLog && LogSeen()) {
        ReleaseControls();
        Log::Info("Input file: line " + std::to_string(goal.line) + ": seen " + Quoted(goal.untilLog) + " at (" +
                  Fixed1(lastView_->position.x) + ", " + Fixed1(lastView_->position.z) + "), frame " +
                  std::to_string(frame));
        return Progress::Met;
    }
    const bool atMark = FlatDistance(*lastView_, goal) <= goal.within;
    // Waiting on a log line the mark is where to give up: past it the line is not coming.
    if (onLog && atMark) return Progress::Failed;
    // Steering works on a copy, because a chase swaps in the position of the chased object.
    // Arrival is still judged by the mark of the real goal in atMark, so catching up with a car
    // does not by itself meet the goal.
    InputGoal aim = goal;
    if (!goal.chase.empty() && PickChased(goal, *lastView_)) {
        const Vector3 at = chased_->transform()->position();
        aim.x = at.x;
        aim.z = at.z;
        aim.stop = false;
        aim.within = 0.5f;  // into it, not next to it
    }
    if (onLog) aim.stop = false;
    const Progress p = DriveToward(aim, *lastView_);
    if (onLog || !atMark || p == Progress::Pending) return Progress::Pending;
    ReleaseControls();
    Log::Info("Input file: line " + std::to_string(goal.line) + ": at (" + Fixed1(lastView_->position.x) + ", " +
              Fixed1(lastView_->position.z) + "), " + Fixed1(FlatDistance(*lastView_, goal)) +
              " m from the goal, frame " + std::to_string(frame));
    return Progress::Met;
}

namespace {
// The ground-plane direction of `v`, unit length; straight ahead (+z) when it has none.
std::pair<float, float> FlatUnit(const Vector3& v) {
    // Guards the division when the vector points almost straight up or down, as a camera's view
    // may.
    const float length = std::sqrt(v.x * v.x + v.z * v.z);
    if (length < 1e-4f) return {0.0f, 1.0f};
    return {v.x / length, v.z / length};
}
}  // namespace

// Sends one frame of controls toward the goal's point and reports Met once it is within range and,
// for a stopping car, at rest. A return of Met on foot or without a stop leaves the controls as
// they are; releasing them is up to the caller.
InputPlayback::Progress InputPlayback::DriveToward(const InputGoal& goal, const PilotView& view) {
    const float dx = goal.x - view.position.x, dz = goal.z - view.position.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    const float speed = std::sqrt(view.velocity.x * view.velocity.x + view.velocity.z * view.velocity.z);
    if (!view.driving) {
        // On foot the axes move the walker relative to the camera; it stops as soon as they are 0.
        if (distance <= goal.within) return Progress::Met;
        const auto [fx, fz] = FlatUnit(view.viewForward);
        // The distance is larger than goal.within here, so it is not zero. Looking along +z with
        // the mark toward +x, the axes come out as Vertical 0 and Horizontal 1.
        const float ux = dx / distance, uz = dz / distance;
        // right = up x forward
        SetAxis("Vertical", ux * fx + uz * fz, vertical_);
        SetAxis("Horizontal", ux * fz - uz * fx, horizontal_);
        SetBrake(false);
        return Progress::Pending;
    }
    // The brake is held until the car is nearly at rest. If it rolls out of range first, the code
    // below steers it back to the mark.
    if (distance <= goal.within) {
        if (!goal.stop) return Progress::Met;
        SetAxis("Vertical", 0, vertical_);
        SetAxis("Horizontal", 0, horizontal_);
        SetBrake(true);
        return speed < kStandstill ? Progress::Met : Progress::Pending;
    }
    const auto [fx, fz] = FlatUnit(view.forward);
    const float forwardSpeed = view.velocity.x * fx + view.velocity.z * fz;
    // Positive to the right: up x forward is the right-hand side.
    const float angle = std::atan2(fz * dx - fx * dz, fx * dx + fz * dz) * 57.2957795f;
    float steer = std::clamp(angle / kFullLockDegrees, -1.0f, 1.0f);

    if (reverseFrames_ > 0) {
        // Backing out with the wheels turned, then off round the side of whatever held the car
        // (each time the other side, so a car boxed in on one side tries the other).
        --reverseFrames_;
        SetBrake(false);
        SetAxis("Vertical", -1, vertical_);
        SetAxis("Horizontal", -sidestep_, horizontal_);
        // The last reversing frame starts the sidestep, which adds the opposite steer while
        // driving forward again, so the car comes out beside the obstacle.
        if (reverseFrames_ == 0) sidestepFrames_ = kSidestepFrames;
        return Progress::Pending;
    }
    if (sidestepFrames_ > 0) {
        --sidestepFrames_;
        steer = std::clamp(steer + sidestep_, -1.0f, 1.0f);
    }
    // The smallest of the limits wins: the goal's speed, the approach to a stop and the corner
    // speed. With 24 m left to the edge of the range, the approach allows sqrt(2 * 3 * 24) + 2 =
    // 14 m/s.
    float allowed = goal.speed > 0 ? goal.speed : 1e6f;
    if (goal.stop)
        allowed = std::min(allowed, std::sqrt(2 * kStopDeceleration * (distance - goal.within)) + kCreepSpeed);
    if (std::fabs(angle) > kCornerDegrees) allowed = std::min(allowed, kCornerSpeed);
    float pedal = 0;
    bool brake = false;
    // The band of 3 above the limit is for coasting, so the car does not switch between pedal and
    // brake every frame. With 10 allowed, 14 brakes, 12 rolls and 9 gets the full pedal.
    if (forwardSpeed > allowed + 3) {
        brake = true;
    } else if (forwardSpeed > allowed) {
        pedal = 0;
    } else {
        pedal = 1;
    }
    // Full pedal and still crawling where it could go faster: pushing a wreck or a wall.
    if (pedal > 0 && speed < kCrawlSpeed && allowed > kCrawlSpeed + 1) {
        // Counts frames in a row; a single faster one starts over. The condition on the allowed
        // speed leaves out the last creep to a mark, where slow is intended. The side is flipped
        // as reversing begins, and it carries over from one goal to the next.
        if (++stuckFrames_ >= kStuckFrames) {
            stuckFrames_ = 0;
            reverseFrames_ = kReverseFrames;
            sidestep_ = sidestep_ > 0 ? -kSidestepSteer : kSidestepSteer;
        }
    } else {
        stuckFrames_ = 0;
    }
    SetBrake(brake);
    SetAxis("Vertical", brake ? 0.0f : pedal, vertical_);
    SetAxis("Horizontal", steer, horizontal_);
    return Progress::Pending;
}

// Sends an event only when the value differs from the last one sent from here, which `current`
// remembers. It stamps the event with frame_, so Advance must have set that first.
void InputPlayback::SetAxis(const char* name, float value, float& current) {
    if (value == current) return;
    current = value;
    InputEvent e = InputEvent::AxisEvent(name, value);
    e.frame = frame_;
    Engine::Current().GetOrAddSystem<InputSystem>().Apply(e);
}

// Space serves as the brake key. Like the axes, it is sent only on a change, so holding the brake
// is one key-down event and not one per frame.
void InputPlayback::SetBrake(bool down) {
    if (down == braking_) return;
    braking_ = down;
    InputEvent e = InputEvent::KeyEvent(KeyCode::Space, down);
    e.frame = frame_;
    Engine::Current().GetOrAddSystem<InputSystem>().Apply(e);
}

// Cheap to call every frame, as Pursue does while there is no view: once all is released, no more
// events are sent.
void InputPlayback::ReleaseControls() {
    SetAxis("Vertical", 0, vertical_);
    SetAxis("Horizontal", 0, horizontal_);
    SetBrake(false);
}

// The lock is held just for the read. Callers log afterwards without it, which matters because the
// sink takes the same mutex.
bool InputPlayback::LogSeen() {
    std::lock_guard lock(logMutex_);
    return awaitedSeen_;
}

// Chooses the object to follow and stores it in chased_; true means that chased_ is set. The
// current one is kept as long as it passes the wider limits, even if another is nearer. Otherwise
// the nearest object that passes the tighter limits is taken.
bool InputPlayback::PickChased(const InputGoal& goal, const PilotView& view) {
    // Only what lies on the way to the mark and goes the same way: never through a block, never
    // head-on.
    const float mx = goal.x - view.position.x, mz = goal.z - view.position.z;
    const float ml = std::sqrt(mx * mx + mz * mz);
    if (ml < 1e-3f) return false;
    auto onTheWay = [&](SceneObject& o, float coneCos, float lane, float& distance) {
        const Vector3 d = o.transform()->position() - view.position;
        distance = std::sqrt(d.x * d.x + d.z * d.z);
        if (distance > kChaseRange || distance < 1e-3f) return false;
        // The dot product over both lengths is the cosine of the angle to the mark's direction;
        // the cross product below, over ml, is the sideways distance. With the mark 100 m straight
        // ahead, a car 50 m ahead and 6 m aside is outside the picking lane of 5 but within the
        // keeping lane of 7.
        if ((d.x * mx + d.z * mz) / (distance * ml) < coneCos) return false;
        // Near the straight way to the mark: a car turning off into a side street is let go
        // before it leads the chase into the corner of a block.
        if (std::fabs(d.x * mz - d.z * mx) / ml > lane) return false;
        if (!goal.sameWay) return true;
        const Vector3 f = o.transform()->forward();
        // The limit is a little below zero, so a car standing across the way still passes while an
        // oncoming one does not.
        return (f.x * mx + f.z * mz) / ml > -0.3f;
    };
    float distance = 0;
    if (SceneObject* o = chased_.get();
        o && o->activeInHierarchy() && onTheWay(*o, kChaseKeepCos, kChaseKeepLane, distance))
        return true;
    chased_ = nullptr;
    SceneObject* best = nullptr;
    float bestDistance = 0;
    Engine::Current().ForEachObject(
        [&](SceneObject& o) {
            if (!ChaseNameMatches(o.name(), goal.chase)) return true;
            // onTheWay writes `distance`, so it has to run before the comparison with
            // bestDistance.
            if (onTheWay(o, kChasePickCos, kChasePickLane, distance) && (!best || distance < bestDistance))
                best = &o, bestDistance = distance;
            return true;
        },
        false);
    chased_ = best;
    return best != nullptr;
}

std::string InputPlayback::Where() const {
    if (!lastView_) return "nothing to steer";
    return "at (" + Fixed1(lastView_->position.x) + ", " + Fixed1(lastView_->position.z) + ")";
}

// Logs why the goal ended unmet and tells Advance whether to stop. For an optional goal it returns
// false, and the replay goes on as if the goal were done, with the same shift of later lines.
bool InputPlayback::Fail(const InputGoal& goal, int64_t frame) {
    // Without this the last pedal, steer or brake would stay applied after the goal is given up.
    if (goal.kind == InputGoal::Kind::DriveTo) ReleaseControls();
    std::string what;
    switch (goal.kind) {
        case InputGoal::Kind::DriveTo:
            if (!goal.untilLog.empty())
                what = "no log line with " + Quoted(goal.untilLog) + " on the way to (" + Fixed1(goal.x) + ", " +
                       Fixed1(goal.z) + ") (" + Where() + ")";
            else
                what = "not within " + Fixed1(goal.within) + " m of (" + Fixed1(goal.x) + ", " + Fixed1(goal.z) + ")" +
                       (goal.stop ? " and stopped" : "") + " (" + Where() +
                       (lastView_ ? ", " + Fixed1(FlatDistance(*lastView_, goal)) + " m away" : std::string()) + ")";
            break;
        case InputGoal::Kind::WaitLog:
            what = "no log line with " + Quoted(goal.text);
            break;
        case InputGoal::Kind::WaitActive:
            what = Quoted(goal.text) + " never active";
            break;
    }
    const std::string line = "Input file: line " + std::to_string(goal.line) + ": " + what + " after " +
                             std::to_string(frame - goalStart_) + " frames (frame " + std::to_string(frame) + ")";
    if (goal.optional) {
        Log::Warning(line + "; going on without it");
        return false;
    }
    // Makes the failure lasting: Advance checks this first and applies no further events.
    failed_ = true;
    Log::Error(line + "; the replay stops");
    return true;
}

}  // namespace engine
