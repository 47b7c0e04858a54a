/*
 * Exercises a key/value preference store kept in an SQLite file, through its own calls, through a
 * second SQLite connection, and with files damaged, locked or capped in size on purpose. The
 * fixture gives a test its own folder and log capture. Tests of persistence write in one scope,
 * let the store close at its end and open the same path again, so the later checks read what
 * reached the file. Expected log texts are spelled out here, so rewording a message in the store
 * means changing it here too.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>

#include "engine/core/Log.h"
#include "engine/persist/PreferenceStore.h"
#include "tests/engine/persist/TempDir.h"

namespace {

using engine::LogCapture;
using engine::LogLevel;
using engine::PrefEntry;
using engine::PreferenceStore;
using engine::PrefType;
using persist_test::ReadFile;
using persist_test::TempDir;
using persist_test::WriteFile;

// The test's own connection to a store file, to look at what really reached the disk.
class RawDb {
public:
    // sqlite3_open creates a database that does not exist yet; the schema test relies on this to
    // make its file before a store touches the path.
    explicit RawDb(const std::filesystem::path& file) { sqlite3_open(file.c_str(), &db_); }
    // Closing rolls back an open transaction and drops its locks, which is how the lock test lets
    // go of the file.
    ~RawDb() { sqlite3_close(db_); }
    // A copy would make two destructors close the same handle.
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // sqlite3_exec runs several statements separated by semicolons and stops at the first that
    // fails, so a whole setup can go in one string.
    bool Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Gives the first column of the first row as text; SQLite converts numbers, so a stored 250
    // compares equal to "250". No row or a failed statement gives nullopt, while an SQL NULL gives
    // an empty string.
    std::optional<std::string> Text(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        std::optional<std::string> out;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
            // The text belongs to the statement and dies with it, so it is copied into the result
            // before the finalize below.
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            out = t ? t : "";
        }
        // Reached on success and failure alike; finalizing a null statement does nothing. Ending
        // the statement also ends its read, so the next query on this connection can see newer
        // commits.
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// GoogleTest builds a new fixture object for each test, so neither the folder nor the captured log
// carries over from one test to the next.
class PreferenceStoreTest : public ::testing::Test {
protected:
    std::filesystem::path File() const { return dir / "prefs.sqlite"; }
    // Open returns null when the file cannot be opened, so tests that go on to use the store check
    // the pointer or expect success.
    std::unique_ptr<PreferenceStore> OpenFile() { return PreferenceStore::Open(File()); }

    TempDir dir;
    LogCapture log;
};

// ---------------------------------------------------------------------------------------------------
// Typed reads

struct TypedRead {
    const char* key;
    int asInt;             // with default 42
    float asFloat;         // with default 4.5
    const char* asString;  // with default "d"
};

// Each key is written with one type and read with all three. Only the matching read may give the
// value: "volume" holds 0.25, and reading it as an int must give the default 42, not a 0 from
// rounding. The defaults differ from the written values, so the two cannot be confused.
void ExpectTypedReads(const PreferenceStore& store) {
    const TypedRead cases[] = {
        {"coins", 7, 4.5f, "d"},
        {"volume", 42, 0.25f, "d"},
        {"name", 42, 4.5f, "Ada"},
        {"never.written", 42, 4.5f, "d"},
    };
    for (const TypedRead& c : cases) {
        // The checks share their lines across the cases, so a failure needs the key to show which
        // case it came from.
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store.GetInt(c.key, 42), c.asInt);
        EXPECT_EQ(store.GetFloat(c.key, 4.5f), c.asFloat);
        EXPECT_EQ(store.GetString(c.key, "d"), c.asString);
    }
    // Without a caller default: 0, 0 and empty.
    EXPECT_EQ(store.GetInt("volume"), 0);
    // The stored 7 must not turn into 7.0; reading an int as a float counts as not found.
    EXPECT_EQ(store.GetFloat("coins"), 0.0f);
    EXPECT_EQ(store.GetString("coins"), "");
    EXPECT_EQ(store.GetInt("never.written"), 0);
}

TEST_F(PreferenceStoreTest, ReadingAnotherTypeThanWrittenGivesTheDefault) {
    // The first pass checks the types kept by the open store, the second the types read back from
    // the file.
    for (bool reopen : {false, true}) {
        SCOPED_TRACE(reopen ? "after reopening" : "same store");
        // The store of the previous pass was local to the loop body and is already closed, so the
        // second pass starts without a file. In the first pass there is nothing to remove, which
        // is not an error.
        std::filesystem::remove(File());
        auto store = OpenFile();
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->SetInt("coins", 7));
        ASSERT_TRUE(store->SetFloat("volume", 0.25f));
        ASSERT_TRUE(store->SetString("name", "Ada"));
        if (reopen) {
            // Closed first on purpose: a plain assignment would open the new store while the old
            // one still had the file open.
            store.reset();
            store = OpenFile();
            ASSERT_TRUE(store);
        }
        ExpectTypedReads(*store);
    }
}

TEST_F(PreferenceStoreTest, WritingAnotherTypeReplacesTheKey) {
    {
        auto store = OpenFile();
        ASSERT_TRUE(store->SetInt("LastRewarded", 5));
        ASSERT_TRUE(store->SetString("LastRewarded", "638000000000000000"));
        // A key holds one value of one type. After the string is written, the int read must give
        // neither the old 5 nor a number parsed from the text.
        EXPECT_EQ(store->GetInt("LastRewarded", -1), -1);
    }
    auto store = OpenFile();
    EXPECT_EQ(store->GetInt("LastRewarded", -1), -1);
    // The text is all digits and too large for a 32-bit int, so it comes back whole only if it is
    // kept as text.
    EXPECT_EQ(store->GetString("LastRewarded", "0"), "638000000000000000");
    ASSERT_TRUE(store->Find("LastRewarded"));
    EXPECT_EQ(store->Find("LastRewarded")->type, PrefType::String);
}

TEST_F(PreferenceStoreTest, HasDeleteAndDeleteAllSurviveReopening) {
    {
        auto store = OpenFile();
        ASSERT_TRUE(store->SetInt("a", 1));
        ASSERT_TRUE(store->SetFloat("b", 2.5f));
        ASSERT_TRUE(store->SetString("c", "three"));
        EXPECT_TRUE(store->HasKey("a"));
        EXPECT_TRUE(store->HasKey("b"));
        EXPECT_FALSE(store->HasKey("d"));
        EXPECT_TRUE(store->DeleteKey("b"));
        // Deleting a key that is not there counts as success, because the key is absent afterwards
        // as asked.
        EXPECT_TRUE(store->DeleteKey("not.there"));
        EXPECT_FALSE(store->HasKey("b"));
        EXPECT_EQ(store->GetFloat("b", 9.0f), 9.0f);
    }
    {
        auto store = OpenFile();
        // Fields that do not belong to the entry's type stay at zero or empty; the comparison
        // covers all of them, so a leftover value would fail it.
        std::vector<PrefEntry> expected = {
            {"a", PrefType::Int, 1, 0.0f, ""},
            {"c", PrefType::String, 0, 0.0f, "three"},
        };
        EXPECT_EQ(store->List(), expected);
        EXPECT_TRUE(store->DeleteAll());
        EXPECT_TRUE(store->List().empty());
        EXPECT_FALSE(store->HasKey("a"));
    }
    auto store = OpenFile();
    // DeleteAll has to empty the file as well as the memory of the store it was called on.
    EXPECT_TRUE(store->List().empty());
}

TEST_F(PreferenceStoreTest, ListIsSortedByKey) {
    auto store = PreferenceStore::OpenInMemory();
    // The keys go in out of order, so returning them in order of insertion would fail.
    for (const char* key : {"vehicles3", "Day", "ClaimDay1", "TotalCoins", "ClaimDay0"}) store->SetInt(key, 1);
    std::vector<std::string> keys;
    for (const PrefEntry& e : store->List()) keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"ClaimDay0", "ClaimDay1", "Day", "TotalCoins", "vehicles3"}));
}

TEST_F(PreferenceStoreTest, FloatsReadBackBitExactly) {
    // 0.1 and 1/3 would show rounding through short decimal text. The others would show a lost
    // sign of zero, a flushed subnormal, a clipped range or a changed NaN.
    const std::uint32_t patterns[] = {
        std::bit_cast<std::uint32_t>(0.1f),
        std::bit_cast<std::uint32_t>(1.0f / 3.0f),
        std::bit_cast<std::uint32_t>(-0.0f),
        std::bit_cast<std::uint32_t>(std::numeric_limits<float>::denorm_min()),
        std::bit_cast<std::uint32_t>(std::numeric_limits<float>::max()),
        std::bit_cast<std::uint32_t>(std::numeric_limits<float>::lowest()),
        std::bit_cast<std::uint32_t>(std::numeric_limits<float>::infinity()),
        std::bit_cast<std::uint32_t>(-std::numeric_limits<float>::infinity()),
        0x7fc12345u,  // a quiet NaN with a payload
        0xffc00001u,  // a negative NaN
    };
    {
        auto store = OpenFile();
        for (size_t i = 0; i < std::size(patterns); ++i)
            ASSERT_TRUE(store->SetFloat("f" + std::to_string(i), std::bit_cast<float>(patterns[i])));
    }
    auto store = OpenFile();
    for (size_t i = 0; i < std::size(patterns); ++i) {
        SCOPED_TRACE(i);
        // Compared as bits because a NaN is unequal to itself and -0.0 equals 0.0 as floats. The
        // default 7.0 is not among the patterns, so a missing key fails too.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(store->GetFloat("f" + std::to_string(i), 7.0f)), patterns[i]);
    }
}

TEST_F(PreferenceStoreTest, IntExtremesSurviveReopening) {
    {
        auto store = OpenFile();
        store->SetInt("min", std::numeric_limits<int>::min());
        store->SetInt("max", std::numeric_limits<int>::max());
    }
    auto store = OpenFile();
    // The default is 0 here, so a value that was not stored cannot pass for an extreme.
    EXPECT_EQ(store->GetInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(store->GetInt("max"), std::numeric_limits<int>::max());
}

TEST_F(PreferenceStoreTest, KeysAreDataNotSql) {
    // The length 10 keeps the zero byte and what follows it inside the key; without it the string
    // would end at "nul", which is also in the list. A store that cut keys at a zero byte would
    // merge the two and list five entries instead of six.
    const std::string keys[] = {
        "x'); DROP TABLE prefs; --",
        "User_Name_Age1",
        "\"quoted\" and 'single'",
        std::string("nul\0inside", 10),
        "nul",
        "Ünïcödé 鍵",
    };
    {
        auto store = OpenFile();
        // Values start at 100 and differ per key, so neither the default 0 nor a mix-up between
        // two keys can pass.
        for (size_t i = 0; i < std::size(keys); ++i) ASSERT_TRUE(store->SetInt(keys[i], static_cast<int>(i) + 100));
    }
    auto store = OpenFile();
    ASSERT_EQ(store->List().size(), std::size(keys));
    for (size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(store->GetInt(keys[i]), static_cast<int>(i) + 100);
}

TEST_F(PreferenceStoreTest, EmptyKeyIsRefusedWithAWarning) {
    auto store = PreferenceStore::OpenInMemory();
    EXPECT_FALSE(store->SetInt("", 1));
    EXPECT_FALSE(store->SetString("", "x"));
    EXPECT_FALSE(store->HasKey(""));
    EXPECT_EQ(store->GetInt("", 3), 3);
    EXPECT_FALSE(store->DeleteKey(""));
    // One warning for each of the two refused sets; the reads of the empty key above must not add
    // to this count.
    EXPECT_EQ(log.Count("Preference key is empty; the value was not stored"), 2);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Preference key is empty; nothing was deleted"));
    EXPECT_TRUE(store->List().empty());
}

TEST_F(PreferenceStoreTest, EverySetIsOnDiskBeforeItReturns) {
    auto store = OpenFile();
    ASSERT_TRUE(store->SetInt("TotalCoins", 250));
    RawDb raw(File());  // another connection sees only what was committed
    EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'TotalCoins'"), "250");
    ASSERT_TRUE(store->SetString("LastRewarded", "42"));
    EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'LastRewarded'"), "42");
    // WAL mode is recorded in the file itself, so a connection that did not set it still reports
    // it.
    EXPECT_EQ(raw.Text("PRAGMA journal_mode"), "wal");
}

// ---------------------------------------------------------------------------------------------------
// Damaged files

std::string DamagedLine(const std::filesystem::path& file, const char* reason, int n) {
    // The number n counts the copies already kept: the first damage to a file gives ".damaged-1",
    // the next ".damaged-2". The reason is the short phrase shown in parentheses, such as
    // "corrupt".
    return "Preference store \"" + file.string() + "\" is damaged (" + reason + "); kept it as \"" + file.string() +
           ".damaged-" + std::to_string(n) + "\" and started a fresh store";
}

TEST_F(PreferenceStoreTest, GarbageFileIsKeptAsideAndAFreshStoreStarts) {
    // A run of one repeated byte has no SQLite header, so the file is rejected as not being a
    // database at all.
    const std::string garbage(5000, '\x5a');
    WriteFile(File(), garbage);
    {
        auto store = OpenFile();
        ASSERT_TRUE(store);
        EXPECT_TRUE(log.Contains(LogLevel::Error, DamagedLine(File(), "not a database", 1)));
        // The copy must match the original byte for byte, so that whatever could be rescued from
        // it is still there.
        EXPECT_EQ(ReadFile(dir / "prefs.sqlite.damaged-1"), garbage);
        EXPECT_TRUE(store->List().empty());
        // Shows that the fresh store is a working file at the old path; the reopening below reads
        // this value back.
        ASSERT_TRUE(store->SetInt("TotalCoins", 5));
    }
    auto store = OpenFile();
    EXPECT_EQ(store->GetInt("TotalCoins"), 5);
}

TEST_F(PreferenceStoreTest, SecondDamageNeverOverwritesTheFirstCopy) {
    WriteFile(File(), "first garbage, long enough to be no database header at all......................");
    // Opened only for its side effect: the garbage moves to ".damaged-1", and the returned store
    // closes at the end of the statement.
    OpenFile();
    // WriteFile truncates, so this replaces the fresh store just made and damages the same path a
    // second time.
    WriteFile(File(), "second garbage, also not a database header of any kind.........................");
    auto store = OpenFile();
    ASSERT_TRUE(store);
    EXPECT_TRUE(log.Contains(LogLevel::Error, DamagedLine(File(), "not a database", 2)));
    EXPECT_EQ(ReadFile(dir / "prefs.sqlite.damaged-1").substr(0, 5), "first");
    EXPECT_EQ(ReadFile(dir / "prefs.sqlite.damaged-2").substr(0, 6), "second");
}

TEST_F(PreferenceStoreTest, TruncatedDatabaseIsKeptAsideAndAFreshStoreStarts) {
    {
        auto store = OpenFile();
        // 40 values of 3000 bytes make about 120,000 bytes, or some 30 pages of 4096, well over
        // the 8 pages checked below. The store must be closed before the size is taken.
        for (int i = 0; i < 40; ++i)
            store->SetString("User_Name_Age" + std::to_string(i), std::string(3000, 'a' + i % 26));
    }
    const auto size = std::filesystem::file_size(File());
    ASSERT_GT(size, 8u * 4096u);
    // Half the file keeps a good header but lacks pages that the header and tables refer to, hence
    // "corrupt" and not "not a database".
    std::filesystem::resize_file(File(), size / 2);
    // Read before the store is opened, because opening moves this file away.
    const std::string truncated = ReadFile(File());

    auto store = OpenFile();
    ASSERT_TRUE(store);
    EXPECT_TRUE(log.Contains(LogLevel::Error, DamagedLine(File(), "corrupt", 1)))
        << ::testing::PrintToString(log.Lines());
    EXPECT_EQ(ReadFile(dir / "prefs.sqlite.damaged-1"), truncated);
    EXPECT_TRUE(store->List().empty());
    EXPECT_TRUE(store->SetInt("Day", 3));
}

TEST_F(PreferenceStoreTest, DatabaseWithAnotherSchemaIsKeptAside) {
    {
        // A healthy database with a table of the same name but other columns. SQLite itself has no
        // complaint, so the store has to notice the difference.
        RawDb raw(File());
        ASSERT_TRUE(raw.Exec("CREATE TABLE prefs (name TEXT, number INTEGER); INSERT INTO prefs VALUES ('a', 1)"));
    }
    auto store = OpenFile();
    ASSERT_TRUE(store);
    EXPECT_TRUE(log.Contains(LogLevel::Error, DamagedLine(File(), "unreadable schema", 1)));
    // The file put aside still has to open as a database with its row in it.
    RawDb aside(dir / "prefs.sqlite.damaged-1");
    EXPECT_EQ(aside.Text("SELECT name FROM prefs"), "a");
    EXPECT_TRUE(store->SetInt("a", 2));
}

TEST_F(PreferenceStoreTest, OneOddRowIsSkippedAndTheRestKept) {
    {
        // The store makes the table first, so the hand-written rows below go into its real schema.
        auto store = OpenFile();
        store->SetInt("TotalCoins", 900);
        store->SetString("Profile", "x");
    }
    {
        RawDb raw(File());  // someone edited the file by hand
        // Each row breaks one rule: text under an int, -1 under a float, an unknown type, and an
        // int too large. 4294967296 is 2 to the power of 32, so cutting it to 32 bits would
        // quietly give 0; it has to be refused instead.
        ASSERT_TRUE(
            raw.Exec("INSERT INTO prefs VALUES ('Day', 'int', 'three'), ('Zone', 'float', -1),"
                     " ('Mode', 'bool', 1), ('Level', 'int', 4294967296)"));
    }
    auto store = OpenFile();
    ASSERT_TRUE(store);
    const std::string prefix = "[warning] Preference store \"" + File().string() + "\": ignored the stored value of ";
    // The whole log is compared, so an extra message fails as well. The lines come in key order,
    // Day, Level, Mode, Zone, not in the order of the insert.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               prefix + "\"Day\" (not a valid int)",
                               prefix + "\"Level\" (not a valid int)",
                               prefix + "\"Mode\" (unknown type \"bool\")",
                               prefix + "\"Zone\" (not a valid float)",
                           }));
    EXPECT_EQ(store->GetInt("TotalCoins"), 900);
    EXPECT_FALSE(store->HasKey("Day"));
    // Bad rows cost only themselves; the file must not be put aside for them.
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.sqlite.damaged-1"));
    EXPECT_TRUE(store->SetInt("Day", 3));  // writing the key again repairs the row
}

TEST_F(PreferenceStoreTest, AFileThatCannotBeOpenedIsNotTakenForDamage) {
    std::filesystem::create_directories(File());  // a folder where the file should be
    EXPECT_EQ(OpenFile(), nullptr);
    // The folder has to stay where it is, since moving it aside would treat a wrong path as a
    // broken store.
    EXPECT_TRUE(std::filesystem::is_directory(File()));
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.sqlite.damaged-1"));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, LogLevel::Error);
    // rfind with position 0 tests for a prefix. The reason that follows is left open.
    EXPECT_EQ(log.Entries()[0].text.rfind("Could not open preference store \"" + File().string() + "\": ", 0), 0u);
}

TEST_F(PreferenceStoreTest, AStoreLockedByAnotherProgramIsLeftAlone) {
    {
        auto store = OpenFile();
        store->SetInt("TotalCoins", 12);
    }
    // Held by pointer so that the lock can be released in the middle of the test.
    auto other = std::make_unique<RawDb>(File());
    // Under WAL, readers go on working beside an exclusive transaction, so the journal mode is
    // changed first; then BEGIN EXCLUSIVE shuts out readers as well.
    ASSERT_TRUE(other->Exec("PRAGMA journal_mode = DELETE; PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE"));
    EXPECT_EQ(OpenFile(), nullptr);  // waits out the busy timeout, then gives up
    // A lock is no damage: putting the file aside would take it away from the program that is
    // using it.
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.sqlite.damaged-1"));
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "Could not open preference store \"" + File().string() + "\": database is locked"));
    // The close ends the open transaction, so the same path can be opened again with its value
    // intact.
    other.reset();
    auto store = OpenFile();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("TotalCoins"), 12);
}

// ---------------------------------------------------------------------------------------------------
// Failed writes (disk full)

class FullDiskTest : public PreferenceStoreTest {
protected:
    // The two values are written before the limit is set, so they are on disk when growth stops.
    // The log is cleared last, leaving the tests only their own messages. If an ASSERT fails here,
    // GoogleTest does not run the test body.
    void SetUp() override {
        store = OpenFile();
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->SetInt("TotalCoins", 10));
        ASSERT_TRUE(store->SetString("LastRewarded", "100"));
        ASSERT_TRUE(store->SetPageLimitForTests(1));  // no room to grow: the next page needed fails
        log.Clear();
    }
    // In memory, and in the file as a fresh connection reads it.
    void ExpectEarlierValuesEverywhere() {
        auto reopened = OpenFile();
        // Both are checked because either could be wrong alone: memory could keep a value the file
        // refused, or the file could hold part of a failed write.
        for (const PreferenceStore* s : {store.get(), reopened.get()}) {
            EXPECT_EQ(s->GetInt("TotalCoins"), 10);
            EXPECT_EQ(s->GetString("LastRewarded"), "100");
            // This is the key the failing tests try to add; it must not exist afterwards, not even
            // with an empty value.
            EXPECT_FALSE(s->HasKey("Profile_Setup"));
        }
    }
    // Members of the derived class are destroyed before those of the base, so the store closes
    // before its folder is removed.
    std::unique_ptr<PreferenceStore> store;
    // About 49 pages of 4096 bytes, far more than any free room in the small file.
    const std::string huge = std::string(200000, 'q');
};

TEST_F(FullDiskTest, AFailedSetReturnsFalseAndKeepsTheEarlierValue) {
    EXPECT_FALSE(store->SetString("LastRewarded", huge));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Could not save preference \"LastRewarded\": database or disk is full"));
    // The set above failed while replacing a value; this one fails while adding a key.
    EXPECT_FALSE(store->SetString("Profile_Setup", huge));
    ExpectEarlierValuesEverywhere();
    // The store is not wedged: a write that fits still goes through.
    EXPECT_TRUE(store->SetInt("TotalCoins", 11));
    EXPECT_EQ(OpenFile()->GetInt("TotalCoins"), 11);
}

TEST_F(FullDiskTest, AFailedBatchIsUndoneInMemoryAndOnDisk) {
    store->BeginBatch();
    // This change would fit by itself, but it shares the transaction with the huge value below and
    // has to fall with it. The results of these sets are not checked, because the verdict comes
    // from CommitBatch.
    store->SetInt("TotalCoins", 500);
    store->SetString("LastRewarded", huge);
    store->SetInt("Profile_Setup", 1);
    EXPECT_EQ(store->GetInt("TotalCoins"), 500);  // visible inside the batch
    EXPECT_FALSE(store->CommitBatch());
    EXPECT_TRUE(log.Contains(
        LogLevel::Error, "Could not save a batch of 3 preference changes: database or disk is full; they were undone"));
    // TotalCoins has to go back from 500 to 10 in memory too, or the open store and its file would
    // disagree.
    ExpectEarlierValuesEverywhere();
    // Nothing of the failed transaction lingers: the next set is committed on its own.
    EXPECT_TRUE(store->SetInt("TotalCoins", 12));
    EXPECT_EQ(OpenFile()->GetInt("TotalCoins"), 12);
}

// ---------------------------------------------------------------------------------------------------
// Batches

TEST_F(PreferenceStoreTest, BatchReachesTheFileOnlyAtCommit) {
    auto store = OpenFile();
    // Set outside a batch, so it is committed at once and is the single row that the count below
    // finds.
    store->SetInt("ClaimDay2", 0);
    RawDb raw(File());
    store->BeginBatch();
    // Inside a batch, true means only that the change was accepted; whether it was saved is known
    // from CommitBatch.
    EXPECT_TRUE(store->SetInt("TotalCoins", 300));
    EXPECT_TRUE(store->SetString("LastRewarded", "638"));
    EXPECT_TRUE(store->DeleteKey("ClaimDay2"));
    EXPECT_EQ(store->GetInt("TotalCoins"), 300);
    EXPECT_FALSE(store->HasKey("ClaimDay2"));
    EXPECT_EQ(raw.Text("SELECT count(*) FROM prefs"), "1");  // nothing of the batch yet
    EXPECT_TRUE(store->CommitBatch());
    EXPECT_EQ(raw.Text("SELECT group_concat(key, ',') FROM (SELECT key FROM prefs ORDER BY key)"),
              "LastRewarded,TotalCoins");
    store.reset();
    store = OpenFile();
    EXPECT_EQ(store->GetInt("TotalCoins"), 300);
    EXPECT_EQ(store->GetString("LastRewarded"), "638");
    EXPECT_FALSE(store->HasKey("ClaimDay2"));
}

TEST_F(PreferenceStoreTest, NestedBatchWritesAtTheOutermostCommit) {
    auto store = OpenFile();
    RawDb raw(File());
    store->BeginBatch();
    store->BeginBatch();
    store->SetInt("Day", 4);
    // The inner commit reports success though nothing is in the file yet: the depth goes from 2 to
    // 1, and the write waits for it to reach 0.
    EXPECT_TRUE(store->CommitBatch());
    EXPECT_EQ(raw.Text("SELECT count(*) FROM prefs"), "0");
    EXPECT_TRUE(store->InBatch());
    EXPECT_TRUE(store->CommitBatch());
    EXPECT_FALSE(store->InBatch());
    EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'Day'"), "4");
}

TEST_F(PreferenceStoreTest, DeleteAllInsideABatchThenSetsCommitTogether) {
    {
        auto store = OpenFile();
        store->SetInt("a", 1);
        store->SetInt("b", 2);
        store->BeginBatch();
        // The order within the batch counts. Applied after the set, the delete would remove "c"
        // too; left out, "a" and "b" would come back on reopening.
        store->DeleteAll();
        store->SetInt("c", 3);
        EXPECT_TRUE(store->CommitBatch());
    }
    auto store = OpenFile();
    EXPECT_EQ(store->List(), (std::vector<PrefEntry>{{"c", PrefType::Int, 3, 0.0f, ""}}));
}

TEST_F(PreferenceStoreTest, PrefsBatchCommitsExplicitlyOrWhenItEnds) {
    auto store = OpenFile();
    {
        engine::PrefsBatch batch(*store);
        store->SetInt("TotalCoins", 70);
        EXPECT_TRUE(batch.Commit());
        // The batch object is still alive here; an explicit Commit ends the batch without waiting
        // for the scope to end.
        EXPECT_FALSE(store->InBatch());
    }
    {
        // There is no Commit in this block, so leaving the scope has to save the change.
        engine::PrefsBatch batch(*store);
        store->SetInt("Day", 2);
    }
    EXPECT_FALSE(store->InBatch());
    // Read through a second store, so the values must come from the file and not from the memory
    // of the first.
    auto reopened = PreferenceStore::Open(File());
    EXPECT_EQ(reopened->GetInt("TotalCoins"), 70);
    EXPECT_EQ(reopened->GetInt("Day"), 2);
}

TEST_F(PreferenceStoreTest, CommitWithoutBeginIsAWarningNotASuccess) {
    auto store = PreferenceStore::OpenInMemory();
    // With no batch open there is nothing to save, and returning true would hide a missing
    // BeginBatch from the caller.
    EXPECT_FALSE(store->CommitBatch());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Preference batch committed without BeginBatch; nothing to commit"));
}

// ---------------------------------------------------------------------------------------------------
// The running game's store

TEST_F(PreferenceStoreTest, PrefsFollowTheStoreInUseAndFallBackWhenItCloses) {
    // Prefs is shared by the whole process, so the test puts it into a known state first.
    engine::Prefs::Use(nullptr);
    EXPECT_TRUE(engine::Prefs::Current().File().empty());  // in memory until the game picks a file
    // A marker that exists only in the fallback store, used below to tell which store is
    // answering.
    engine::Prefs::SetInt("fallback.only", 1);

    auto store = OpenFile();
    engine::Prefs::Use(store.get());
    EXPECT_EQ(&engine::Prefs::Current(), store.get());
    // Values from the fallback are not carried over into a store that comes into use.
    EXPECT_FALSE(engine::Prefs::HasKey("fallback.only"));
    EXPECT_TRUE(engine::Prefs::SetInt("TotalCoins", 5));
    EXPECT_TRUE(engine::Prefs::SetFloat("vol", 0.5f));
    EXPECT_TRUE(engine::Prefs::SetString("name", "Kim"));
    EXPECT_EQ(store->GetInt("TotalCoins"), 5);
    EXPECT_EQ(engine::Prefs::GetFloat("vol"), 0.5f);
    EXPECT_EQ(engine::Prefs::GetString("name"), "Kim");
    EXPECT_TRUE(engine::Prefs::DeleteKey("name"));
    EXPECT_FALSE(store->HasKey("name"));

    store.reset();  // the game must never keep calling into a closed store
    // The marker is back without another call to Use: closing the store was enough to switch, and
    // the fallback kept its contents meanwhile.
    EXPECT_TRUE(engine::Prefs::HasKey("fallback.only"));
    // Empties the shared fallback, so the marker does not stay behind for later tests in the same
    // process.
    EXPECT_TRUE(engine::Prefs::DeleteAll());
    EXPECT_FALSE(engine::Prefs::HasKey("fallback.only"));
}

// ---------------------------------------------------------------------------------------------------
// Data folder

class EnvVar {
public:
    explicit EnvVar(const char* name) : name_(name) {
        // Copied into a string, because the pointer from getenv may not outlive a later setenv. An
        // unset variable leaves the optional empty.
        if (const char* v = std::getenv(name)) saved_ = v;
    }
    // Unset and empty are different states, so a variable that was unset at the start is removed
    // again rather than set to "".
    ~EnvVar() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // Null removes the variable while "" sets it to empty; the table of cases below needs both.
    void Set(const char* value) {
        if (value)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* name_;
    std::optional<std::string> saved_;
};

TEST_F(PreferenceStoreTest, DefaultDataDirFollowsXdgThenHome) {
    // Both variables are restored when the test ends, also after a failed check, so later tests
    // see the real environment.
    EnvVar xdg("XDG_DATA_HOME");
    EnvVar home("HOME");
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    // Only an absolute XDG_DATA_HOME is used. Unset, empty or relative, it gives way to
    // .local/share under HOME.
    const Case cases[] = {
        {"/data/xdg", "/home/p", "/data/xdg/citydrive"},
        {nullptr, "/home/p", "/home/p/.local/share/citydrive"},
        {"", "/home/p", "/home/p/.local/share/citydrive"},
        {"relative/xdg", "/home/p", "/home/p/.local/share/citydrive"},
    };
    for (const Case& c : cases) {
        xdg.Set(c.xdg);
        home.Set(c.home);
        EXPECT_EQ(engine::DefaultDataDir().string(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
    xdg.Set((dir / "xdg").c_str());
    // Makes sure that the folder found below was created by the next call.
    EXPECT_FALSE(std::filesystem::exists(dir / "xdg" / "citydrive"));
    EXPECT_EQ(engine::DefaultDataDir(true), dir / "xdg" / "citydrive");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "xdg" / "citydrive"));
}

TEST_F(PreferenceStoreTest, OpenCreatesTheMissingDataFolder) {
    // Two levels are missing, so creating just the last folder would not be enough.
    const auto file = dir / "new" / "folder" / engine::kPrefsFileName;
    auto store = PreferenceStore::Open(file);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->File(), file);
    EXPECT_TRUE(store->SetInt("x", 1));
    EXPECT_TRUE(std::filesystem::exists(file));
}

}  // namespace
