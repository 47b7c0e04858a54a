/*
 * Turns a content path into a cached record: the path is checked, its JSON file parsed, and the
 * factory registered under the file's "type" text builds the record from the "fields" object. One
 * registry holds the content folder, the factories, the loaded records and the warnings already
 * given. Factories must be registered before a path that needs them is first loaded, because
 * failures are cached too. While a factory runs, the ReadField overloads report the first bad
 * field through a shared pointer, and the load puts that text in its own warning.
 */
#include "engine/persist/DataAssets.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <system_error>

#include "engine/core/Log.h"

#ifndef CITYDRIVE_CONTENT_DIR
// A relative fallback, so it resolves against the working directory unless the build defines
// another folder or SetContentDir replaces it.
#define CITYDRIVE_CONTENT_DIR "content"
#endif

namespace engine {
namespace {

using nlohmann::json;

struct AssetType {
    // Kept beside the factory so that registering the same name for a different record can be
    // noticed.
    std::type_index type;
    std::string name;
    detail::DataAssetFactory factory;
};

// The transparent std::less<> lets the string-keyed containers be searched with a string_view
// without building a string first.
struct Registry {
    std::filesystem::path contentDir = CITYDRIVE_CONTENT_DIR;
    std::map<std::string, AssetType, std::less<>> types;  // by the "type" text of the files
    // The reverse of `types`, used only to word messages.
    std::map<std::type_index, std::string> typeNames;
    // A failed load is remembered as nullptr, so its warning is written once.
    std::map<std::string, std::unique_ptr<DataAsset>, std::less<>> loaded;
    // Keys start with the kind of problem ("path:", "type:", "folder:"), so one path can still
    // warn once for each kind.
    std::set<std::string, std::less<>> warnedOnce;
};

// Built on first call, so a registration made during static initialisation finds it ready whatever
// the order of the source files.
Registry& State() {
    static Registry registry;
    return registry;
}

// Set while a reader runs, so ReadField can say which field made the load fail.
std::string* g_fieldError = nullptr;

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// The key alone decides whether to log; a different text under a known key stays silent.
void WarnOnce(std::string key, const std::string& text) {
    if (State().warnedOnce.insert(std::move(key)).second) Log::Warning(text);
}

// Plain ASCII ranges, independent of locale. Backslash and colon are left out, so Windows
// separators and drive letters are refused; '/' is left out because IsContentPath splits on it
// first.
bool IsContentChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == ' ' || c == '-';
}

std::string TypeNameOf(std::type_index type) {
    auto it = State().typeNames.find(type);
    return it == State().typeNames.end() ? std::string("an unregistered type") : it->second;
}

// Where the parser stopped on a number it could not hold, and under which key: the out-of-range
// error carries neither, so a second pass with a SAX reader that follows the keys finds them.
struct NumberOutOfRange {
    size_t byte = 0;
    std::string key;
};
// Must parse with the same options as Build, so that it stops at the same number. For
// {"fields":{"speed":1e999}} the stack holds "fields", then "speed", when parse_error fires, and
// "speed" is reported.
NumberOutOfRange LocateOutOfRange(const std::string& text) {
    struct Locator : nlohmann::json_sax<json> {
        bool null() override { return true; }
        bool boolean(bool) override { return true; }
        bool number_integer(number_integer_t) override { return true; }
        bool number_unsigned(number_unsigned_t) override { return true; }
        bool number_float(number_float_t, const string_t&) override { return true; }
        bool string(string_t&) override { return true; }
        bool binary(binary_t&) override { return true; }
        bool start_object(std::size_t) override {
            // An empty slot for the new object, which key() overwrites at each member; this keeps
            // keys.back() valid there.
            keys.emplace_back();
            return true;
        }
        bool key(string_t& k) override {
            keys.back() = k;
            return true;
        }
        bool end_object() override {
            // Uncovers the outer object's current member again, so a later error in that member
            // gets the right key.
            keys.pop_back();
            return true;
        }
        bool start_array(std::size_t) override { return true; }
        bool end_array() override { return true; }
        bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
            found.byte = position;
            if (!keys.empty()) found.key = keys.back();  // the member holding it (an array's too)
            return false;
        }
        std::vector<std::string> keys;  // the member being read at each open object
        NumberOutOfRange found;
    } locator;
    json::sax_parse(text, &locator, json::input_format_t::json, true, /*ignore_comments=*/true);
    return locator.found;
}

// Loads, parses and builds the record of one path; returns nullptr after logging why.
std::unique_ptr<DataAsset> Build(std::string_view path) {
    // The extension is appended rather than replaced, so a dot in the name survives: "a.b" opens
    // "a.b.json". The path must already have passed IsContentPath.
    const std::filesystem::path file = State().contentDir / (std::string(path) + ".json");
    auto fail = [&](const std::string& why) {
        Log::Warning("Data asset " + Quoted(path) + " " + why);
        return nullptr;
    };

    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return fail("not found");
    // Binary mode keeps line endings as stored, so the byte positions in messages match the file.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) return fail("could not be read");

    json doc;
    // The specific handlers stand before std::exception, which is their base and would otherwise
    // catch everything first.
    try {
        doc = json::parse(text.str(), nullptr, true, /*ignore_comments=*/true);
    } catch (const json::parse_error& e) {
        return fail("is not valid JSON (error at byte " + std::to_string(e.byte) + ")");
    } catch (const json::out_of_range&) {
        // 1e999: the library refuses a number no double can hold; say where it is.
        const NumberOutOfRange at = LocateOutOfRange(text.str());
        return fail("is not valid JSON (a number out of range" + (at.key.empty() ? "" : " in " + Quoted(at.key)) +
                    ", ending at byte " + std::to_string(at.byte) + ")");
    } catch (const std::exception& e) {
        return fail(std::string("is not valid JSON (") + e.what() + ")");
    }
    if (!doc.is_object()) return fail("not loaded: the file should hold a JSON object");

    auto typeIt = doc.find("type");
    if (typeIt == doc.end() || !typeIt->is_string()) return fail("not loaded: \"type\" should be a string");
    const std::string& typeName = typeIt->get_ref<const std::string&>();
    auto type = State().types.find(typeName);
    if (type == State().types.end()) return fail("not loaded: unknown type " + Quoted(typeName));

    // The default name is the last path segment, so "cars/taxi" becomes "taxi"; a "name" in the
    // file overrides it.
    std::string name = std::filesystem::path(std::string(path)).filename().string();
    if (auto nameIt = doc.find("name"); nameIt != doc.end()) {
        if (!nameIt->is_string()) return fail("not loaded: \"name\" should be a string");
        name = nameIt->get<std::string>();
    }

    // Without "fields" the factory sees an empty object, so every ReadField succeeds and leaves
    // its default in place. An explicit null is refused instead.
    static const json kNoFields = json::object();
    const json* fields = &kNoFields;
    if (auto fieldsIt = doc.find("fields"); fieldsIt != doc.end()) {
        if (!fieldsIt->is_object()) return fail("not loaded: \"fields\" should be an object");
        fields = &*fieldsIt;
    }

    std::string fieldError;
    std::string* outerFieldError = g_fieldError;  // a reader may load another asset
    g_fieldError = &fieldError;
    std::unique_ptr<DataAsset> record;
    try {
        record = type->second.factory(*fields);
    } catch (const std::exception& e) {
        // A hand-written reader that used json accessors (or anything else that throws) directly;
        // treat it like a refused field.
        if (fieldError.empty()) fieldError = std::string("its fields were rejected (") + e.what() + ")";
        record = nullptr;
    } catch (...) {
        // An error a ReadField call already recorded is kept, since it names the field.
        if (fieldError.empty()) fieldError = "its fields were rejected (an unknown error)";
        record = nullptr;
    }
    // Reached on success and after both handlers, so the pointer never outlives fieldError and an
    // outer load goes on collecting its own error.
    g_fieldError = outerFieldError;
    // Only a null record counts as failure. A factory that returns a record despite a failed
    // ReadField still loads, and the collected text is dropped.
    if (!record)
        return fail("not loaded: " + (fieldError.empty() ? std::string("its fields were rejected") : fieldError));
    // Set after the factory has run, so it replaces any name the reader gave.
    record->name = std::move(name);
    return record;
}

// Returns false in every case so callers can return it directly. Within a load the first error
// wins; outside one it is logged at once.
bool FieldFailed(const char* name, const char* expected) {
    std::string text = "field " + Quoted(name) + " should be " + expected;
    if (g_fieldError) {
        if (g_fieldError->empty()) *g_fieldError = std::move(text);
    } else {
        Log::Warning("JSON " + text);
    }
    return false;
}

// Null means "absent", which readers treat as success. A member holding JSON null is still
// returned, and then fails the reader's type check.
const json* FieldOf(const json& fields, const char* name) {
    if (!fields.is_object()) return nullptr;
    auto it = fields.find(name);
    return it == fields.end() ? nullptr : &*it;
}

// Unsigned values are tested first because is_number_integer is true for them as well:
// 18446744073709551615 read as int64 would become -1 and pass the range check. A number written as
// 3.0 is a float and is refused.
bool ToInt(const json& v, int& out) {
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
        out = static_cast<int>(u);
        return true;
    }
    if (!v.is_number_integer()) return false;
    auto i = v.get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(i);
    return true;
}

// Whole numbers are accepted too. The range is checked before the cast because converting a double
// beyond float's range is undefined; 1e39 is refused.
bool ToFloat(const json& v, float& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(d);
    return true;
}

// Converts into a separate vector, so one bad element refuses the whole array and leaves `out` as
// it was. An empty array empties `out`, while a missing field keeps its contents.
template <class T, class Convert>
bool ReadArray(const json& fields, const char* name, std::vector<T>& out, const char* expected, Convert convert) {
    const json* v = FieldOf(fields, name);
    if (!v) return true;
    if (!v->is_array()) return FieldFailed(name, expected);
    std::vector<T> values(v->size());
    for (size_t i = 0; i < v->size(); ++i)
        if (!convert((*v)[i], values[i])) return FieldFailed(name, expected);
    out = std::move(values);
    return true;
}

}  // namespace

// Cached records and remembered failures stay as they are, so this belongs before the first load.
void SetContentDir(std::filesystem::path dir) {
    State().contentDir = std::move(dir);
}
const std::filesystem::path& ContentDir() {
    return State().contentDir;
}

bool IsContentPath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    size_t start = 0;
    // `<=` gives a trailing slash its own empty part: in "cars/" the second round starts at 5, the
    // size, and is refused. For "cars" start becomes 5, past the size of 4, and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (!std::all_of(part.begin(), part.end(), IsContentChar)) return false;
        start = end + 1;
    }
    return true;
}

namespace detail {

// The latest registration wins, even after the warning. Repeating the same name and type quietly
// replaces the factory; records already loaded are untouched.
void RegisterDataAssetFactory(std::type_index type, std::string typeName, DataAssetFactory factory) {
    auto& s = State();
    if (auto it = s.types.find(typeName); it != s.types.end() && it->second.type != type)
        Log::Warning("Data asset type " + Quoted(typeName) + " registered again for another record");
    s.typeNames.insert_or_assign(type, typeName);
    s.types.insert_or_assign(typeName, AssetType{type, typeName, std::move(factory)});
}

// The registry owns the record, and the pointer stays valid until the cache is cleared. Only
// checked paths enter the cache, so a hit needs no new check; a rejected path is not cached and is
// checked again each time.
DataAsset* LoadUntypedDataAsset(std::string_view path) {
    auto& s = State();
    if (auto it = s.loaded.find(path); it != s.loaded.end()) return it->second.get();
    if (!IsContentPath(path)) {
        WarnOnce("path:" + std::string(path), "Data asset path " + Quoted(path) + " rejected: not a content path");
        return nullptr;
    }
    // No iterator into `loaded` is held here, because the factory may load other assets and so add
    // to the map.
    std::unique_ptr<DataAsset> record = Build(path);
    DataAsset* result = record.get();
    s.loaded.emplace(std::string(path), std::move(record));
    return result;
}

void ReportWrongDataAssetType(std::string_view path, const DataAsset& asset, std::type_index requested) {
    const std::string requestedName = TypeNameOf(requested);
    // The newline cannot occur in a content path, so it separates path and type name without
    // ambiguity. The article is dropped for an unregistered type, whose fallback text brings its
    // own "an".
    WarnOnce("type:" + std::string(path) + '\n' + requestedName,
             "Data asset " + Quoted(path) + " is a " + TypeNameOf(typeid(asset)) + ", not " +
                 (State().typeNames.count(requested) ? "a " + requestedName : requestedName));
}

// Lists the folder's own .json files, not those in subfolders, as paths ready for
// LoadUntypedDataAsset; nothing is loaded or parsed.
std::vector<std::string> DataAssetPathsIn(std::string_view folder) {
    std::vector<std::string> paths;
    if (!IsContentPath(folder)) {
        WarnOnce("path:" + std::string(folder),
                 "Data asset folder " + Quoted(folder) + " rejected: not a content path");
        return paths;
    }
    const std::filesystem::path dir = ContentDir() / std::string(folder);
    std::error_code ec;
    std::vector<std::string> stems;
    // The error_code forms keep a missing folder from throwing. An error partway also ends the
    // loop, and the names found so far are then discarded.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& file = it->path();
        std::error_code typeError;
        if (file.extension() != ".json" || !it->is_regular_file(typeError)) continue;
        stems.push_back(file.stem().string());
    }
    if (ec) {
        WarnOnce("folder:" + std::string(folder), "Data asset folder " + Quoted(folder) + " not found");
        return paths;
    }
    // Directory order is unspecified, so sorting makes the result repeatable.
    std::sort(stems.begin(), stems.end());
    for (const std::string& stem : stems) paths.push_back(std::string(folder) + "/" + stem);
    return paths;
}

}  // namespace detail

// Destroys the records, so pointers handed out earlier dangle. Registered factories and the
// content folder remain.
void ClearDataAssetCacheForTests() {
    State().loaded.clear();
    State().warnedOnce.clear();
}

// The contract of all the overloads: a missing field returns true and keeps the caller's default,
// while a bad value returns false and leaves `out` unchanged.
bool ReadField(const json& fields, const char* name, int& out) {
    const json* v = FieldOf(fields, name);
    if (!v) return true;
    int value = 0;
    if (!ToInt(*v, value)) return FieldFailed(name, "a whole number in int range");
    out = value;
    return true;
}

bool ReadField(const json& fields, const char* name, float& out) {
    const json* v = FieldOf(fields, name);
    if (!v) return true;
    float value = 0;
    if (!ToFloat(*v, value)) return FieldFailed(name, "a number");
    out = value;
    return true;
}

// Strict: 0, 1 and "true" in quotes are refused.
bool ReadField(const json& fields, const char* name, bool& out) {
    const json* v = FieldOf(fields, name);
    if (!v) return true;
    if (!v->is_boolean()) return FieldFailed(name, "true or false");
    out = v->get<bool>();
    return true;
}

bool ReadField(const json& fields, const char* name, std::string& out) {
    const json* v = FieldOf(fields, name);
    if (!v) return true;
    if (!v->is_string()) return FieldFailed(name, "a string");
    out = v->get<std::string>();
    return true;
}

bool ReadField(const json& fields, const char* name, std::vector<int>& out) {
    return ReadArray(fields, name, out, "an array of whole numbers", ToInt);
}

bool ReadField(const json& fields, const char* name, std::vector<float>& out) {
    return ReadArray(fields, name, out, "an array of numbers", ToFloat);
}

// Elements are not converted, so a number among the strings refuses the whole array.
bool ReadField(const json& fields, const char* name, std::vector<std::string>& out) {
    return ReadArray(fields, name, out, "an array of strings", [](const json& v, std::string& s) {
        if (!v.is_string()) return false;
        s = v.get<std::string>();
        return true;
    });
}

}  // namespace engine
