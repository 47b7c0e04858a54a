#include "engine/persist/PreferenceStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/PrivateFiles.h"

namespace engine {
namespace {

// STRICT (SQLite 3.37 and later) keeps every value exactly as it was bound. Rows are checked when they are loaded, not
// by CHECK constraints: the integrity check counts a broken constraint as damage, and one hand-edited row is no reason
// to set the player's whole progress aside. Floats are kept as their 32-bit pattern in an integer: SQLite turns a NaN
// into NULL, and it may write a whole-numbered REAL as an integer on disk, which loses the sign of -0. The pattern
// loses nothing.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL,"  // 'int', 'float' (value = bit pattern) or 'string'
    " value ANY NOT NULL"
    ") STRICT, WITHOUT ROWID";
constexpr const char* kSelectAll = "SELECT key, type, value FROM prefs";
constexpr const char* kUpsert =
    "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM prefs";

// Long enough to ride out a `citydrive prefs set` run while the game has the file open,
// short enough that a stuck lock never freezes the game for long.
constexpr int kBusyTimeoutMs = 1000;

// SQLite's own default limit for one text; above it a bind would fail anyway (or, past INT_MAX, misread).
constexpr size_t kMaxTextBytes = 1'000'000'000;

constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

PreferenceStore* g_current = nullptr;

std::string QuotedPath(const std::filesystem::path& p) {
    return "\"" + p.string() + "\"";
}

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

std::filesystem::path WithSuffix(const std::filesystem::path& p, std::string_view suffix) {
    std::filesystem::path out = p;
    out += std::string(suffix);
    return out;
}

bool PathTaken(const std::filesystem::path& p) {
    std::error_code ec;
    // symlink_status: a dangling link still occupies the name.
    return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

// Renames the damaged file and its journal companions to the first free "<file>.damaged-<n>".
// The companions must travel with it: a stray "-wal" left behind would be replayed into the fresh store.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file, std::string& error) {
    for (int n = 1; n < 100000; ++n) {
        std::filesystem::path candidate = WithSuffix(file, ".damaged-" + std::to_string(n));
        bool taken = PathTaken(candidate);
        for (const char* suffix : kCompanionSuffixes) taken = taken || PathTaken(WithSuffix(candidate, suffix));
        if (taken) continue;

        std::error_code ec;
        std::filesystem::rename(file, candidate, ec);
        if (ec) {
            error = ec.message();
            return std::nullopt;
        }
        for (const char* suffix : kCompanionSuffixes) {
            std::filesystem::path companion = WithSuffix(file, suffix);
            if (!PathTaken(companion)) continue;
            std::filesystem::rename(companion, WithSuffix(candidate, suffix), ec);
            if (ec) {
                error = "moving " + companion.string() + ": " + ec.message();
                return std::nullopt;
            }
        }
        return candidate;
    }
    error = "no free name for the damaged copy";
    return std::nullopt;
}

// SQLite's words, with what the system said where that is plainer: a disk with no space left
// fails as "disk I/O error" when even the journal cannot grow, which tells a player nothing.
// A store in a read-only folder fails with whatever step first needed to write (opening, the
// journal, a set); the folder is named as the cause.
std::string Describe(sqlite3* db, int rc, const std::filesystem::path& file) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int system = db ? sqlite3_system_errno(db) : 0;
    if ((system == ENOSPC || system == EDQUOT) && (rc & 0xff) != SQLITE_FULL) return "the disk is full (" + text + ")";
    if (system == EROFS || (rc & 0xff) == SQLITE_READONLY || (!file.empty() && IsReadOnlyFolder(file.parent_path())))
        return "the folder is read-only (" + text + ")";
    return text;
}

std::string UriPath(const std::filesystem::path& file) {
    std::string out = "file:";
    for (char c : std::filesystem::absolute(file).string()) {
        if (c == '%' || c == '?' || c == '#') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Finalizes on every path out of a function.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

}  // namespace

std::string_view PrefTypeName(PrefType type) {
    switch (type) {
        case PrefType::Int:
            return "int";
        case PrefType::Float:
            return "float";
        case PrefType::String:
            return "string";
    }
    return "int";
}

// ---------------------------------------------------------------------------------------------------
// Opening

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path folder = file.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        if (!CreatePrivateFolder(folder, ec)) {
            Log::Error("Could not create the folder of preference store " + QuotedPath(file) + ": " + ec.message());
            return nullptr;
        }
    }
    // A store cut to nothing (a full disk, a crash of the file system) holds no progress; it is
    // replaced by a fresh one, and the player's support should learn that it happened.
    if (std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) == 0 && !ec &&
        !PathTaken(WithSuffix(file, "-wal")))
        Log::Warning("Preference store " + QuotedPath(file) + " was an empty file; replaced it with a fresh store");
    // A new store is made 0600 here, before SQLite creates it with its own default; its journal
    // files take the store's mode.
    if (!PathTaken(file)) {
        const int fd = OpenPrivateFile(file, O_RDWR | O_CREAT | O_EXCL);
        if (fd >= 0) ::close(fd);
    }
    return OpenFile(file, true);
}

std::unique_ptr<PreferenceStore> PreferenceStore::OpenForReading(const std::filesystem::path& file) {
    std::unique_ptr<PreferenceStore> store(new PreferenceStore());
    store->file_ = file;
    store->readOnly_ = true;
    // In a folder nothing can write to, SQLite cannot make the shared-memory file a reader of a
    // WAL store needs; nobody can be changing the store there either, so it is read as it lies.
    store->immutable_ = IsReadOnlyFolder(file.parent_path());
    std::string reason;
    const OpenResult result =
        store->Connect(store->immutable_ ? UriPath(file) + "?immutable=1" : file.string(), reason);
    if (result == OpenResult::Ok) return store;
    if (result == OpenResult::Damaged)
        Log::Error("Preference store " + QuotedPath(file) + " is damaged (" + reason + "); it was left as it is");
    return nullptr;
}

std::unique_ptr<PreferenceStore> PreferenceStore::OpenInMemory() {
    std::unique_ptr<PreferenceStore> store(new PreferenceStore());
    std::string reason;
    if (store->Connect(":memory:", reason) != OpenResult::Ok) return nullptr;
    return store;
}

std::unique_ptr<PreferenceStore> PreferenceStore::OpenFile(const std::filesystem::path& file, bool retryAfterDamage) {
    std::unique_ptr<PreferenceStore> store(new PreferenceStore());
    store->file_ = file;
    std::string reason;
    OpenResult result = store->Connect(file.string(), reason);
    if (result == OpenResult::Ok) return store;
    if (result == OpenResult::Failed) return nullptr;

    store->Disconnect();  // the file must be closed before it can be renamed
    if (!retryAfterDamage) {
        Log::Error("Fresh preference store " + QuotedPath(file) + " could not be created (" + reason + ")");
        return nullptr;
    }
    std::string moveError;
    std::optional<std::filesystem::path> aside = MoveAside(file, moveError);
    if (!aside) {
        Log::Error("Preference store " + QuotedPath(file) + " is damaged (" + reason +
                   ") and could not be moved aside (" + moveError + "); it was left as it is");
        return nullptr;
    }
    Log::Error("Preference store " + QuotedPath(file) + " is damaged (" + reason + "); kept it as " +
               QuotedPath(*aside) + " and started a fresh store");
    Log::Info("What SQLite found in " + QuotedPath(*aside) + ": " + store->damageDetail_);
    return OpenFile(file, false);
}

PreferenceStore::OpenResult PreferenceStore::Connect(const std::string& target, std::string& damageReason) {
    const bool inMemory = target == ":memory:";
    const std::string name = inMemory ? std::string("(in memory)") : target;
    bool schemaStage = false;

    // Damage is what the file holds; anything else (permissions, a lock, I/O) is a reason to leave
    // the file alone, since renaming a healthy store aside would hide the player's progress.
    auto failed = [&](int rc) {
        const int primary = rc & 0xff;
        const std::string detail = Describe(db_, rc, file_);
        if (primary == SQLITE_NOTADB)
            damageReason = "not a database";
        else if (primary == SQLITE_CORRUPT)
            damageReason = "corrupt";
        else if (schemaStage && primary == SQLITE_ERROR)
            damageReason = "unreadable schema";
        if (!damageReason.empty()) {
            damageDetail_ = detail;
            return OpenResult::Damaged;
        }
        Log::Error("Could not open preference store " + Quoted(name) + ": " + detail);
        return OpenResult::Failed;
    };

    // Every row into memory; rows of the wrong shape are skipped with a warning.
    auto loadValues = [&]() -> OpenResult {
        Statement select;
        int rc = sqlite3_prepare_v2(db_, kSelectAll, -1, &select.stmt, nullptr);
        if (rc != SQLITE_OK) return failed(rc);
        values_.clear();
        while ((rc = sqlite3_step(select.stmt)) == SQLITE_ROW) {
            const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(select.stmt, 0));
            std::string key(keyText ? keyText : "", static_cast<size_t>(sqlite3_column_bytes(select.stmt, 0)));
            const auto* typeText = reinterpret_cast<const char*>(sqlite3_column_text(select.stmt, 1));
            std::string_view type = typeText ? typeText : "";
            const int column = sqlite3_column_type(select.stmt, 2);
            const sqlite3_int64 number = column == SQLITE_INTEGER ? sqlite3_column_int64(select.stmt, 2) : 0;
            if (type == "int" && column == SQLITE_INTEGER && number >= INT_MIN && number <= INT_MAX) {
                values_[key] = static_cast<int>(number);
            } else if (type == "float" && column == SQLITE_INTEGER && number >= 0 && number <= UINT32_MAX) {
                values_[key] = std::bit_cast<float>(static_cast<std::uint32_t>(number));
            } else if (type == "string" && column == SQLITE_TEXT) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.stmt, 2));
                values_[key] = std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(select.stmt, 2)));
            } else {
                // One odd row is no reason to throw away the player's whole progress.
                const bool knownType = type == "int" || type == "float" || type == "string";
                Log::Warning(
                    "Preference store " + Quoted(name) + ": ignored the stored value of " + Quoted(key) +
                    (knownType ? " (not a valid " + std::string(type) + ")" : " (unknown type " + Quoted(type) + ")"));
            }
        }
        if (rc != SQLITE_DONE) return failed(rc);
        return OpenResult::Ok;
    };

    const int flags = readOnly_ ? SQLITE_OPEN_READONLY | (immutable_ ? SQLITE_OPEN_URI : 0)
                                : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(target.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);

    if (readOnly_) {
        // A reader changes nothing: no journal switch, no table made, a damaged file only reported.
        {
            Statement table;
            rc = sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", -1,
                                    &table.stmt, nullptr);
            if (rc == SQLITE_OK) rc = sqlite3_step(table.stmt);
            if (rc == SQLITE_DONE) return OpenResult::Ok;  // an empty file: nothing stored yet
            if (rc != SQLITE_ROW) return failed(rc);
        }
        return loadValues();
    }

    if (!inMemory) {
        // WAL with synchronous=FULL: a set is durable once its WAL frame is synced, one fsync per
        // commit (a rollback journal needs two or three), and a kill at any moment leaves either the
        // whole transaction or none of it. Where WAL is unavailable SQLite keeps its rollback
        // journal, which with synchronous=FULL is just as safe, only slower.
        Statement journal;
        rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode = WAL", -1, &journal.stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(journal.stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failed(rc);
        rc = Exec(db_, "PRAGMA synchronous = FULL");
        if (rc != SQLITE_OK) return failed(rc);

        Statement check;
        rc = sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &check.stmt, nullptr);
        if (rc != SQLITE_OK) return failed(rc);
        rc = sqlite3_step(check.stmt);
        if (rc != SQLITE_ROW) return failed(rc);
        const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.stmt, 0));
        if (!verdict || std::string_view(verdict) != "ok") {
            damageReason = "corrupt";
            damageDetail_ = verdict ? verdict : "no verdict";
            return OpenResult::Damaged;
        }
    }

    rc = Exec(db_, kCreateTable);
    if (rc != SQLITE_OK) return failed(rc);
    // From here an SQL error means the file holds a prefs table of another shape. (Not before: a
    // CREATE that this SQLite cannot run says nothing about the file, which must then stay put.)
    schemaStage = true;
    for (auto [sql, stmt] : {std::pair{kUpsert, &upsert_}, {kDelete, &erase_}, {kDeleteAll, &eraseAll_}}) {
        rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
        if (rc != SQLITE_OK) return failed(rc);
    }

    return loadValues();
}

void PreferenceStore::Disconnect() {
    for (sqlite3_stmt** stmt : {&upsert_, &erase_, &eraseAll_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

PreferenceStore::~PreferenceStore() {
    if (batchDepth_ > 0) {
        Log::Warning("Preference store closed inside a batch; committing it");
        batchDepth_ = 1;
        CommitBatch();
    }
    if (g_current == this) g_current = nullptr;  // never leave the game pointing at a closed store
    Disconnect();
}

bool PreferenceStore::SetPageLimitForTests(int maxPages) {
    // A whole number formatted by us, not outside text: PRAGMA takes no bound parameters.
    return Exec(db_, ("PRAGMA max_page_count = " + std::to_string(maxPages)).c_str()) == SQLITE_OK;
}

// ---------------------------------------------------------------------------------------------------
// Reads

const PreferenceStore::Value* PreferenceStore::Lookup(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
    const Value* v = Lookup(key);
    const int* i = v ? std::get_if<int>(v) : nullptr;
    return i ? *i : defaultValue;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
    const Value* v = Lookup(key);
    const float* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : defaultValue;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const Value* v = Lookup(key);
    const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : std::string(defaultValue);
}

bool PreferenceStore::HasKey(std::string_view key) const {
    return Lookup(key) != nullptr;
}

std::optional<PrefEntry> PreferenceStore::Find(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    PrefEntry e;
    e.key = it->first;
    e.type = static_cast<PrefType>(it->second.index());
    if (auto* i = std::get_if<int>(&it->second)) e.intValue = *i;
    if (auto* f = std::get_if<float>(&it->second)) e.floatValue = *f;
    if (auto* s = std::get_if<std::string>(&it->second)) e.stringValue = *s;
    return e;
}

std::vector<PrefEntry> PreferenceStore::List() const {
    std::vector<PrefEntry> out;
    out.reserve(values_.size());
    for (const auto& [key, value] : values_) out.push_back(*Find(key));
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Writes

bool PreferenceStore::SetInt(std::string_view key, int value) {
    return Set(key, value);
}
bool PreferenceStore::SetFloat(std::string_view key, float value) {
    return Set(key, value);
}
bool PreferenceStore::SetString(std::string_view key, std::string_view value) {
    return Set(key, std::string(value));
}

bool PreferenceStore::Set(std::string_view key, Value value) {
    if (key.empty()) {
        Log::Warning("Preference key is empty; the value was not stored");
        return false;
    }
    const std::string* text = std::get_if<std::string>(&value);
    if (key.size() > kMaxTextBytes || (text && text->size() > kMaxTextBytes)) {
        Log::Error("Could not save preference " + Quoted(key.substr(0, 64)) + ": the text is too long");
        return false;
    }
    return Apply(Op{Op::Put, std::string(key), std::move(value)});
}

bool PreferenceStore::DeleteKey(std::string_view key) {
    if (key.empty()) {
        Log::Warning("Preference key is empty; nothing was deleted");
        return false;
    }
    if (!InBatch() && !HasKey(key)) return true;
    return Apply(Op{Op::Erase, std::string(key), 0});
}

bool PreferenceStore::DeleteAll() {
    return Apply(Op{Op::EraseAll, {}, 0});
}

bool PreferenceStore::Apply(Op op) {
    if (!InBatch()) {
        // Disk first: memory changes only once the value is safely in the file.
        std::string error;
        if (!WriteOps(&op, 1, false, error)) {
            ++failedWrites_;
            if (op.kind == Op::Put)
                Log::Error("Could not save preference " + Quoted(op.key) + ": " + error);
            else if (op.kind == Op::Erase)
                Log::Error("Could not delete preference " + Quoted(op.key) + ": " + error);
            else
                Log::Error("Could not delete all preferences: " + error);
            return false;
        }
    }
    switch (op.kind) {
        case Op::Put: {
            auto it = values_.find(op.key);
            if (it != values_.end())
                it->second = op.value;
            else
                values_.emplace(op.key, op.value);
            break;
        }
        case Op::Erase: {
            auto it = values_.find(op.key);
            if (it != values_.end()) values_.erase(it);
            break;
        }
        case Op::EraseAll:
            values_.clear();
            break;
    }
    if (InBatch()) batchOps_.push_back(std::move(op));
    return true;
}

bool PreferenceStore::WriteOp(const Op& op) {
    sqlite3_stmt* stmt = op.kind == Op::Put ? upsert_ : op.kind == Op::Erase ? erase_ : eraseAll_;
    if (op.kind != Op::EraseAll)
        sqlite3_bind_text(stmt, 1, op.key.data(), static_cast<int>(op.key.size()), SQLITE_STATIC);
    if (op.kind == Op::Put) {
        if (const int* i = std::get_if<int>(&op.value)) {
            sqlite3_bind_text(stmt, 2, "int", 3, SQLITE_STATIC);
            sqlite3_bind_int64(stmt, 3, *i);
        } else if (const float* f = std::get_if<float>(&op.value)) {
            sqlite3_bind_text(stmt, 2, "float", 5, SQLITE_STATIC);
            sqlite3_bind_int64(stmt, 3, std::bit_cast<std::uint32_t>(*f));
        } else {
            const std::string& s = std::get<std::string>(op.value);
            sqlite3_bind_text(stmt, 2, "string", 6, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
        }
    }
    if (sqlite3_step(stmt) != SQLITE_DONE) return false;  // not reset yet: the error message stays readable
    sqlite3_reset(stmt);
    return true;
}

bool PreferenceStore::WriteOps(const Op* ops, size_t count, bool asTransaction, std::string& error) {
    if (readOnly_) {
        error = "the store was opened for reading only";
        return false;
    }
    if (asTransaction && Exec(db_, "BEGIN IMMEDIATE") != SQLITE_OK) {
        error = Describe(db_, sqlite3_extended_errcode(db_), file_);
        return false;
    }
    bool ok = true;
    for (size_t i = 0; i < count && ok; ++i) ok = WriteOp(ops[i]);
    if (ok && asTransaction) ok = Exec(db_, "COMMIT") == SQLITE_OK;
    if (!ok) {
        error = Describe(db_, sqlite3_extended_errcode(db_), file_);
        for (sqlite3_stmt* stmt : {upsert_, erase_, eraseAll_}) sqlite3_reset(stmt);
        // A failed COMMIT (busy, I/O) leaves the transaction open; nothing of it may reach the file later.
        if (!sqlite3_get_autocommit(db_)) Exec(db_, "ROLLBACK");
    }
    for (sqlite3_stmt* stmt : {upsert_, erase_, eraseAll_}) sqlite3_clear_bindings(stmt);
    return ok;
}

// ---------------------------------------------------------------------------------------------------
// Batches

void PreferenceStore::BeginBatch() {
    if (batchDepth_++ > 0) return;
    batchSnapshot_ = values_;
    batchOps_.clear();
}

bool PreferenceStore::CommitBatch() {
    if (batchDepth_ == 0) {
        Log::Warning("Preference batch committed without BeginBatch; nothing to commit");
        return false;
    }
    if (--batchDepth_ > 0) return true;
    std::vector<Op> ops = std::move(batchOps_);
    batchOps_.clear();
    bool ok = true;
    if (!ops.empty()) {
        std::string error;
        ok = WriteOps(ops.data(), ops.size(), true, error);
        if (!ok) {
            ++failedWrites_;
            Log::Error("Could not save a batch of " + std::to_string(ops.size()) + " preference changes: " + error +
                       "; they were undone");
            values_ = std::move(batchSnapshot_);
        }
    }
    batchSnapshot_.clear();
    return ok;
}

PrefsBatch::PrefsBatch(PreferenceStore& store) : store_(&store) {
    store_->BeginBatch();
}
PrefsBatch::PrefsBatch() : PrefsBatch(Prefs::Current()) {}
PrefsBatch::~PrefsBatch() {
    if (open_) store_->CommitBatch();
}
bool PrefsBatch::Commit() {
    if (!open_) {
        Log::Warning("Preference batch committed twice");
        return false;
    }
    open_ = false;
    return store_->CommitBatch();
}

// ---------------------------------------------------------------------------------------------------
// The running game's store

namespace Prefs {
namespace {
PreferenceStore& Fallback() {
    static std::unique_ptr<PreferenceStore> store = PreferenceStore::OpenInMemory();
    return *store;
}
}  // namespace

void Use(PreferenceStore* store) {
    g_current = store;
}
PreferenceStore& Current() {
    return g_current ? *g_current : Fallback();
}
int GetInt(std::string_view key, int def) {
    return Current().GetInt(key, def);
}
bool SetInt(std::string_view key, int value) {
    return Current().SetInt(key, value);
}
float GetFloat(std::string_view key, float def) {
    return Current().GetFloat(key, def);
}
bool SetFloat(std::string_view key, float value) {
    return Current().SetFloat(key, value);
}
std::string GetString(std::string_view key, std::string_view def) {
    return Current().GetString(key, def);
}
bool SetString(std::string_view key, std::string_view value) {
    return Current().SetString(key, value);
}
bool HasKey(std::string_view key) {
    return Current().HasKey(key);
}
bool DeleteKey(std::string_view key) {
    return Current().DeleteKey(key);
}
bool DeleteAll() {
    return Current().DeleteAll();
}
}  // namespace Prefs

// ---------------------------------------------------------------------------------------------------
// Data folder

bool IsReadOnlyFolder(const std::filesystem::path& folder) {
    struct statvfs fs {};
    const std::string name = folder.empty() ? std::string(".") : folder.string();
    if (::statvfs(name.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY)) return true;
    return ::access(name.c_str(), W_OK) != 0 && errno == EACCES;
}

namespace {
std::filesystem::path AbsoluteFromEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return {};
    std::filesystem::path p(value);
    return p.is_absolute() ? p : std::filesystem::path();  // the XDG rules say relative values are ignored
}

std::filesystem::path HomeDir() {
    std::filesystem::path home = AbsoluteFromEnv("HOME");
    if (!home.empty()) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}
}  // namespace

std::filesystem::path DefaultDataDir(bool createIfMissing) {
    std::filesystem::path dir;
    if (std::filesystem::path xdg = AbsoluteFromEnv("XDG_DATA_HOME"); !xdg.empty()) {
        dir = xdg / "citydrive";
    } else if (std::filesystem::path home = HomeDir(); !home.empty()) {
        dir = home / ".local" / "share" / "citydrive";
    } else {
        dir = "citydrive-data";  // no home at all (a bare container): next to where we run
    }
    if (createIfMissing) {
        std::error_code ec;
        if (!CreatePrivateFolder(dir, ec))
            Log::Error("Could not create the data folder " + QuotedPath(dir) + ": " + ec.message());
    }
    return dir;
}

}  // namespace engine
