#include "engine/input/InputScript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

namespace engine {
namespace {

using json = nlohmann::json;

constexpr std::string_view kKinds[] = {"key",     "axis",    "quit",  "click", "press",
                                       "release", "pointer", "touch", "tilt",  "text"};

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
        if (n < 0) throw std::ios_base::failure(std::strerror(errno));
        if (n == 0) return traits_type::eof();
        setg(data_, data_, data_ + n);
        return traits_type::to_int_type(data_[0]);
    }

private:
    int fd_;
    char data_[16 * 1024];
};

enum class LineRead { Line, End, TooLong };

// std::getline without a limit: up to kMaxLineBytes and the newline; the rest of a longer line is
// never stored.
LineRead ReadLine(std::istream& in, std::string& line) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    if (!buffer) return LineRead::End;
    bool any = false;
    try {
        for (;;) {
            const int c = buffer->sbumpc();
            if (c == std::char_traits<char>::eof()) {
                in.setstate(std::ios::eofbit);
                return any ? LineRead::Line : LineRead::End;
            }
            any = true;
            if (c == '\n') return LineRead::Line;
            if (line.size() >= InputScript::kMaxLineBytes) return LineRead::TooLong;
            line.push_back(static_cast<char>(c));
        }
    } catch (...) {
        in.setstate(std::ios::badbit);  // as the stream itself would report a failed read
        return LineRead::End;
    }
}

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

bool ParseLine(std::string_view text, InputEvent& ev, std::string& why) {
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
    if (f->is_number_unsigned() && f->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        why = "\"frame\" is out of range";
        return false;
    }
    ev.frame = f->get<int64_t>();
    if (ev.frame < 1) {
        why = "\"frame\" must be 1 or more";
        return false;
    }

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
        why = "no event (expected one of key, axis, quit, click, press, release, pointer, touch, tilt, text)";
        return false;
    }
    auto allowed = [&](std::string_view field) {
        if (field == "frame" || field == kind) return true;
        if (kind == "key") return field == "down";
        if (kind == "axis") return field == "value";
        if (kind == "pointer") return field == "x" || field == "y";
        if (kind == "touch") return field == "x" || field == "y" || field == "finger";
        return false;
    };
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!allowed(it.key())) {
            why = "unexpected field " + Quoted(it.key()) + " in a " + std::string(kind) + " event";
            return false;
        }

    const json& v = j[std::string(kind)];
    if (kind == "key") {
        ev.type = InputEvent::Type::Key;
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
    if (std::nearbyint(v) == v && std::fabs(v) < 1e9f) return static_cast<int64_t>(v);
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::strtod(std::string(buf, res.ptr).c_str(), nullptr);
}

int64_t CurrentFrame() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->time().frameCount : 0;
}

}  // namespace

bool InputScript::Parse(std::istream& in, InputScript& out, std::string& error) {
    InputScript result;
    std::string line;
    int lineNo = 0;
    int64_t lastFrame = 0;
    for (;;) {
        const LineRead read = ReadLine(in, line);
        if (read == LineRead::End) {
            if (in.bad()) {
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
        if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
        while (!view.empty() && (view.front() == ' ' || view.front() == '\t')) view.remove_prefix(1);
        if (view.empty() || view.front() == '#') continue;
        InputEvent ev;
        std::string why;
        bool parsed = false;
        try {
            parsed = ParseLine(view, ev, why);
        } catch (const std::exception& e) {
            // The reader asks before every conversion; a library error is still a bad line, never the end of the run.
            why = std::string("bad JSON (") + e.what() + ")";
        }
        if (!parsed) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        }
        if (ev.frame < lastFrame) {
            error = "line " + std::to_string(lineNo) + ": frame " + std::to_string(ev.frame) +
                    " goes back (the line before is at frame " + std::to_string(lastFrame) + ")";
            return false;
        }
        lastFrame = ev.frame;
        result.events.push_back(std::move(ev));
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

InputRecorder::InputRecorder(std::ostream& out) : out_(out) {}

void InputRecorder::Record(const InputEvent& event) {
    InputEvent e = event;
    if (e.frame <= 0) e.frame = CurrentFrame() + 1;
    if (e.frame < lastFrame_) e.frame = lastFrame_;
    lastFrame_ = e.frame;
    out_ << InputScript::ToLine(e) << '\n';
    out_.flush();
}

void InputPlayback::ApplyDue() {
    auto& input = Engine::Current().GetOrAddSystem<InputSystem>();
    const int64_t frame = CurrentFrame() + 1;
    while (next_ < script_.events.size() && script_.events[next_].frame <= frame) input.Apply(script_.events[next_++]);
}

}  // namespace engine
