// Save files. The game itself writes none; tools and future features may.
//
// A save file is "CDSV", a format version byte (1), then CBOR of {"type": <name>, "data": <fields>}.
// Reading checks every layer and can only produce the plain record type the caller asked for: no
// object of any other type is ever built from file contents. Files live in the "saves" folder of
// the game's data folder (never beside the preference store), are named by relative paths without
// "..", and are replaced atomically: temporary file, flush to disk, rename.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <system_error>

#include "engine/core/PrivateFiles.h"
#include "engine/persist/PreferenceStore.h"
#include "game/util/TovrinExtensions.h"

namespace Tovrin::Extensions {

namespace fs = std::filesystem;

namespace {
// The array has no terminating zero, so its size is always taken with sizeof (4) and never by a
// string function.
constexpr char kMagic[4] = {'C', 'D', 'S', 'V'};
constexpr uint8_t kVersion = 1;
// Four magic bytes plus the version byte, so the CBOR starts at offset 5.
constexpr size_t kHeaderSize = 5;
// ReadSaveFile checks this before it allocates its buffer. A file of exactly 67108864 bytes still
// passes.
constexpr uintmax_t kMaxSaveBytes = 64u * 1024u * 1024u;
// The envelope object is itself level 1, which leaves 63 levels for whatever sits under "data".
constexpr int kMaxDepth = 64;

// An empty path means that no override is set. The function-local static is built on first use, so
// a call made during static initialization also finds it ready.
fs::path& SaveFolderOverride() {
    static fs::path folder;
    return folder;
}

// Builds the document like the library's own DOM builder, but refuses nesting deeper than
// kMaxDepth before descending: a hostile file cannot exhaust the stack.
class DepthLimitedSax : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<nlohmann::json>;
    // The true makes the base class throw on malformed input, which is why ParseSaveBytes needs
    // both a catch and a check of the returned flag.
    explicit DepthLimitedSax(nlohmann::json& root) : Base(root, true) {}
    // sax_parse is a template over the handler type, so it calls these methods directly although
    // they only hide the base ones. The handler must be passed as a DepthLimitedSax pointer, or
    // the depth count is bypassed.
    bool start_object(std::size_t len) {
        // The count rises before the test: level 64 is accepted and level 65 refused. Returning
        // false makes the parser stop.
        if (++depth_ > kMaxDepth) return TooDeep();
        return Base::start_object(len);
    }
    bool end_object() {
        --depth_;
        return Base::end_object();
    }
    bool start_array(std::size_t len) {
        if (++depth_ > kMaxDepth) return TooDeep();
        return Base::start_array(len);
    }
    bool end_array() {
        --depth_;
        return Base::end_array();
    }
    // Lets ParseSaveBytes tell a refusal for depth from other failed parses.
    bool tooDeep = false;

private:
    bool TooDeep() {
        tooDeep = true;
        return false;
    }
    int depth_ = 0;
};

// Reads errno at the moment of the call, so it must run before any cleanup call that could
// overwrite errno.
std::string Errno(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// One write may take only part of the data. With 10 bytes of which the first call takes 6, the
// second asks for 4 from offset 6. A call interrupted by a signal is repeated; after any other
// error errno is still set for the caller's message.
bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Compares whole path components, because a plain text prefix would put "/a/saves2" inside
// "/a/saves". Equal paths also count as inside, so ResolveSavePath tests for that case separately.
bool IsInside(const fs::path& child, const fs::path& folder) {
    auto c = child.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++c)
        if (c == child.end() || *c != *f) return false;
    return true;
}
// Any float that a float field turns into something else; a double field keeps it exactly.
constexpr double kProbeFloat = 0.1;

using Json = nlohmann::json;

// The root has an empty path, so a top-level key gets no leading dot: "a", then "a.b".
std::string Child(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
}

// Calls visit(stored, other, path) on every value of `stored` that `other` has at the same place.
void WalkTogether(const Json& stored, const Json& other, const std::string& path,
                  const std::function<bool(const Json&, const Json&, const std::string&)>& visit, bool& ok) {
    // Once a visit fails, every level of the recursion stops, so the message describes the first
    // misfit found.
    if (!ok) return;
    if (stored.is_object() && other.is_object()) {
        // Keys that only `stored` has are passed over without a visit and do not count as misfits.
        for (auto it = stored.begin(); ok && it != stored.end(); ++it)
            if (auto o = other.find(it.key()); o != other.end())
                WalkTogether(*it, *o, Child(path, it.key()), visit, ok);
    } else if (stored.is_array() && other.is_array()) {
        // Elements beyond the shorter array are not visited.
        for (size_t i = 0; ok && i < stored.size() && i < other.size(); ++i)
            WalkTogether(stored[i], other[i], path + "[" + std::to_string(i) + "]", visit, ok);
    } else {
        // Also reached when the two kinds differ, such as an object against a number, so each
        // visitor has to check the kinds itself.
        ok = visit(stored, other, path);
    }
}

// The replace handler substitutes invalid UTF-8; the default handler would throw while an error
// message is being built.
std::string Shown(const Json& v) {
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// is_number_integer is true for unsigned values too. They are ruled out first, since one above the
// int64_t maximum would look negative after the conversion.
bool IsNegative(const Json& v) {
    return v.is_number_integer() && !v.is_number_unsigned() && v.get<int64_t>() < 0;
}
}  // namespace

// Copies the payload with each float replaced by kProbeFloat and everything else unchanged.
// FloatsFitFields expects a shape in which these probes have already passed through the record's
// fields.
Json TovrinExtensions::WithProbeFloats(const Json& payload) {
    if (payload.is_number_float()) return kProbeFloat;
    if (payload.is_object() || payload.is_array()) {
        Json copy = payload;
        for (auto& v : copy) v = WithProbeFloats(v);
        return copy;
    }
    return payload;
}

// Takes the kind of each field from what became of its probe in `shape`, then judges the real
// stored float against that kind. `misfit` is written only on failure.
bool TovrinExtensions::FloatsFitFields(const Json& payload, const Json& shape, std::string& misfit) {
    bool ok = true;
    WalkTogether(
        payload, shape, "",
        [&misfit](const Json& stored, const Json& field, const std::string& path) {
            if (!stored.is_number_float()) return true;
            const double v = stored.get<double>();
            // The probe came back as an integer, so the field is integral. The stored kind
            // decides, not the value: 2.0 is refused just like 2.5.
            if (field.is_number_integer()) {
                misfit = "field " + path + " holds " + Shown(stored) + ", not a whole number";
                return false;
            }
            // Narrowed to float and widened again, 0.1 becomes about 0.1000000015 and no longer
            // equals the probe. A double field returns exactly 0.1 and skips the range test.
            const bool floatField = field.is_number_float() && field.get<double>() != kProbeFloat;
            // Infinities and NaN pass, as a float can hold them. A stored 1e39 fails, because the
            // largest float is about 3.4e38.
            if (floatField && std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) {
                misfit = "field " + path + " holds " + Shown(stored) + ", which is out of range";
                return false;
            }
            return true;
        },
        ok);
    return ok;
}

// Finds integers that changed on their way through a narrower field. For example, 3000000000
// forced into 32 signed bits comes back as -1294967296, so the signs differ and the value is
// reported.
bool TovrinExtensions::WholeNumbersKept(const Json& payload, const Json& reread, std::string& misfit) {
    bool ok = true;
    WalkTogether(
        payload, reread, "",
        [&misfit](const Json& stored, const Json& field, const std::string& path) {
            if (!stored.is_number_integer() || !field.is_number_integer()) return true;
            // Signs are compared before values: read as uint64_t, -1 would equal
            // 18446744073709551615.
            const bool same = IsNegative(stored) == IsNegative(field) &&
                              (IsNegative(stored) ? stored.get<int64_t>() == field.get<int64_t>()
                                                  : stored.get<uint64_t>() == field.get<uint64_t>());
            if (!same) misfit = "field " + path + " holds " + Shown(stored) + ", which is out of range";
            return same;
        },
        ok);
    return ok;
}

// Takes effect at the next path lookup, since SaveFolder is asked each time. An empty path brings
// back the default folder.
void TovrinExtensions::SetSaveFolder(fs::path folder) {
    SaveFolderOverride() = std::move(folder);
}

fs::path TovrinExtensions::SaveFolder() {
    if (!SaveFolderOverride().empty()) return SaveFolderOverride();
    return engine::DefaultDataDir() / "saves";
}

// Tests the text of the path first, then where it really leads on disk. It also creates the save
// folder, even when called for reading. `whyNot` is set only on failure.
std::optional<fs::path> TovrinExtensions::ResolveSavePath(std::string_view filePath, std::string& whyNot) {
    if (filePath.empty()) {
        whyNot = "no file name given";
        return std::nullopt;
    }
    // System calls stop at the first NUL, so the file opened would not be the one whose name was
    // checked.
    if (filePath.find('\0') != std::string_view::npos) {
        whyNot = "the path contains a NUL character";
        return std::nullopt;
    }
    const fs::path relative(filePath);
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) {
        whyNot = "absolute paths are not allowed, give a path inside the save folder";
        return std::nullopt;
    }
    // Only a whole component equal to ".." is refused; a name such as "a..b" is fine.
    for (const auto& part : relative) {
        if (part == "..") {
            whyNot = "\"..\" is not allowed in a save path";
            return std::nullopt;
        }
    }
    // "dir/" has an empty last component, and "dir/." ends in ".".
    if (!relative.has_filename() || relative.filename() == ".") {
        whyNot = "the path names a folder, not a file";
        return std::nullopt;
    }
    std::error_code ec;
    const fs::path folder = SaveFolder();
    engine::CreatePrivateFolder(folder, ec);
    ec.clear();
    // The base must have its links resolved too. If the save folder were itself reached through a
    // link, a resolved full path would not start with the unresolved base.
    const fs::path base = fs::weakly_canonical(folder, ec);
    if (ec) {
        whyNot = "the save folder " + folder.string() + " cannot be used: " + ec.message();
        return std::nullopt;
    }
    // Links inside the folder must not lead out of it either.
    const fs::path full = fs::weakly_canonical(base / relative, ec);
    // weakly_canonical resolves the part that exists and keeps the rest, so a file not yet written
    // still gets a path. A link back to the folder itself yields full == base, which IsInside
    // alone would accept.
    if (ec || !IsInside(full, base) || full == base) {
        whyNot = "the path leads outside the save folder";
        return std::nullopt;
    }
    return full;
}

std::string TovrinExtensions::MakeSaveBytes(std::string_view typeName, const nlohmann::json& payload) {
    nlohmann::json envelope = {{"type", std::string(typeName)}, {"data", payload}};
    std::vector<uint8_t> cbor = nlohmann::json::to_cbor(envelope);
    std::string bytes(kMagic, sizeof kMagic);
    bytes.push_back(static_cast<char>(kVersion));
    bytes.append(reinterpret_cast<const char*>(cbor.data()), cbor.size());
    return bytes;
}

bool TovrinExtensions::ParseSaveBytes(std::string_view bytes, std::string_view expectedType, nlohmann::json& payload,
                                      std::string& error) {
    // The length test comes first so that memcmp and bytes[4] stay within the data.
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        error = "not a save file";
        return false;
    }
    const auto version = static_cast<uint8_t>(bytes[4]);
    if (version != kVersion) {
        error = "save file version " + std::to_string(version) + " is not supported";
        return false;
    }
    nlohmann::json envelope;
    DepthLimitedSax sax(envelope);
    bool parsed = false;
    try {
        // The final true demands that the input ends with the CBOR value, so trailing bytes count
        // as damage.
        parsed = nlohmann::json::sax_parse(bytes.begin() + kHeaderSize, bytes.end(), &sax,
                                           nlohmann::json::input_format_t::cbor, true);
    } catch (const std::exception& e) {
        error = std::string("the file is damaged (") + e.what() + ")";
        return false;
    }
    if (!parsed) {
        error = sax.tooDeep ? "the file is damaged (nested too deeply)" : "the file is damaged";
        return false;
    }
    // contains runs before operator[], which would insert a missing key. The size test refuses
    // envelopes with extra keys.
    if (!envelope.is_object() || !envelope.contains("type") || !envelope["type"].is_string() ||
        !envelope.contains("data") || envelope.size() != 2) {
        error = "the file is damaged (no typed record in it)";
        return false;
    }
    const std::string& type = envelope["type"].get_ref<const std::string&>();
    if (type != expectedType) {
        error = "the file holds a " + type + ", not a " + std::string(expectedType);
        return false;
    }
    // Only now is the caller's payload touched, so failures leave it as it was. "data" may be of
    // any kind, null included.
    payload = std::move(envelope["data"]);
    return true;
}

bool TovrinExtensions::WriteSaveFile(std::string_view filePath, std::string_view typeName,
                                     const nlohmann::json& payload) {
    const std::string shown(filePath);
    auto fail = [&](const std::string& why) {
        engine::Log::Error("Error saving data to " + shown + ": " + why);
        return false;
    };
    std::string whyNot;
    auto target = ResolveSavePath(filePath, whyNot);
    if (!target) return fail(whyNot);

    // The bytes are built before any file is created, so a failed conversion leaves nothing
    // behind.
    std::string bytes;
    try {
        bytes = MakeSaveBytes(typeName, payload);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    std::error_code ec;
    if (!engine::CreatePrivateFolder(target->parent_path(), ec)) return fail(ec.message());

    // A new file of our own, never through a link: O_EXCL refuses whatever already has the name.
    // One left by a killed run with the same process id is removed (a link is removed, not
    // followed) and the name tried once more.
    const fs::path temp = target->string() + ".tmp-" + std::to_string(::getpid());
    int fd = engine::OpenPrivateFile(temp, O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0 && errno == EEXIST && ::unlink(temp.c_str()) == 0)
        fd = engine::OpenPrivateFile(temp, O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0) return fail(Errno("cannot create the temporary file"));
    const bool written = WriteAll(fd, bytes);
    // The error text is taken before close and remove, which may change errno.
    const std::string writeError = written ? "" : Errno("write failed");
    // The data must be on disk before the rename; otherwise a crash could leave the final name on
    // an incomplete file.
    const bool synced = written && ::fsync(fd) == 0;
    const std::string syncError = (!written || synced) ? "" : Errno("flush to disk failed");
    ::close(fd);
    if (!written || !synced) {
        fs::remove(temp, ec);
        return fail(!written ? writeError : syncError);
    }
    // The temporary file is in the target's own folder, so the rename stays within one directory
    // and replaces the old file in one step. Until then the old save is untouched.
    if (::rename(temp.c_str(), target->c_str()) != 0) {
        std::string why = Errno("cannot replace the file");
        fs::remove(temp, ec);
        return fail(why);
    }
    // The rename itself reaches the disk with the folder's entry.
    int dir = ::open(target->parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failed folder flush is not reported, because the new file is already in place under its
    // name.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool TovrinExtensions::ReadSaveFile(std::string_view filePath, std::string_view typeName, nlohmann::json& payload) {
    const std::string shown(filePath);
    auto fail = [&](const std::string& why) {
        engine::Log::Error("Error loading data from " + shown + ": " + why);
        return false;
    };
    std::string whyNot;
    auto target = ResolveSavePath(filePath, whyNot);
    if (!target) return fail(whyNot);
    std::error_code ec;
    // Refuses folders, devices and pipes before the open; opening a pipe could block.
    if (!fs::is_regular_file(*target, ec)) return fail("no such save file");
    const uintmax_t size = fs::file_size(*target, ec);
    if (ec) return fail(ec.message());
    if (size > kMaxSaveBytes) return fail("the file is too large to be a save file");
    std::ifstream in(*target, std::ios::binary);
    if (!in) return fail(Errno("cannot open the file"));
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // Catches a file that shrank after its size was taken. An empty file passes here and is
    // refused by ParseSaveBytes.
    if (static_cast<uintmax_t>(in.gcount()) != size) return fail("the file could not be read completely");
    std::string error;
    if (!ParseSaveBytes(bytes, typeName, payload, error)) return fail(error);
    return true;
}

}  // namespace Tovrin::Extensions
