#pragma once
// The preference store: the game's persistent ints, floats and strings, kept in one SQLite file.
//
// - Typed: a key remembers the type it was last written with; reading it as another type gives the
//   caller's default, as does a key that was never written (0, 0.0f or "" unless a default is given).
// - Write-through: every set is its own committed, durable transaction before it returns; there is no
//   save step. A failed write (disk full, read-only medium, I/O error, the file locked by another
//   process) is logged as an error, returns false and leaves the earlier value in memory and on disk.
// - Reads are served from an in-memory copy loaded at open, so they never touch the disk.
// - Keys are bound as parameters, never pasted into SQL. The empty key is refused with a warning:
//   it is always a bug in the caller (an unset key text in a data asset), never a real setting.
// - Main thread only, like the rest of the engine.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

enum class PrefType { Int, Float, String };

struct PrefEntry {
    std::string key;
    PrefType type = PrefType::Int;
    int intValue = 0;         // set when type == Int
    float floatValue = 0.0f;  // set when type == Float
    std::string stringValue;  // set when type == String
    bool operator==(const PrefEntry&) const = default;
};

std::string_view PrefTypeName(PrefType type);  // "int", "float", "string"

class PreferenceStore {
public:
    // Opens or creates the SQLite file (and its folder). A file that is not a database, fails its
    // integrity check or has a schema we cannot read is logged as an error naming the file, renamed
    // aside next to it ("prefs.sqlite.damaged-<n>", together with its -wal/-shm/-journal companions;
    // never deleted, never overwriting an earlier one) and replaced by a fresh store, so the game still
    // starts. A file that merely cannot be opened right now (permissions, locked by another process,
    // I/O error) is not damaged and is left alone: that case, like a failed rename, is logged and
    // returns nullptr.
    static std::unique_ptr<PreferenceStore> Open(const std::filesystem::path& file);
    // For looking only (the prefs command's list and get): never creates, moves or changes
    // anything; a damaged file is reported and left alone. Works in a read-only folder too. Every
    // write to such a store fails.
    static std::unique_ptr<PreferenceStore> OpenForReading(const std::filesystem::path& file);
    // Same behaviour, nothing written to disk: tests and runs that must not touch the player's data.
    static std::unique_ptr<PreferenceStore> OpenInMemory();

    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    // False on failure (logged as an error); the earlier value then stays, in memory and on disk.
    bool SetInt(std::string_view key, int value);
    bool SetFloat(std::string_view key, float value);  // kept bit-exactly, NaN payloads and -0 included
    bool SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    // Deleting a key that is not there succeeds (nothing to do).
    bool DeleteKey(std::string_view key);
    bool DeleteAll();

    std::vector<PrefEntry> List() const;  // sorted by key (byte order)
    std::optional<PrefEntry> Find(std::string_view key) const;

    // Sets that belong to one change (coins and the claim time) reach the file together:
    // between BeginBatch and CommitBatch every set/delete applies to memory at once and is written
    // in one transaction at CommitBatch. If that transaction fails, CommitBatch returns false and
    // memory goes back to what it was at BeginBatch. Batches nest: only the outermost CommitBatch
    // writes; an inner one just closes its level and returns true.
    void BeginBatch();
    bool CommitBatch();
    bool InBatch() const { return batchDepth_ > 0; }

    const std::filesystem::path& File() const { return file_; }  // empty for an in-memory store

    // Sets, deletes and batches that could not be written since the store was opened: a run that
    // lost a change must not end as if everything was saved.
    int FailedWriteCount() const { return failedWrites_; }

    // Caps the database at this many pages, which makes SQLite report a full disk once a write needs
    // more: the way tests reach the failure path (running as root, file permissions do not stop us).
    bool SetPageLimitForTests(int maxPages);

private:
    using Value = std::variant<int, float, std::string>;  // alternatives in PrefType order
    struct Op {
        enum Kind { Put, Erase, EraseAll } kind;
        std::string key;
        Value value;
    };

    enum class OpenResult { Ok, Damaged, Failed };

    PreferenceStore() = default;
    static std::unique_ptr<PreferenceStore> OpenFile(const std::filesystem::path& file, bool retryAfterDamage);
    OpenResult Connect(const std::string& target, std::string& damageReason);
    bool Set(std::string_view key, Value value);
    bool Apply(Op op);
    bool WriteOps(const Op* ops, size_t count, bool asTransaction, std::string& error);
    bool WriteOp(const Op& op);
    void Disconnect();
    const Value* Lookup(std::string_view key) const;

    std::filesystem::path file_;
    std::string damageDetail_;  // SQLite's own words, for the log line after the move
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* eraseAll_ = nullptr;
    std::map<std::string, Value, std::less<>> values_;

    int batchDepth_ = 0;
    int failedWrites_ = 0;
    bool readOnly_ = false;   // OpenForReading
    bool immutable_ = false;  // read as it lies on a read-only folder
    std::map<std::string, Value, std::less<>> batchSnapshot_;
    std::vector<Op> batchOps_;
};

// Groups the sets of one change; see PreferenceStore::BeginBatch.
// Commit() writes now and reports the result. A batch that goes out of scope without Commit()
// commits too: its sets are already visible to every reader, so silently dropping them would make
// memory and disk disagree; a failure there is still logged by the store.
class PrefsBatch {
public:
    explicit PrefsBatch(PreferenceStore& store);
    PrefsBatch();  // the store of the running game (Prefs::Current())
    ~PrefsBatch();
    PrefsBatch(const PrefsBatch&) = delete;
    PrefsBatch& operator=(const PrefsBatch&) = delete;

    bool Commit();

private:
    PreferenceStore* store_;
    bool open_ = true;
};

// The store the running game uses (the game's static preference calls). Until Use() is called it is
// a process-wide in-memory store, so code and tests that never pick a file still work.
namespace Prefs {
void Use(PreferenceStore* store);  // not owning; nullptr goes back to the in-memory store
PreferenceStore& Current();
int GetInt(std::string_view key, int def = 0);
bool SetInt(std::string_view key, int value);
float GetFloat(std::string_view key, float def = 0.0f);
bool SetFloat(std::string_view key, float value);
std::string GetString(std::string_view key, std::string_view def = {});
bool SetString(std::string_view key, std::string_view value);
bool HasKey(std::string_view key);
bool DeleteKey(std::string_view key);
bool DeleteAll();
}  // namespace Prefs

// Where the player's data lives: $XDG_DATA_HOME/citydrive, else $HOME/.local/share/citydrive
// (relative or empty variables are ignored, as the XDG rules ask; with neither, "./citydrive-data").
// With createIfMissing the folder is created (failure logged as an error).
std::filesystem::path DefaultDataDir(bool createIfMissing = false);
constexpr const char* kPrefsFileName = "prefs.sqlite";
// True for a folder on a read-only file system or one this process may not write to.
bool IsReadOnlyFolder(const std::filesystem::path& folder);

}  // namespace engine
