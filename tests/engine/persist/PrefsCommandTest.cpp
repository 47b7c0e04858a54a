// `citydrive prefs`: compiled in here from app/ until the app layer has its own suite.
#include <gtest/gtest.h>

#include <bit>
#include <sstream>

#include "app/PrefsCommand.h"
#include "engine/persist/PreferenceStore.h"
#include "tests/engine/persist/TempDir.h"

namespace {

using persist_test::TempDir;
using persist_test::WriteFile;

// Holds what one run of the command gave, with normal output and errors kept apart so a test can
// check which of the two a text went to.
struct Result {
    // In these tests 0 is success, 1 a missing key or a store that would not open, and 2 a command
    // line that is wrong in itself.
    int code;
    std::string out;
    std::string err;
};

class PrefsCommandTest : public ::testing::Test {
protected:
    // Takes the arguments by value because it puts the test's folder in front of them. Without
    // that option a test would work on the data folder of whoever runs it.
    Result Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--data-dir", dir.Path().string()});
        return RunRaw(args);
    }
    // For tests that place --data-dir themselves or leave it out; the streams stand in for the
    // terminal.
    static Result RunRaw(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        int code = RunPrefsCommand(args, out, err);
        return {code, out.str(), err.str()};
    }
    std::filesystem::path StoreFile() const { return dir / engine::kPrefsFileName; }

    TempDir dir;
};

TEST_F(PrefsCommandTest, SetThenGetEachType) {
    struct Case {
        const char* type;
        const char* input;
        const char* printed;
    };
    // Floats print in short form: 0.1 comes back as 0.1 without stray digits, and -2.5e-3 as
    // -0.0025. The string "-5" must not be taken for an option.
    const Case cases[] = {
        {"int", "42", "42"},
        {"int", "-7", "-7"},
        {"int", "2147483647", "2147483647"},
        {"float", "0.5", "0.5"},
        {"float", "1", "1"},
        {"float", "75", "75"},
        {"float", "0.1", "0.1"},
        {"float", "-2.5e-3", "-0.0025"},
        {"string", "hello world", "hello world"},
        {"string", "", ""},
        {"string", "-5", "-5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.input);
        // The cases share one key, so moving from int to float to string also checks that a new
        // type replaces the old one.
        Result set = Run({"set", "key", c.type, c.input});
        EXPECT_EQ(set.code, 0) << set.err;
        EXPECT_EQ(set.out, "");
        Result get = Run({"get", "key"});
        EXPECT_EQ(get.code, 0) << get.err;
        // An empty string still prints its line end, so its output is a lone newline.
        EXPECT_EQ(get.out, std::string(c.printed) + "\n");
    }
    // What the command wrote is what the game reads, bit for bit.
    Run({"set", "vol", "float", "0.1"});
    auto store = engine::PreferenceStore::Open(StoreFile());
    // 0.1 has no exact binary form, so equal bits show that the command parsed the text to the
    // same float as the compiler.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(store->GetFloat("vol")), std::bit_cast<std::uint32_t>(0.1f));
}

TEST_F(PrefsCommandTest, ListPrintsSortedTabSeparatedLines) {
    {
        auto store = engine::PreferenceStore::Open(StoreFile());
        store->SetInt("TotalCoins", 250);
        store->SetFloat("MusicVolume", 0.5f);
        store->SetString("LastRewarded", "638");
        // Holds a real tab, newline and backslash. They must print as \t, \n and \\, or one entry
        // would spread over extra columns and lines.
        store->SetString("Odd", "tab\there\nnext\\");
        // Must print as 1000 and not in exponent form.
        store->SetFloat("Far", 1000.0f);
    }
    Result r = Run({"list"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "Far\tfloat\t1000\n"
              "LastRewarded\tstring\t638\n"
              "MusicVolume\tfloat\t0.5\n"
              "Odd\tstring\ttab\\there\\nnext\\\\\n"
              "TotalCoins\tint\t250\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(PrefsCommandTest, DeleteAndClear) {
    Run({"set", "a", "int", "1"});
    Run({"set", "b", "int", "2"});
    EXPECT_EQ(Run({"delete", "a"}).code, 0);
    Result gone = Run({"get", "a"});
    // A missing key gives 1, which lets a script tell it from a mistyped command, which gives 2.
    EXPECT_EQ(gone.code, 1);
    EXPECT_EQ(gone.err, "no such key: a\n");
    Result again = Run({"delete", "a"});
    // PreferenceStore::DeleteKey reports success for an absent key, but the command tells the user
    // that there was nothing to delete.
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(again.err, "no such key: a\n");
    EXPECT_EQ(Run({"list"}).out, "b\tint\t2\n");
    EXPECT_EQ(Run({"clear"}).code, 0);
    EXPECT_EQ(Run({"list"}).out, "");
}

TEST_F(PrefsCommandTest, DataDirMayComeAnywhereAndDashDashEndsOptions) {
    const std::string d = dir.Path().string();
    // The option sits between the command's own arguments and has to be taken out before they are
    // counted.
    EXPECT_EQ(RunRaw({"set", "k", "--data-dir", d, "int", "5"}).code, 0);
    EXPECT_EQ(RunRaw({"get", "k", "--data-dir=" + d}).out, "5\n");
    // The option is last and lacks its folder, so this is a bad command line; the "--" in the next
    // call makes the same word a plain value.
    EXPECT_EQ(RunRaw({"--data-dir", d, "set", "k", "string", "--data-dir"}).code, 2);  // taken as the option
    EXPECT_EQ(RunRaw({"--data-dir", d, "set", "k", "string", "--", "--data-dir"}).code, 0);
    EXPECT_EQ(RunRaw({"--data-dir", d, "get", "k"}).out, "--data-dir\n");
}

TEST_F(PrefsCommandTest, LookingAtAMissingStoreCreatesNothing) {
    Result list = Run({"list"});
    // A missing store lists as empty and succeeds, while get fails because the key is not there.
    EXPECT_EQ(list.code, 0);
    EXPECT_EQ(list.out, "");
    EXPECT_EQ(Run({"get", "TotalCoins"}).code, 1);
    EXPECT_FALSE(std::filesystem::exists(StoreFile()));
}

TEST_F(PrefsCommandTest, BadCommandLinesExitNonZeroWithAMessageAndTouchNothing) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string firstErrLine;
    };
    // Numbers must use up the whole text, so "12abc", " 12" and "0.5f" are refused. 2147483648 is
    // one above the largest int and is reported as out of range, not as malformed.
    const Case cases[] = {
        {{}, 2, "missing command"},
        {{"frob"}, 2, "unknown command: frob"},
        {{"get"}, 2, "wrong number of arguments for get"},
        {{"list", "extra"}, 2, "wrong number of arguments for list"},
        {{"set", "k", "int"}, 2, "wrong number of arguments for set"},
        {{"get", ""}, 2, "the key must not be empty"},
        {{"set", "k", "int", "abc"}, 2, "not an int: abc"},
        {{"set", "k", "int", "12abc"}, 2, "not an int: 12abc"},
        {{"set", "k", "int", " 12"}, 2, "not an int:  12"},
        {{"set", "k", "int", "1.5"}, 2, "not an int: 1.5"},
        {{"set", "k", "int", ""}, 2, "not an int: "},
        {{"set", "k", "int", "2147483648"}, 2, "int value out of range: 2147483648"},
        {{"set", "k", "int", "-99999999999"}, 2, "int value out of range: -99999999999"},
        {{"set", "k", "float", "x"}, 2, "not a float: x"},
        {{"set", "k", "float", "0.5f"}, 2, "not a float: 0.5f"},
        {{"set", "k", "float", "nan"}, 2, "float value must be finite: nan"},
        {{"set", "k", "float", "inf"}, 2, "float value must be finite: inf"},
        {{"set", "k", "float", "1e999"}, 2, "float value out of range: 1e999"},
        {{"set", "k", "bool", "1"}, 2, "unknown type: bool (use int, float or string)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Result r = Run(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, "");
        // Only the first line is compared, leaving open what follows it. If there is no line end,
        // find gives npos and substr returns the whole text.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstErrLine);
        // The cases share one folder, so bad arguments have to be refused before a store is
        // created there.
        EXPECT_FALSE(std::filesystem::exists(StoreFile()));
    }
    // Run would add a --data-dir with a folder in front, so RunRaw is used to leave the option
    // without its value.
    Result noDir = RunRaw({"list", "--data-dir"});
    EXPECT_EQ(noDir.code, 2);
    EXPECT_EQ(noDir.err.substr(0, noDir.err.find('\n')), "--data-dir needs a folder");
}

TEST_F(PrefsCommandTest, StoreProblemsGoToErr) {
    WriteFile(StoreFile(), std::string(3000, 'x'));
    Result r = Run({"list"});
    // The damage was dealt with and a fresh store is in place, so listing succeeds with no
    // entries.
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    const std::string file = StoreFile().string();
    EXPECT_EQ(r.err, "[error] Preference store \"" + file + "\" is damaged (not a database); kept it as \"" + file +
                         ".damaged-1\" and started a fresh store\n"
                         "[info] What SQLite found in \"" +
                         file + ".damaged-1\": file is not a database\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "prefs.sqlite.damaged-1"));

    // The store's path would lie below a regular file, so its folder cannot be created.
    WriteFile(dir / "plainfile", "a file where a folder should be");
    Result blocked = RunRaw({"--data-dir", (dir / "plainfile").string(), "set", "k", "int", "1"});
    // The command line is well formed and only the store fails, hence 1 and not 2.
    EXPECT_EQ(blocked.code, 1);
    EXPECT_NE(blocked.err.find("could not open the preference store " + (dir / "plainfile" / "prefs.sqlite").string()),
              std::string::npos)
        << blocked.err;
}

TEST_F(PrefsCommandTest, HelpGoesToOut) {
    Result r = Run({"help"});
    EXPECT_EQ(r.code, 0);
    // Help that was asked for is normal output; only its opening words are fixed here.
    EXPECT_EQ(r.out.rfind("usage: citydrive prefs", 0), 0u);
}

}  // namespace
