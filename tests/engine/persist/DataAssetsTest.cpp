/*
 * These tests write small JSON files into a temporary content folder and load them by path as
 * typed records, checking both the record returned and the exact warnings logged. The fixture
 * registers readers that turn the "fields" object into a record, points the loader at the
 * temporary folder and clears the asset cache around each test. That cache and the content folder
 * setting are shared by the whole process, so a case that rewrites a file must clear the cache
 * before loading it again. A log capture living as long as the fixture shows how often a failure
 * is reported, not just that it happened.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/persist/DataAssets.h"
#include "tests/engine/persist/TempDir.h"

namespace {

using engine::LoadAllDataAssets;
using engine::LoadDataAsset;
using engine::LogCapture;
using engine::LogLevel;
using engine::ReadField;
using persist_test::TempDir;
using persist_test::WriteFile;

// A record with one field of every kind the helpers read.
struct TuningSO : engine::DataAsset {
    // These defaults differ from the values in the loading test's JSON, so a field the reader
    // skipped shows up as a mismatch there. They are also what a record keeps when its file omits
    // the field.
    int totalLevels = 1;
    float scrollSoundDelay = 0.25f;
    bool hasLevelLock = false;
    std::string prefName = "default";
    std::vector<int> order;
    std::vector<float> specs;
    std::vector<std::string> lines;
};

struct ClipSO : engine::DataAsset {
    float duration = 0;
};

// Carries no data; it gives SetUp a separate type whose registered reader returns false whatever
// the file holds.
struct RefusingSO : engine::DataAsset {};
struct ThrowingSO : engine::DataAsset {};

// GoogleTest builds a new fixture object for each test, so the folder and the log capture start
// fresh, while registrations, the cache and the content folder setting outlive it and need SetUp
// and TearDown.
class DataAssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RegisterDataAssetType<TuningSO>("TuningSO", [](const nlohmann::json& f, TuningSO& out) {
            // The && chain stops at the first field that fails, so a file with several bad fields
            // yields one warning, for the first in this order. An absent key has to count as
            // success, or a file listing only some fields could not load.
            return ReadField(f, "totalLevels", out.totalLevels) &&
                   ReadField(f, "scrollSoundDelay", out.scrollSoundDelay) &&
                   ReadField(f, "hasLevelLock", out.hasLevelLock) && ReadField(f, "prefName", out.prefName) &&
                   ReadField(f, "order", out.order) && ReadField(f, "specs", out.specs) &&
                   ReadField(f, "lines", out.lines);
        });
        engine::RegisterDataAssetType<ClipSO>(
            "ClipSO", [](const nlohmann::json& f, ClipSO& out) { return ReadField(f, "duration", out.duration); });
        engine::RegisterDataAssetType<RefusingSO>("RefusingSO",
                                                  [](const nlohmann::json&, RefusingSO&) { return false; });
        // With an empty "fields" object, at("missing") throws the JSON library's out_of_range, so
        // the comparison is never reached.
        engine::RegisterDataAssetType<ThrowingSO>(
            "ThrowingSO", [](const nlohmann::json& f, ThrowingSO&) { return f.at("missing").get<int>() > 0; });
        // The old folder must be read before SetContentDir replaces it, because TearDown puts this
        // value back.
        savedContentDir = engine::ContentDir();
        engine::SetContentDir(dir / "content");
        // Paths such as "HE/..." recur across tests. Without this, a record or a remembered
        // failure from an earlier test in the same process could answer instead of the new file.
        engine::ClearDataAssetCacheForTests();
    }
    void TearDown() override {
        engine::ClearDataAssetCacheForTests();
        engine::SetContentDir(savedContentDir);
    }
    // The path is given as the loader takes it, relative to the content folder and without
    // ".json". Writing the same path again replaces the file but leaves the cache alone.
    void Asset(const std::string& path, const std::string& json) {
        WriteFile(dir / "content" / (path + ".json"), json);
    }

    TempDir dir;
    // Capturing begins before SetUp runs, so a test that expects an empty log also covers the
    // registrations.
    LogCapture log;
    std::filesystem::path savedContentDir;
};

// The file holds a // comment and a field the reader never asks for; the empty log at the end
// shows that neither causes a warning. The fractions used, 0.5 and 62.5, are exact in binary, so
// comparing with == is sound, and the whole numbers 75 and 0 must be accepted as floats.
TEST_F(DataAssetsTest, LoadsFieldsByPathAndNamesTheRecordAfterItsFile) {
    Asset("ScriptableObjects/LevelSelect/LevelSelect_0", R"({
        // designers annotate their numbers
        "type": "TuningSO",
        "fields": {"totalLevels": 12, "scrollSoundDelay": 0.5, "hasLevelLock": true, "prefName": "Mode0Unlocked",
                   "order": [2, 0, 1], "specs": [75, 62.5, 0], "lines": ["Drive", "Park"], "unknownField": 3}})");
    TuningSO* a = LoadDataAsset<TuningSO>("ScriptableObjects/LevelSelect/LevelSelect_0");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "LevelSelect_0");
    EXPECT_EQ(a->totalLevels, 12);
    EXPECT_EQ(a->scrollSoundDelay, 0.5f);
    EXPECT_TRUE(a->hasLevelLock);
    EXPECT_EQ(a->prefName, "Mode0Unlocked");
    EXPECT_EQ(a->order, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(a->specs, (std::vector<float>{75.0f, 62.5f, 0.0f}));
    EXPECT_EQ(a->lines, (std::vector<std::string>{"Drive", "Park"}));
    EXPECT_TRUE(log.Entries().empty());
}

// An explicit "name" wins over the file name. The second file has no "fields" at all, which is
// valid and leaves the defaults in place.
TEST_F(DataAssetsTest, MissingFieldsKeepTheirDefaultsAndNameCanBeGiven) {
    Asset("Setup/Setup", R"({"type": "TuningSO", "name": "Main setup", "fields": {"totalLevels": 3}})");
    Asset("Setup/Bare", R"({"type": "TuningSO"})");
    TuningSO* a = LoadDataAsset<TuningSO>("Setup/Setup");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "Main setup");
    EXPECT_EQ(a->totalLevels, 3);
    EXPECT_EQ(a->scrollSoundDelay, 0.25f);
    EXPECT_EQ(a->prefName, "default");
    TuningSO* bare = LoadDataAsset<TuningSO>("Setup/Bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->totalLevels, 1);
}

TEST_F(DataAssetsTest, EveryLoadOfAPathIsTheSameInstanceWithItsChanges) {
    Asset("ScriptableObjects/Setup/Setup", R"({"type": "TuningSO", "fields": {"totalLevels": 3}})");
    TuningSO* first = LoadDataAsset<TuningSO>("ScriptableObjects/Setup/Setup");
    ASSERT_NE(first, nullptr);
    first->totalLevels = 9;  // the menu writes its selection into the instance
    // The file now says 5 while the instance says 9. Getting 9 back rules out both a fresh read
    // (5) and a reset to the value first loaded (3).
    Asset("ScriptableObjects/Setup/Setup", R"({"type": "TuningSO", "fields": {"totalLevels": 5}})");
    TuningSO* second = LoadDataAsset<TuningSO>("ScriptableObjects/Setup/Setup");
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->totalLevels, 9);
}

struct FailingLoad {
    const char* what;
    const char* json;  // nullptr: no file at all
    // The whole message, compared for equality, so any change to the loader's wording must be made
    // here too.
    std::string warning;
};

TEST_F(DataAssetsTest, FailedLoadsGiveNullAndWarnOnceNamingThePath) {
    // Byte positions count from 1: the truncated text is 32 bytes long, so its error is reported
    // at 33, just past the end. The numeric cases sit beyond the type's limits: 3000000000 is
    // above the int maximum of 2147483647, and 1e300 fits a double but not a float.
    const FailingLoad cases[] = {
        {"missing", nullptr, "Data asset \"Bad/Case\" not found"},
        {"bad json", R"({"type": "TuningSO", "fields": {)",
         "Data asset \"Bad/Case\" is not valid JSON (error at byte 33)"},
        {"not an object", R"([1, 2])", "Data asset \"Bad/Case\" not loaded: the file should hold a JSON object"},
        {"no type", R"({"fields": {}})", "Data asset \"Bad/Case\" not loaded: \"type\" should be a string"},
        {"unknown type", R"({"type": "NopeSO"})", "Data asset \"Bad/Case\" not loaded: unknown type \"NopeSO\""},
        {"name not a string", R"({"type": "TuningSO", "name": 4})",
         "Data asset \"Bad/Case\" not loaded: \"name\" should be a string"},
        {"fields not an object", R"({"type": "TuningSO", "fields": [1]})",
         "Data asset \"Bad/Case\" not loaded: \"fields\" should be an object"},
        {"int as text", R"({"type": "TuningSO", "fields": {"totalLevels": "12"}})",
         "Data asset \"Bad/Case\" not loaded: field \"totalLevels\" should be a whole number in int range"},
        {"int with a fraction", R"({"type": "TuningSO", "fields": {"totalLevels": 2.5}})",
         "Data asset \"Bad/Case\" not loaded: field \"totalLevels\" should be a whole number in int range"},
        {"int out of range", R"({"type": "TuningSO", "fields": {"totalLevels": 3000000000}})",
         "Data asset \"Bad/Case\" not loaded: field \"totalLevels\" should be a whole number in int range"},
        {"float as text", R"({"type": "TuningSO", "fields": {"scrollSoundDelay": "0.5"}})",
         "Data asset \"Bad/Case\" not loaded: field \"scrollSoundDelay\" should be a number"},
        {"float beyond float range", R"({"type": "TuningSO", "fields": {"scrollSoundDelay": 1e300}})",
         "Data asset \"Bad/Case\" not loaded: field \"scrollSoundDelay\" should be a number"},
        {"bool as number", R"({"type": "TuningSO", "fields": {"hasLevelLock": 1}})",
         "Data asset \"Bad/Case\" not loaded: field \"hasLevelLock\" should be true or false"},
        {"string as number", R"({"type": "TuningSO", "fields": {"prefName": 7}})",
         "Data asset \"Bad/Case\" not loaded: field \"prefName\" should be a string"},
        {"int array with text", R"({"type": "TuningSO", "fields": {"order": [1, "2"]}})",
         "Data asset \"Bad/Case\" not loaded: field \"order\" should be an array of whole numbers"},
        {"float array with text", R"({"type": "TuningSO", "fields": {"specs": [75, "x"]}})",
         "Data asset \"Bad/Case\" not loaded: field \"specs\" should be an array of numbers"},
        {"float array not an array", R"({"type": "TuningSO", "fields": {"specs": 75}})",
         "Data asset \"Bad/Case\" not loaded: field \"specs\" should be an array of numbers"},
        {"string array with number", R"({"type": "TuningSO", "fields": {"lines": ["a", 2]}})",
         "Data asset \"Bad/Case\" not loaded: field \"lines\" should be an array of strings"},
        {"reader refuses", R"({"type": "RefusingSO"})", "Data asset \"Bad/Case\" not loaded: its fields were rejected"},
    };
    for (const FailingLoad& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one path and failures are remembered, so without clearing, the second
        // case would get the first one's silent null. The file is removed as well, so that a case
        // with no JSON finds nothing; removing an absent file is not an error.
        engine::ClearDataAssetCacheForTests();
        std::filesystem::remove(dir / "content" / "Bad" / "Case.json");
        if (c.json) Asset("Bad/Case", c.json);
        log.Clear();
        EXPECT_EQ(LoadDataAsset<TuningSO>("Bad/Case"), nullptr);
        // The second load must fail again without logging, which the count of one entry below
        // confirms.
        EXPECT_EQ(LoadDataAsset<TuningSO>("Bad/Case"), nullptr);
        // ASSERT rather than EXPECT, because the next line indexes the first entry.
        ASSERT_EQ(log.Entries().size(), 1u) << ::testing::PrintToString(log.Lines());
        EXPECT_EQ(log.Entries()[0], (engine::LogEntry{LogLevel::Warning, c.warning}));
    }
}

TEST_F(DataAssetsTest, AReaderThatThrowsCountsAsRefusing) {
    Asset("Odd", R"({"type": "ThrowingSO", "fields": {}})");
    EXPECT_EQ(LoadDataAsset<ThrowingSO>("Odd"), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    // rfind with position 0 can match only at the start, making this a prefix test. The text after
    // the bracket comes from the exception and is left open.
    EXPECT_EQ(log.Entries()[0].text.rfind("Data asset \"Odd\" not loaded: its fields were rejected (", 0), 0u);
}

TEST_F(DataAssetsTest, AnotherTypeGivesNullWhileTheRightTypeStillLoads) {
    Asset("HE/Crash", R"({"type": "ClipSO", "fields": {"duration": 0.3}})");
    // Asking for the wrong type gives null and warns once over two calls, but must not mark the
    // path as failed: the ClipSO load below still succeeds.
    EXPECT_EQ(LoadDataAsset<TuningSO>("HE/Crash"), nullptr);
    EXPECT_EQ(LoadDataAsset<TuningSO>("HE/Crash"), nullptr);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"[warning] Data asset \"HE/Crash\" is a ClipSO, not a TuningSO"}));
    ClipSO* clip = LoadDataAsset<ClipSO>("HE/Crash");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->duration, 0.3f);
    // Pointer equality shows that the base type request returns the cached ClipSO, not a second
    // record.
    EXPECT_EQ(LoadDataAsset<engine::DataAsset>("HE/Crash"), clip);  // the base type takes any record
}

TEST_F(DataAssetsTest, PathsThatCouldLeaveTheContentFolderAreRejected) {
    // A valid asset just outside the content folder: none of these may reach it.
    WriteFile(dir / "secret.json", R"({"type": "TuningSO"})");
    Asset("inside/x", R"({"type": "TuningSO"})");
    const std::string outside = (dir / "secret").string();
    // Several entries, such as "inside//x" and "./inside/x", would lead a file system to the valid
    // asset above, yet they are refused for their spelling. In the last entry the hex escape ends
    // at the second x, since x is not a hex digit; following it with a letter from a to f would
    // change the character.
    const std::string paths[] = {
        "../secret", "inside/../../secret", outside,       "/etc/passwd",   "inside//x", "./inside/x",  "inside/./x",
        "inside/x/", "inside\\x",           "inside/x;rm", "%2e%2e/secret", "",          "inside/\x01x"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        log.Clear();
        EXPECT_FALSE(engine::IsContentPath(path));
        EXPECT_EQ(LoadDataAsset<TuningSO>(path), nullptr);
        // Exactly one line is expected although IsContentPath ran first, so that check must not
        // log anything itself.
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{"[warning] Data asset path \"" + path +
                                                         "\" rejected: not a content path"}));
    }
    // Underscores, spaces, hyphens and a dot within a name are accepted; the refused dots above
    // stand alone as "." or ".." segments or belong to another fault in the path.
    EXPECT_TRUE(engine::IsContentPath("ScriptableObjects/Vehicle_Specs/VehicleSpecs_3"));
    EXPECT_TRUE(engine::IsContentPath("My Folder/file-name.v2"));
    // Loading the plain spelling proves the asset is valid, so the refusals above were about the
    // path and not the file.
    EXPECT_NE(LoadDataAsset<TuningSO>("inside/x"), nullptr);
}

TEST_F(DataAssetsTest, LoadAllGivesTheFolderAssetsOfThatTypeByFileName) {
    // b is written before a, so the expected order comes from sorting by name and not from
    // creation. The TuningSO, the asset in the subfolder and the text file are left out without a
    // warning.
    Asset("HE/b_Skid", R"({"type": "ClipSO", "fields": {"duration": 2}})");
    Asset("HE/a_Crash", R"({"type": "ClipSO", "fields": {"duration": 1}})");
    Asset("HE/c_Tuning", R"({"type": "TuningSO"})");
    Asset("HE/sub/d_Deeper", R"({"type": "ClipSO"})");
    WriteFile(dir / "content" / "HE" / "readme.txt", "not an asset");
    std::vector<ClipSO*> clips = LoadAllDataAssets<ClipSO>("HE");
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0]->name, "a_Crash");
    EXPECT_EQ(clips[1]->name, "b_Skid");
    EXPECT_EQ(clips[0], LoadDataAsset<ClipSO>("HE/a_Crash"));
    // Comparing the vectors compares pointers: a repeated call returns the same instances, just as
    // a single load does.
    EXPECT_EQ(LoadAllDataAssets<ClipSO>("HE"), clips);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(DataAssetsTest, LoadAllOfAMissingOrUnsafeFolderIsEmpty) {
    EXPECT_TRUE(LoadAllDataAssets<ClipSO>("HE").empty());
    EXPECT_TRUE(LoadAllDataAssets<ClipSO>("HE").empty());
    // This path resolves to the content folder itself and is still refused, because the ".." is
    // rejected whatever it leads to. The missing folder, asked for twice, is reported once.
    EXPECT_TRUE(LoadAllDataAssets<ClipSO>("../content").empty());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "[warning] Data asset folder \"HE\" not found",
                               "[warning] Data asset folder \"../content\" rejected: not a content path",
                           }));
}

TEST_F(DataAssetsTest, ReadFieldOutsideALoadWarnsByItself) {
    // The JSON library reads a list of pairs that start with a string as an object, so this is
    // {"age": "twelve"}.
    nlohmann::json fields = {{"age", "twelve"}};
    int age = 5;
    EXPECT_FALSE(ReadField(fields, "age", age));
    // A failed read leaves the output untouched. The warning says "JSON field" because no asset
    // path is known outside a load.
    EXPECT_EQ(age, 5);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "JSON field \"age\" should be a whole number in int range"));
}

}  // namespace

// A number the JSON library refuses to hold (1e999 anywhere in the file) or a reader that fails
// with any library error is a refused asset with a warning, never the end of the process.
TEST_F(DataAssetsTest, LibraryErrorsAnywhereInTheFileRefuseTheAssetWithAWarning) {
    struct Case {
        const char* what;
        const char* type;
        const char* json;
        // Only the start of the expected message, since the reader case ends with text taken from
        // the exception.
        const char* warning;
    };
    // A second type name may be bound to the same C++ type with a different reader; this one fails
    // with an error the JSON library does not own.
    engine::RegisterDataAssetType<RefusingSO>("VectorAtSO", [](const nlohmann::json&, RefusingSO&) {
        return std::vector<int>{}.at(3) > 0;  // std::out_of_range, not a JSON error
    });
    // The reported byte is the last one of the number: in the first case 47 bytes precede 1e999,
    // which fills bytes 48 to 52. In the third case the array holds an object with key "x" that
    // has already closed, so the key named must be "specs" again.
    const Case cases[] = {
        {"huge number in a field", "TuningSO", R"({"type": "TuningSO", "fields": {"totalLevels": 1e999}})",
         "Data asset \"Bad/Huge\" is not valid JSON (a number out of range in \"totalLevels\", ending at byte 52)"},
        {"huge negative float", "TuningSO", R"({"type": "TuningSO", "fields": {"specs": [1, -1e400]}})",
         "Data asset \"Bad/Huge\" is not valid JSON (a number out of range in \"specs\", ending at byte 51)"},
        {"huge number in an array after an object", "TuningSO",
         R"({"type": "TuningSO", "fields": {"specs": [{"x": 1}, 1e999]}})",
         "Data asset \"Bad/Huge\" is not valid JSON (a number out of range in \"specs\", ending at byte 57)"},
        {"huge number outside the fields", "TuningSO", R"({"type": "TuningSO", "extra": 1E+999})",
         "Data asset \"Bad/Huge\" is not valid JSON (a number out of range in \"extra\", ending at byte 36)"},
        {"reader with a non-JSON error", "VectorAtSO", R"({"type": "VectorAtSO"})",
         "Data asset \"Bad/Huge\" not loaded: its fields were rejected ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is rewritten at the same path for each case, so the remembered failure has to
        // go first.
        engine::ClearDataAssetCacheForTests();
        Asset("Bad/Huge", c.json);
        log.Clear();
        // The untyped load is used because the cases name different record types, and no type
        // check can then add a warning of its own.
        EXPECT_EQ(engine::detail::LoadUntypedDataAsset("Bad/Huge"), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u) << ::testing::PrintToString(log.Lines());
        EXPECT_EQ(log.Entries()[0].level, LogLevel::Warning);
        EXPECT_EQ(log.Entries()[0].text.rfind(c.warning, 0), 0u) << log.Entries()[0].text;
    }
}
