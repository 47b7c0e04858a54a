/*
 * Checks how analytics events are formatted, queued and written to a file with one JSON object a
 * line. Start-up has two halves: beginning it names the file, and finishing it opens recording and
 * writes out what was waiting. Initialize leaves the second half to a later frame, while most
 * tests call both halves directly to stay independent of frames. The analytics object is a
 * process-wide singleton, so the fixture resets it and gives each test its own temporary folder.
 * Expected failures are read from the state, the queue length and the log.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "packages/analytics/Analytics.h"
#include "tests/support/HeadlessWorld.h"

namespace {

namespace fs = std::filesystem;

// A file that does not exist gives an empty list, just like an empty one, so checks for emptiness
// do not prove the file was created. A last line without a newline is still returned.
std::vector<std::string> ReadLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Owns a temporary folder for each test and resets the singleton on both sides of it. The folder
// is not created here: tests that need something in place make it themselves, and the others leave
// that to the start-up.
class AnalyticsTest : public testing_support::WorldTest {
protected:
    void SetUp() override {
        // The process id separates simultaneous runs and the test name separates tests within one
        // run.
        dir = fs::temp_directory_path() / ("citydrive-analytics-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        file = dir / analytics::kEventFileName;
        analytics::Analytics::Instance().ResetForTests();
    }
    void TearDown() override {
        // The singleton lets go before its folder is deleted, so no later test starts with it
        // pointing at a removed file.
        analytics::Analytics::Instance().ResetForTests();
        fs::remove_all(dir);
    }
    analytics::Analytics& sdk() { return analytics::Analytics::Instance(); }
    fs::path dir;
    fs::path file;
};

TEST(AnalyticsEventLine, WritesTheAgreedShape) {
    struct Case {
        std::string event;
        std::vector<analytics::Parameter> params;
        std::string line;
    };
    // Expected lines are raw strings, so the \n in them is a backslash and a letter, while the
    // input holds a real newline. The byte 0xff cannot occur in UTF-8 and comes out as the three
    // bytes of the replacement character U+FFFD.
    const std::vector<Case> cases = {
        {"Level_Pause_", {{"Mode_0", "Level_0"}}, R"({"event": "Level_Pause_", "params": {"Mode_0": "Level_0"}})"},
        {"Main_Menu", {}, R"({"event": "Main_Menu", "params": {}})"},
        {"Group",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}},
         R"({"event": "Group", "params": {"a": "1", "b": "2", "c": "3"}})"},
        // Quotes, backslashes and control characters must not break the line or the JSON.
        {"Say \"hi\"",
         {{"path", "C:\\x"}, {"nl", "a\nb"}},
         R"({"event": "Say \"hi\"", "params": {"path": "C:\\x", "nl": "a\nb"}})"},
        // One name twice: its first place, its last value.
        {"Twice", {{"a", "1"}, {"b", "2"}, {"a", "3"}}, R"({"event": "Twice", "params": {"a": "3", "b": "2"}})"},
        // A stray byte is replaced, not a reason to lose the event.
        {"Bad\xff", {}, "{\"event\": \"Bad\xef\xbf\xbd\", \"params\": {}}"},
    };
    for (const Case& c : cases) EXPECT_EQ(analytics::EventLine(c.event, c.params), c.line) << c.event;
}

TEST_F(AnalyticsTest, EventsWaitForInitialisationThenArriveInOrder) {
    // Logged before any file is known, so it can only be kept in memory.
    sdk().LogEvent("Early_1");
    // Only begins the start-up and schedules its end; the event after it still has to wait.
    sdk().Initialize(file);
    sdk().LogEvent("Early_2", "Mode_", "1");
    EXPECT_FALSE(sdk().IsInitialized());
    EXPECT_TRUE(ReadLines(file).empty()) << "nothing may be recorded before start-up is done";
    EXPECT_EQ(sdk().PendingCount(), 2u);

    // One frame runs the scheduled finish, which writes both waiting events ahead of anything
    // logged later.
    Step(1);
    ASSERT_TRUE(sdk().IsInitialized());
    sdk().LogEvent("Late");
    EXPECT_EQ(ReadLines(file), (std::vector<std::string>{
                                   R"({"event": "Early_1", "params": {}})",
                                   R"({"event": "Early_2", "params": {"Mode_": "1"}})",
                                   R"({"event": "Late", "params": {}})",
                               }));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "Analytics: recording events to " + file.string()));
}

TEST_F(AnalyticsTest, AppendsToTheEventsOfEarlierRuns) {
    fs::create_directories(dir);
    {
        // The temporary stream closes at the end of this statement, so the old line is in the file
        // before analytics opens it.
        std::ofstream(file) << R"({"event": "Old", "params": {}})"
                            << "\n";
    }
    sdk().BeginInitialization(file);
    sdk().FinishInitialization();
    sdk().LogEvent("New");
    EXPECT_EQ(ReadLines(file),
              (std::vector<std::string>{R"({"event": "Old", "params": {}})", R"({"event": "New", "params": {}})"}));
}

TEST_F(AnalyticsTest, EveryEventIsOnDiskBeforeLogEventReturns) {
    // The child records one event and is killed without any chance to flush or close.
    const fs::path childFile = file;
    // The child gets its own copy of the singleton, so what it does there leaves the parent's
    // state alone. They share only the file system.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        analytics::Analytics& child = analytics::Analytics::Instance();
        child.ResetForTests();
        child.BeginInitialization(childFile);
        child.FinishInitialization();
        child.LogEvent("Level_Win_", "Mode_2", "Level_7");
        ::kill(::getpid(), SIGKILL);
        // SIGKILL cannot be caught, so this is not reached in practice. If it were, the ordinary
        // exit would fail the WIFSIGNALED check, and the child would still not run on into the
        // parent's tests.
        std::_Exit(3);
    }
    int status = 0;
    // Waiting first makes sure the child has done all its writing before the file is read.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadLines(childFile),
              (std::vector<std::string>{R"({"event": "Level_Win_", "params": {"Mode_2": "Level_7"}})"}));
}

TEST_F(AnalyticsTest, AnUnopenableFileIsReportedAndNothingIsRecorded) {
    fs::create_directories(file);  // a folder where the file should be
    // Queued before the failure, to show that a failed start-up empties the queue and does not
    // hold events for ever.
    sdk().LogEvent("Waiting");
    sdk().BeginInitialization(file);
    sdk().FinishInitialization();
    EXPECT_EQ(sdk().state(), analytics::InitState::Failed);
    EXPECT_EQ(sdk().PendingCount(), 0u);
    sdk().LogEvent("After");
    EXPECT_EQ(sdk().PendingCount(), 0u);
    // A single entry: neither the discarded event nor the one logged afterwards adds a message of
    // its own.
    ASSERT_EQ(log().Entries().size(), 1u);
    EXPECT_EQ(log().Entries()[0].level, engine::LogLevel::Error);
    // Finding the text at position 0 makes this a prefix test; the reason after the colon is left
    // open.
    EXPECT_EQ(log().Entries()[0].text.rfind("Analytics: cannot open " + file.string() + ": ", 0), 0u);
}

TEST_F(AnalyticsTest, AnEventWithoutANameIsRefused) {
    sdk().BeginInitialization(file);
    sdk().FinishInitialization();
    sdk().LogEvent("");
    EXPECT_TRUE(ReadLines(file).empty());
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "Analytics: an event without a name is not recorded"));
}

TEST_F(AnalyticsTest, TheWaitingQueueIsBounded) {
    sdk().BeginInitialization(file);
    // Start-up is begun but not finished, so events pile up. With a limit of 1000 this logs E0 to
    // E1004, and the last five are dropped.
    for (size_t i = 0; i < analytics::Analytics::kMaxPendingEvents + 5; ++i) sdk().LogEvent("E" + std::to_string(i));
    EXPECT_EQ(sdk().PendingCount(), analytics::Analytics::kMaxPendingEvents);
    // Five events are lost but the warning appears once.
    EXPECT_EQ(log().Count("Analytics: not initialised yet and 1000 events are waiting; later events are dropped"), 1);
    sdk().FinishInitialization();
    auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), analytics::Analytics::kMaxPendingEvents);
    EXPECT_EQ(lines.front(), R"({"event": "E0", "params": {}})");
    // The oldest events are the ones kept, so the file ends with E999.
    EXPECT_EQ(lines.back(), R"({"event": "E999", "params": {}})");
}

TEST_F(AnalyticsTest, AResetBeforeTheScheduledFinishLeavesTheNewStartUpAlone) {
    sdk().Initialize(file);
    // The finish scheduled by Initialize is still outstanding here. It must recognise that it
    // belongs to an abandoned start-up.
    sdk().ResetForTests();
    const fs::path other = dir / "other.jsonl";
    sdk().BeginInitialization(other);
    // More than the one frame a scheduled finish needs, so a stale one would have run by now.
    Step(2);
    EXPECT_EQ(sdk().state(), analytics::InitState::Initializing) << "the old finish must not complete the new start-up";
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace

TEST_F(AnalyticsTest, ACutLastLineIsClosedSoTheNextEventStartsOnItsOwnLine) {
    fs::create_directories(dir);
    {
        // Imitates a run that stopped in the middle of a write: the second line has no newline.
        // The fragment is kept as it is, and the new event must not be glued to it.
        std::ofstream(file, std::ios::binary) << R"({"event": "Old", "params": {}})"
                                              << "\n"
                                              << R"({"event": "Cu)";
    }
    sdk().BeginInitialization(file);
    sdk().FinishInitialization();
    sdk().LogEvent("New");
    EXPECT_EQ(ReadLines(file), (std::vector<std::string>{R"({"event": "Old", "params": {}})", R"({"event": "Cu)",
                                                         R"({"event": "New", "params": {}})"}));
}

TEST_F(AnalyticsTest, ALinkInPlaceOfTheFileIsNotFollowed) {
    fs::create_directories(dir);
    const fs::path elsewhere = dir / "elsewhere.txt";
    { std::ofstream(elsewhere) << "keep\n"; }
    fs::create_symlink(elsewhere, file);
    sdk().BeginInitialization(file);
    sdk().FinishInitialization();
    sdk().LogEvent("New");
    EXPECT_EQ(sdk().state(), analytics::InitState::Failed);
    // The text behind the link is unchanged, so the refusal came before anything was written
    // through it.
    EXPECT_EQ(ReadLines(elsewhere), std::vector<std::string>{"keep"});
    ASSERT_EQ(log().Entries().size(), 1u);
    EXPECT_EQ(log().Entries()[0].text.rfind("Analytics: cannot open " + file.string() + ": ", 0), 0u);
}

TEST_F(AnalyticsTest, TheFileIsRotatedPastItsSizeCap) {
    fs::create_directories(dir);
    const std::string old = R"({"event": "Old", "params": {}})";
    const std::string next = R"({"event": "Next", "params": {}})";
    const fs::path rotated = dir / (std::string(analytics::kEventFileName) + ".1");
    { std::ofstream(rotated) << "oldest\n"; }
    {
        std::ofstream out(file);
        for (int i = 0; i < 4; ++i) out << old << "\n";
    }
    // Each old line is 30 characters and a newline, so four make 124 bytes against a cap of 123:
    // just too large. A "Next" line takes 32 bytes, so three (96) fit and the fourth (128) crosses
    // the cap.
    sdk().SetMaxFileBytes(4 * (old.size() + 1) - 1);
    // Already past the cap at start: the old events move aside (replacing an older copy).
    sdk().BeginInitialization(file);
    sdk().FinishInitialization();
    // The earlier "oldest" copy is gone: a single rotated file is kept and replaced each time.
    EXPECT_EQ(ReadLines(rotated), std::vector<std::string>(4, old));
    EXPECT_TRUE(ReadLines(file).empty());
    // Growing past it while the game runs: the event that crosses it is the last of that file.
    for (int i = 0; i < 5; ++i) sdk().LogEvent("Next");
    EXPECT_EQ(ReadLines(rotated), std::vector<std::string>(4, next));
    // The fourth event went into the old file before it was moved, so only the fifth starts the
    // new one.
    EXPECT_EQ(ReadLines(file), std::vector<std::string>{next});
}

TEST_F(AnalyticsTest, TheFileAndItsFolderArePrivateWhateverTheUmask) {
    // From a mask that removes nothing to one that removes all group and other access; the
    // resulting modes must be the same.
    for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE(mask);
        sdk().ResetForTests();
        // Permissions are set when things are created, so each round has to begin without the file
        // and its folder.
        fs::remove_all(dir);
        // The mask belongs to the whole process, so it is put back as soon as start-up has created
        // the file.
        const mode_t saved = ::umask(mask);
        sdk().BeginInitialization(dir / "data" / analytics::kEventFileName);
        sdk().FinishInitialization();
        ::umask(saved);
        sdk().LogEvent("New");
        struct stat st {};
        ASSERT_EQ(::stat((dir / "data" / analytics::kEventFileName).c_str(), &st), 0);
        // 07777 drops the file type but keeps the set-id and sticky bits, so those must be clear
        // too.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        ASSERT_EQ(::stat((dir / "data").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
}
