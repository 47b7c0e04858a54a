/*
 * Lists, reads and changes stored preferences from a terminal or a script. RunPrefsCommand
 * separates the options from the words, checks the words against a table of commands, converts the
 * value for set, and only then opens the store, so wrong usage is reported before any file is
 * touched. Results go to out, while problems and engine log lines go to err.
 */
#include "app/PrefsCommand.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <system_error>
#include <variant>

#include "engine/core/Log.h"
#include "engine/persist/PreferenceStore.h"

namespace {

// These become the result of RunPrefsCommand. A script can tell an absent key (1) from a mistyped
// command (2).
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr const char* kUsageText =
    "usage: citydrive prefs [--data-dir DIR] list\n"
    "       citydrive prefs [--data-dir DIR] get KEY\n"
    "       citydrive prefs [--data-dir DIR] set KEY int|float|string VALUE\n"
    "       citydrive prefs [--data-dir DIR] delete KEY\n"
    "       citydrive prefs [--data-dir DIR] clear\n";

// The store logs through the engine log; here those lines belong on err, next to our own messages,
// so that a script reading out gets the answer alone.
class LogToStream {
public:
    explicit LogToStream(std::ostream& err) : err_(err) {
        // The sink holds a pointer to this object, so it must be removed before the object dies,
        // and the stream must outlive both.
        token_ = engine::Log::AddSink([this](const engine::LogEntry& e) {
            err_ << "[" << engine::Log::LevelName(e.level) << "] " << e.text << "\n";
        });
        engine::Log::SetStdout(false);
    }
    ~LogToStream() {
        engine::Log::RemoveSink(token_);
        engine::Log::SetStdout(true);
    }
    // A copy would remove the same sink a second time, while the sink would still point at the
    // first object.
    LogToStream(const LogToStream&) = delete;
    LogToStream& operator=(const LogToStream&) = delete;

private:
    std::ostream& err_;
    int token_ = 0;
};

std::string FormatFloat(float value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);  // shortest text that reads back exactly
    // to_chars writes no terminating zero, so the end pointer sets the length: 0.1f gives the
    // three characters "0.1".
    return std::string(buffer, result.ptr);
}

std::string FormatValue(const engine::PrefEntry& e) {
    switch (e.type) {
        case engine::PrefType::Int:
            return std::to_string(e.intValue);
        case engine::PrefType::Float:
            return FormatFloat(e.floatValue);
        case engine::PrefType::String:
            return e.stringValue;
    }
    return {};
}

// One entry per line, three columns: tabs and line breaks inside keys or strings are escaped.
std::string Escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            // The backslash is doubled so that the output stays unambiguous: a real tab prints as
            // \t, while a backslash followed by the letter t prints as \\t.
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Returns the usage status, so a caller can report the problem and leave in one statement.
int Usage(std::ostream& err, const std::string& problem) {
    err << problem << "\n" << kUsageText;
    return kUsage;
}

struct OpenedStore {
    std::unique_ptr<engine::PreferenceStore> store;
    std::filesystem::path file;
};

// The command never makes the data folder (the game does, on its first start): a folder that is
// not there is a mistyped --data-dir far more often than a fresh install. Looking never creates
// or changes anything: without a store file there is simply nothing stored yet.
std::optional<OpenedStore> OpenStore(const std::filesystem::path& dataDir, bool forWriting, std::ostream& err) {
    OpenedStore s;
    s.file = dataDir / engine::kPrefsFileName;
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still passes here
    // and is left for the open below to judge.
    if (!std::filesystem::exists(std::filesystem::symlink_status(dataDir, ec))) {
        err << "no data folder at " << dataDir.string() << "\n";
        return std::nullopt;
    }
    // The empty in-memory store lets list print nothing and get report an absent key without a
    // special case in either. Commands that write skip both reading branches and take the usual
    // open.
    if (!forWriting && !std::filesystem::exists(s.file, ec))
        s.store = engine::PreferenceStore::OpenInMemory();
    else if (!forWriting && engine::IsReadOnlyFolder(dataDir))
        s.store = engine::PreferenceStore::OpenForReading(s.file);  // the usual open would need to write
    else
        s.store = engine::PreferenceStore::Open(s.file);
    if (!s.store) {
        err << "could not open the preference store " << s.file.string() << "\n";
        return std::nullopt;
    }
    return s;
}

using Value = PrefsValue;

// The type held by the variant picks the setter, so a value is stored under the type the user
// named: "5" given as string stays a string.
bool StoreValue(engine::PreferenceStore& store, const std::string& key, const Value& value) {
    if (const int* i = std::get_if<int>(&value)) return store.SetInt(key, *i);
    if (const float* f = std::get_if<float>(&value)) return store.SetFloat(key, *f);
    return store.SetString(key, std::get<std::string>(value));
}

}  // namespace

// Parsed before the store is opened, so a typo never creates or touches a file.
std::optional<PrefsValue> ParsePrefsValue(const std::string& type, const std::string& text, std::string& problem) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (type == "int") {
        int value = 0;
        // The range error is tested first so that 99999999999 is called out of range, not "not an
        // int". "12x" converts to 12 but stops before the x, which the end pointer reveals.
        auto [ptr, ec] = std::from_chars(begin, end, value);
        if (ec == std::errc::result_out_of_range)
            problem = "int value out of range: " + text;
        else if (ec != std::errc() || ptr != end)
            problem = "not an int: " + text;
        else
            return value;
    } else if (type == "float") {
        // 1e50 is out of range for a float. "inf" and "nan" convert without an error, so they need
        // the separate finite test.
        float value = 0;
        auto [ptr, ec] = std::from_chars(begin, end, value);
        if (ec == std::errc::result_out_of_range)
            problem = "float value out of range: " + text;
        else if (ec != std::errc() || ptr != end)
            problem = "not a float: " + text;
        else if (!std::isfinite(value))
            problem = "float value must be finite: " + text;
        else
            return value;
    } else if (type == "string") {
        // Taken exactly as given; an empty string is a valid value.
        return text;
    } else {
        problem = "unknown type: " + type + " (use int, float or string)";
    }
    return std::nullopt;
}

int RunPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Declared before the store is opened, so it is destroyed after the store and also catches
    // what the store logs while closing.
    LogToStream logToErr(err);

    std::optional<std::filesystem::path> dataDir;
    std::vector<std::string> words;
    // After "--" each argument is a plain word, which makes "get -- --data-dir" look up a key of
    // that name. Other dashed arguments are words anyway, so "set volume int -5" needs no
    // separator.
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded) {
            words.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--data-dir") {
            if (i + 1 >= args.size() || args[i + 1].empty()) return Usage(err, "--data-dir needs a folder");
            dataDir = args[++i];
        } else if (arg.rfind("--data-dir=", 0) == 0) {
            // 11 is the length of "--data-dir=", so a text of just that size has no folder after
            // it.
            if (arg.size() == 11) return Usage(err, "--data-dir needs a folder");
            dataDir = arg.substr(11);
        } else {
            words.push_back(arg);
        }
    }
    if (words.empty()) return Usage(err, "missing command");

    const std::string& command = words[0];
    // Answered before the word count is checked, so extra words after help do no harm.
    if (command == "help" || command == "--help" || command == "-h") {
        out << kUsageText;
        return kOk;
    }
    // The word count includes the command itself: "set KEY int 5" is 4. The writes flag decides
    // how OpenStore opens the file.
    struct Shape {
        const char* name;
        size_t words;
        bool writes;
    };
    static constexpr Shape kShapes[] = {
        {"list", 1, false}, {"get", 2, false}, {"set", 4, true}, {"delete", 2, true}, {"clear", 1, true}};
    const Shape* shape = nullptr;
    for (const Shape& s : kShapes)
        if (command == s.name) shape = &s;
    // From here on the command is one of the table's names, which is why the end of this function
    // can treat whatever is left as clear.
    if (!shape) return Usage(err, "unknown command: " + command);
    if (words.size() != shape->words) return Usage(err, "wrong number of arguments for " + command);
    // Relies on each command of more than one word having its key in second place; keep that when
    // adding one.
    if (shape->words > 1 && words[1].empty()) return Usage(err, "the key must not be empty");
    // Filled only for set, which is the one branch that dereferences it.
    std::optional<Value> value;
    if (command == "set") {
        std::string problem;
        value = ParsePrefsValue(words[2], words[3], problem);
        if (!value) return Usage(err, problem);
    }

    std::optional<OpenedStore> opened = OpenStore(dataDir ? *dataDir : engine::DefaultDataDir(), shape->writes, err);
    if (!opened) return kFailed;
    engine::PreferenceStore& store = *opened->store;

    if (command == "list") {
        for (const engine::PrefEntry& e : store.List())
            out << Escaped(e.key) << '\t' << engine::PrefTypeName(e.type) << '\t' << Escaped(FormatValue(e)) << '\n';
        return kOk;
    }
    if (command == "get") {
        std::optional<engine::PrefEntry> e = store.Find(words[1]);
        if (!e) {
            err << "no such key: " << words[1] << "\n";
            return kFailed;
        }
        // Printed unescaped, unlike in list: a script gets the stored text itself, line breaks
        // included, plus one final newline.
        out << FormatValue(*e) << '\n';
        return kOk;
    }
    if (command == "set") {
        if (!StoreValue(store, words[1], *value)) {
            err << "could not store " << words[1] << "\n";
            return kFailed;
        }
        return kOk;
    }
    if (command == "delete") {
        // Asked first so that an absent key and a failed delete get different messages, though
        // both return status 1.
        if (!store.HasKey(words[1])) {
            err << "no such key: " << words[1] << "\n";
            return kFailed;
        }
        if (!store.DeleteKey(words[1])) {
            err << "could not delete " << words[1] << "\n";
            return kFailed;
        }
        return kOk;
    }
    // clear
    if (!store.DeleteAll()) {
        err << "could not clear the preference store\n";
        return kFailed;
    }
    return kOk;
}
