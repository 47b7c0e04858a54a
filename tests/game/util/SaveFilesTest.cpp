/*
 * Writes records to a temporary save folder, reads them back and checks the bytes, the returned
 * value and the log. Loading does not report failure through its result: it returns a
 * default-constructed record and logs an error, so the tests look at both. The fixture points the
 * static save folder setting at a fresh directory before each test and resets it afterwards.
 * Damaged input is made by writing raw bytes past the save code, mostly from the output of
 * MakeSaveBytes. The dictionary tests work on JSON text alone and need no folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "game/util/TovrinExtensions.h"

using Tovrin::Extensions::TovrinExtensions;
namespace fs = std::filesystem;

namespace {

// The defaults matter as much as the fields: a refused load has to compare equal to Garage{}, so a
// half-filled record would fail the comparison.
struct Garage {
    // Stored in the file beside the data and compared on loading, which is how a Weather file is
    // told from a Garage file.
    static constexpr const char* SaveTypeName = "Garage";
    std::string owner;
    int coins = 0;
    std::vector<int> vehicles;
    bool operator==(const Garage&) const = default;
    // Generates both JSON conversions from this list. A new member must be added here too, or it
    // is neither saved nor loaded; a listed key that is absent from the JSON makes the conversion
    // throw.
    NLOHMANN_DEFINE_TYPE_INTRUSIVE(Garage, owner, coins, vehicles)
};

struct Weather {
    int preset = 0;
    // Only ever written here (as the wrong type for a garage), so only that direction exists.
    friend void to_json(nlohmann::json& j, const Weather& w) { j = {{"preset", w.preset}}; }
};

// Gives each test its own save folder and log capture, plus raw access to the files.
class SaveFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test processes running side by side out of each
        // other's files. A leftover directory of the same name is removed before use.
        root = fs::temp_directory_path() / ("citydrive-saves-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        // Not created here, so a first save has to make its own folders. Lying two levels below
        // root, it leaves room for files outside the save folder that are still removed with root.
        folder = root / "data" / "saves";
        TovrinExtensions::SetSaveFolder(folder);
    }
    void TearDown() override {
        // The setting is static and outlives the fixture, so it must stop pointing at this
        // directory before the directory is deleted.
        TovrinExtensions::SetSaveFolder({});
        fs::remove_all(root);
    }
    // Returns the whole file unchanged; a file that cannot be opened reads as an empty string.
    std::string ReadRaw(const std::string& name) {
        std::ifstream in(folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Puts arbitrary bytes where the loader will look, replacing any earlier file and making
    // subfolders as needed. The stream is a temporary, so the file is flushed and closed before
    // the function returns.
    void WriteRaw(const std::string& name, const std::string& bytes) {
        fs::create_directories((folder / name).parent_path());
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    fs::path root, folder;
    engine::LogCapture log;
    // Each field differs from its default, so a load that dropped one could not pass for a full
    // round trip.
    const Garage sample{"Ezio", 1500, {0, 3, 7}};
};

TEST_F(SaveFilesTest, RoundTripAndAtomicReplace) {
    ASSERT_TRUE(TovrinExtensions::SaveAsBinary(sample, "garage.sav"));
    EXPECT_EQ(TovrinExtensions::LoadFromBinary<Garage>("garage.sav"), sample);
    // Shorter than the first record and without vehicles, so remains of the old file or a merge of
    // both would show.
    Garage second{"Noah", 20, {}};
    ASSERT_TRUE(TovrinExtensions::SaveAsBinary(second, "garage.sav"));
    EXPECT_EQ(TovrinExtensions::LoadFromBinary<Garage>("garage.sav"), second);
    // Subfolders are fine; nothing but the saves is left in the folder.
    ASSERT_TRUE(TovrinExtensions::SaveAsBinary(sample, "slots/1/garage.sav"));
    EXPECT_EQ(TovrinExtensions::LoadFromBinary<Garage>("slots/1/garage.sav"), sample);
    std::vector<std::string> files;
    // Collects regular files from all levels as relative paths. They are sorted below because
    // directory iteration has no fixed order. A temporary file left by a save would appear in this
    // list.
    for (auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), folder).string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"garage.sav", "slots/1/garage.sav"}));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SaveFilesTest, FileIsTaggedAndVersioned) {
    ASSERT_TRUE(TovrinExtensions::SaveAsBinary(sample, "garage.sav"));
    const std::string raw = ReadRaw("garage.sav");
    // Guards the fixed positions read next: four tag bytes, then one version byte at index 4, then
    // the payload.
    ASSERT_GT(raw.size(), 5u);
    EXPECT_EQ(raw.substr(0, 4), "CDSV");
    EXPECT_EQ(static_cast<int>(raw[4]), 1);
    // Ties MakeSaveBytes to what a real save writes; the tests that build damaged files from it
    // rely on this.
    EXPECT_EQ(raw, TovrinExtensions::MakeSaveBytes("Garage", nlohmann::json(sample)));
}

// Saving and loading must refuse the same paths with the same reason, differing in the message
// prefix alone.
TEST_F(SaveFilesTest, PathsMustStayInsideTheSaveFolder) {
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {"", "no file name given"},
        {"/etc/passwd", "absolute paths are not allowed, give a path inside the save folder"},
        {"../prefs.sqlite", "\"..\" is not allowed in a save path"},
        {"slots/../../x.sav", "\"..\" is not allowed in a save path"},
        {"slots/", "the path names a folder, not a file"},
        {".", "the path names a folder, not a file"},
    };
    for (const auto& c : cases) {
        // Contains searches all captured entries, so an earlier message has to go or it could
        // satisfy this case.
        log.Clear();
        EXPECT_FALSE(TovrinExtensions::SaveAsBinary(sample, c.path)) << c.path;
        EXPECT_TRUE(
            log.Contains(engine::LogLevel::Error, std::string("Error saving data to ") + c.path + ": " + c.reason))
            << c.path;
        log.Clear();
        EXPECT_EQ(TovrinExtensions::LoadFromBinary<Garage>(c.path), Garage{}) << c.path;
        EXPECT_TRUE(
            log.Contains(engine::LogLevel::Error, std::string("Error loading data from ") + c.path + ": " + c.reason))
            << c.path;
    }
    // From root/data/saves, "../prefs.sqlite" would land exactly here.
    EXPECT_FALSE(fs::exists(root / "data" / "prefs.sqlite"));
}

TEST_F(SaveFilesTest, LinksOutOfTheFolderAreRefused) {
    fs::create_directories(folder);
    fs::create_directories(root / "outside");
    // The path "escape/garage.sav" has no ".." and is relative, so its text alone looks
    // acceptable. It takes resolving the link to see that it ends in root/outside.
    fs::create_directory_symlink(root / "outside", folder / "escape");
    EXPECT_FALSE(TovrinExtensions::SaveAsBinary(sample, "escape/garage.sav"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "Error saving data to escape/garage.sav: the path leads outside the save folder"));
    EXPECT_FALSE(fs::exists(root / "outside" / "garage.sav"));
}

TEST_F(SaveFilesTest, DamagedFilesGiveTheDefaultAndALogLine) {
    ASSERT_TRUE(TovrinExtensions::SaveAsBinary(sample, "good.sav"));
    const std::string good = ReadRaw("good.sav");
    std::string badVersion = good;
    // Index 4 is the version byte; everything else stays valid, so the refusal can come from the
    // version alone.
    badVersion[4] = 2;
    // A null reason means that just the common prefix of the message is checked, not the detail
    // after it.
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;  // the text after "Error loading data from <file>: "
    } cases[] = {
        {"empty", "", "not a save file"},
        {"other file", "PK\x03\x04 zip archive", "not a save file"},
        {"newer version", badVersion, "save file version 2 is not supported"},
        {"header only", good.substr(0, 5), nullptr},
        {"truncated", good.substr(0, good.size() - 3), nullptr},
        {"trailing junk", good + "xyz", nullptr},
        {"not a record",
         TovrinExtensions::MakeSaveBytes("Garage", nlohmann::json::array()).substr(0, 5) +
             std::string("\x83\x01\x02\x03", 4),
         "the file is damaged (no typed record in it)"},
        {"other type", TovrinExtensions::MakeSaveBytes("Weather", nlohmann::json(Weather{3})),
         "the file holds a Weather, not a Garage"},
    };
    for (const auto& c : cases) {
        WriteRaw("bad.sav", c.bytes);
        log.Clear();
        EXPECT_EQ(TovrinExtensions::LoadFromBinary<Garage>("bad.sav"), Garage{}) << c.what;
        // One failure gives one line, not a chain of them. The ASSERT also protects the access to
        // entry 0 below.
        ASSERT_EQ(log.Entries().size(), 1u) << c.what;
        const std::string& line = log.Entries()[0].text;
        EXPECT_EQ(log.Entries()[0].level, engine::LogLevel::Error);
        EXPECT_EQ(line.rfind("Error loading data from bad.sav: ", 0), 0u) << line;
        if (c.reason) {
            EXPECT_EQ(line, std::string("Error loading data from bad.sav: ") + c.reason) << c.what;
        }
    }
    // Every truncation of a good file is refused, never half read.
    for (size_t n = 0; n < good.size(); ++n) {
        // Covers cuts inside the tag, right after the version byte (n = 5) and at each later
        // payload byte, up to one byte short of the full file.
        WriteRaw("cut.sav", good.substr(0, n));
        EXPECT_EQ(TovrinExtensions::LoadFromBinary<Garage>("cut.sav"), Garage{}) << n;
    }
}

TEST_F(SaveFilesTest, RightEnvelopeWrongFieldsIsRefused) {
    // The owner is a number and coins is text, while vehicles would convert. The valid list must
    // not reach the result either: it is the whole record or the default.
    nlohmann::json wrong = {{"owner", 12}, {"coins", "many"}, {"vehicles", {1}}};
    WriteRaw("wrong.sav", TovrinExtensions::MakeSaveBytes("Garage", wrong));
    EXPECT_EQ(TovrinExtensions::LoadFromBinary<Garage>("wrong.sav"), Garage{});
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].text.rfind("Error loading data from wrong.sav: ", 0), 0u);
}

TEST_F(SaveFilesTest, DeepNestingIsRefusedWithoutRecursingIntoIt) {
    // Keeps the five header bytes of a genuine save, so the loader gets past the tag and version
    // to the handwritten payload.
    std::string bytes = TovrinExtensions::MakeSaveBytes("Garage", nlohmann::json::object()).substr(0, 5);
    bytes +=
        "\xa2\x64type\x66Garage\x64"
        "data";
    bytes += std::string(200000, '\x81');  // arrays of one element, nested 200000 deep
    bytes += '\x00';
    WriteRaw("deep.sav", bytes);
    EXPECT_EQ(TovrinExtensions::LoadFromBinary<Garage>("deep.sav"), Garage{});
    // The exact reason matters. It shows that the depth limit stopped the reading, whereas a
    // parser that calls itself for each level could exhaust the stack on 200000 of them.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "Error loading data from deep.sav: the file is damaged (nested too deeply)"));
}

TEST_F(SaveFilesTest, MissingFileAndUnwritableFolder) {
    EXPECT_EQ(TovrinExtensions::LoadFromBinary<Garage>("never.sav"), Garage{});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Error loading data from never.sav: no such save file"));
    // A file where the folder should be.
    fs::create_directories(folder);
    // A regular file now occupies the name "slots", so the folder for slots/garage.sav cannot be
    // made. The save must return false and log once.
    std::ofstream(folder / "slots") << "not a folder";
    log.Clear();
    EXPECT_FALSE(TovrinExtensions::SaveAsBinary(sample, "slots/garage.sav"));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].text.rfind("Error saving data to slots/garage.sav: ", 0), 0u);
}

// ---------------------------------------------------------------- JSON dictionaries
TEST(JsonDictionaryTest, RoundTripsInEnumerationOrder) {
    // Given as Ezio, Adam, but std::map enumerates by key, so Adam comes first in the expected
    // text.
    const std::map<std::string, int> coins = {{"Ezio", 10}, {"Adam", 5}};
    const std::string text = TovrinExtensions::SaveDictionaryJson(coins);
    // Keys and values are JSON texts inside JSON strings: the key Adam carries its own escaped
    // quotes and the number 5 becomes "5". The two lists belong together by index.
    EXPECT_EQ(text, R"({"keyList":["\"Adam\"","\"Ezio\""],"valueList":["5","10"]})");
    EXPECT_EQ((TovrinExtensions::LoadDictionaryJson<std::string, int>(text)), coins);

    const std::map<int, std::vector<float>> curves = {{1, {0.5f, 1}}, {-3, {}}};
    EXPECT_EQ(
        (TovrinExtensions::LoadDictionaryJson<int, std::vector<float>>(TovrinExtensions::SaveDictionaryJson(curves))),
        curves);
    // A single entry, because an unordered map promises no order. The third template argument
    // below chooses the container to load into.
    const std::unordered_map<std::string, bool> flags = {{"tip", true}};
    auto back = TovrinExtensions::LoadDictionaryJson<std::string, bool, std::unordered_map<std::string, bool>>(
        TovrinExtensions::SaveDictionaryJson(flags));
    EXPECT_EQ(back, flags);
}

TEST(JsonDictionaryTest, EmptyDictionaryIsTwoEmptyLists) {
    const std::string text = TovrinExtensions::SaveDictionaryJson(std::map<std::string, int>{});
    EXPECT_EQ(text, R"({"keyList":[],"valueList":[]})");
    auto jd = nlohmann::json::parse(text).get<TovrinExtensions::JsonDictionary>();
    EXPECT_TRUE(jd.keyList.empty());
    EXPECT_TRUE(jd.valueList.empty());
    EXPECT_TRUE((TovrinExtensions::LoadDictionaryJson<std::string, int>(text)).empty());
}

TEST(JsonDictionaryTest, LaterDuplicateWinsAndBadTextGivesEmpty) {
    // The pairs are read in order as a=1, b=2, a=3, so the last one replaces the first.
    auto d = TovrinExtensions::LoadDictionaryJson<std::string, int>(
        R"({"keyList":["\"a\"","\"b\"","\"a\""],"valueList":["1","2","3"]})");
    EXPECT_EQ(d, (std::map<std::string, int>{{"a", 3}, {"b", 2}}));
    engine::LogCapture log;
    // Besides text that does not parse, this covers lists of unequal length, a value of the wrong
    // type, a key that is not JSON in itself, and an array in place of the object.
    const char* bad[] = {
        "",
        "{",
        R"({"keyList":["\"a\""],"valueList":[]})",
        R"({"keyList":["\"a\""],"valueList":["\"not an int\""]})",
        R"({"keyList":["a"],"valueList":["1"]})",
        R"([1, 2])",
    };
    for (const char* text : bad) {
        log.Clear();
        EXPECT_TRUE((TovrinExtensions::LoadDictionaryJson<std::string, int>(text)).empty()) << text;
        EXPECT_EQ(log.Entries().size(), 1u) << text;
    }
}

}  // namespace

namespace {
// Has one field for each kind of number whose range the loader must respect: float, double,
// unsigned and 64-bit integer.
struct Tuning {
    static constexpr const char* SaveTypeName = "Tuning";
    float gloss = 0;
    double weight = 0;
    unsigned laps = 0;
    int64_t distance = 0;
    bool operator==(const Tuning&) const = default;
    NLOHMANN_DEFINE_TYPE_INTRUSIVE(Tuning, gloss, weight, laps, distance)
};
}  // namespace

// A stored number that does not fit the field it is read into is damage, not a value: converting
// it would wrap, truncate or (for floats into ints) be undefined.
TEST_F(SaveFilesTest, NumbersThatDoNotFitTheirFieldAreRefusedNamingTheField) {
    using nlohmann::json;
    // Each payload has one misfit among valid fields. For instance 2^40 = 1099511627776 is far
    // above the int limit of 2147483647, and -2^33 lies below the lower one. In the array case the
    // field name includes the index, counted from 0.
    const struct {
        const char* what;
        json payload;
        const char* field;
    } garages[] = {
        {"huge float into an int", {{"owner", "a"}, {"coins", 1e300}, {"vehicles", json::array()}}, "coins"},
        {"float with a fraction into an int", {{"owner", "a"}, {"coins", 2.5}, {"vehicles", json::array()}}, "coins"},
        {"integer beyond int", {{"owner", "a"}, {"coins", int64_t{1} << 40}, {"vehicles", json::array()}}, "coins"},
        {"integer below int", {{"owner", "a"}, {"coins", -(int64_t{1} << 33)}, {"vehicles", json::array()}}, "coins"},
        {"huge float in an int array", {{"owner", "a"}, {"coins", 1}, {"vehicles", {1, -1e20}}}, "vehicles[1]"},
    };
    for (const auto& c : garages) {
        SCOPED_TRACE(c.what);
        WriteRaw("misfit.sav", TovrinExtensions::MakeSaveBytes("Garage", c.payload));
        log.Clear();
        EXPECT_EQ(TovrinExtensions::LoadFromBinary<Garage>("misfit.sav"), Garage{});
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].text.rfind("Error loading data from misfit.sav: ", 0), 0u) << log.Entries()[0].text;
        // The space after the name closes the match, so a longer name that merely starts with it
        // does not count.
        EXPECT_NE(log.Entries()[0].text.find(std::string("field ") + c.field + " "), std::string::npos)
            << log.Entries()[0].text;
    }
    // Without the check, -1 would wrap to 4294967295 in laps. 1e300 is beyond float (about
    // 3.4e38), and 1e30 is beyond int64 (about 9.2e18).
    const struct {
        const char* what;
        json payload;
        const char* field;
    } tunings[] = {
        {"double beyond float", {{"gloss", 1e300}, {"weight", 1}, {"laps", 1}, {"distance", 1}}, "gloss"},
        {"negative into unsigned", {{"gloss", 1}, {"weight", 1}, {"laps", -1}, {"distance", 1}}, "laps"},
        {"float into int64", {{"gloss", 1}, {"weight", 1}, {"laps", 1}, {"distance", 1e30}}, "distance"},
    };
    for (const auto& c : tunings) {
        SCOPED_TRACE(c.what);
        WriteRaw("misfit.sav", TovrinExtensions::MakeSaveBytes("Tuning", c.payload));
        log.Clear();
        EXPECT_EQ(TovrinExtensions::LoadFromBinary<Tuning>("misfit.sav"), Tuning{});
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].text.find(std::string("field ") + c.field + " "), std::string::npos)
            << log.Entries()[0].text;
    }
    // What fits is read as it was written: a double keeps its range, whole numbers their width.
    const Tuning wide{0.5f, 1e300, 4000000000u, int64_t{1} << 50};
    // Each of the last three values needs its field's full width: 1e300 is too large for a float,
    // 4000000000 for an int, and 2^50 for 32 bits.
    ASSERT_TRUE(TovrinExtensions::SaveAsBinary(wide, "wide.sav"));
    EXPECT_EQ(TovrinExtensions::LoadFromBinary<Tuning>("wide.sav"), wide);
    WriteRaw("ints.sav",
             TovrinExtensions::MakeSaveBytes("Tuning", {{"gloss", 2}, {"weight", 3}, {"laps", 4}, {"distance", -5}}));
    // Whole numbers are accepted for float and double fields: what counts is whether the value
    // fits, not the type it was stored with.
    EXPECT_EQ(TovrinExtensions::LoadFromBinary<Tuning>("ints.sav"), (Tuning{2, 3, 4, -5}));
}

TEST_F(SaveFilesTest, TheTemporaryFileIsNewAndOurOwnNeverALinkAndTheFilesArePrivate) {
    // Lies outside the save folder. If a save opened the planted link and wrote through it, this
    // text would be overwritten.
    const fs::path victim = root / "victim.txt";
    fs::create_directories(folder);
    { std::ofstream(victim) << "keep\n"; }
    // Planted where the next save's temporary file goes.
    fs::create_symlink(victim, folder / ("garage.sav.tmp-" + std::to_string(::getpid())));
    ASSERT_TRUE(TovrinExtensions::SaveAsBinary(sample, "garage.sav"));
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep\n");
    EXPECT_EQ(TovrinExtensions::LoadFromBinary<Garage>("garage.sav"), sample);
    // symlink_status looks at the link itself. A plain exists(path) would follow it to the victim
    // and could not tell whether the link is still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / ("garage.sav.tmp-" + std::to_string(::getpid())))));

    // With a mask of 0 the modes found below are those the save code asked for; a usual mask of
    // 022 could hide overly wide ones. The result goes into a variable so that the mask is
    // restored before the ASSERT, which leaves the function when it fails.
    const mode_t saved = ::umask(0);
    const bool ok = TovrinExtensions::SaveAsBinary(sample, "slot/deeper/garage.sav");
    ::umask(saved);
    ASSERT_TRUE(ok);
    struct stat st {};
    ASSERT_EQ(::stat((folder / "slot/deeper/garage.sav").c_str(), &st), 0);
    // 07777 strips the file type bits from st_mode. Files are readable and writable by the owner
    // alone; folders also need the execute bit to be entered, hence 0700.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat((folder / "slot").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}
