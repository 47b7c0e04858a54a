// A game killed at any moment keeps every set that returned, and never a torn value.
// A child process writes in a loop and acknowledges each completed write through a pipe; the parent
// kills it with SIGKILL at seeded random moments and then checks the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "engine/core/Log.h"
#include "engine/persist/PreferenceStore.h"
#include "tests/engine/persist/TempDir.h"

namespace {

using engine::PreferenceStore;

// Long enough to span several database pages, and derived from n, so a torn write shows.
std::string TextFor(int n) {
    return std::to_string(n) + ":" + std::string(1500 + (n * 37) % 5000, 'a' + n % 26);
}

[[noreturn]] void WriterChild(const std::filesystem::path& file, int ackFd) {
    engine::Log::SetEnabled(false);
    auto store = PreferenceStore::Open(file);
    if (!store) _exit(3);
    for (int i = store->GetInt("k") + 1;; ++i) {
        if (!store->SetInt("k", i)) _exit(4);
        store->BeginBatch();  // the pair is one change: both or neither
        store->SetInt("pair.n", i);
        store->SetString("pair.text", TextFor(i));
        if (!store->CommitBatch()) _exit(5);
        if (write(ackFd, &i, sizeof i) != sizeof i) _exit(6);
    }
}

std::string IntegrityCheck(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    std::string verdict = "could not run";
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        verdict = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return verdict;
}

TEST(PreferenceCrashTest, KilledWriterKeepsEveryAcknowledgedSet) {
    persist_test::TempDir dir;
    const auto file = dir / "prefs.sqlite";
    std::mt19937 random(20240611);
    int lastAck = 0;

    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            WriterChild(file, fds[1]);
        }
        close(fds[1]);

        // Let it complete a random number of writes, then kill it a random moment later: often in
        // the middle of the next transaction.
        const int acksBeforeKill = std::uniform_int_distribution<int>(1, 30)(random);
        const int delayMicros = std::uniform_int_distribution<int>(0, 3000)(random);
        int seen = 0, value = 0;
        while (seen < acksBeforeKill && read(fds[0], &value, sizeof value) == sizeof value) {
            lastAck = value;
            ++seen;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended on its own with status " << WEXITSTATUS(status);
        while (read(fds[0], &value, sizeof value) == sizeof value) lastAck = value;  // acks still in the pipe
        close(fds[0]);
        ASSERT_EQ(seen, acksBeforeKill);

        EXPECT_EQ(IntegrityCheck(file), "ok");
        engine::LogCapture log;
        auto store = PreferenceStore::Open(file);
        ASSERT_TRUE(store);
        EXPECT_TRUE(log.Entries().empty()) << ::testing::PrintToString(log.Lines());
        const int k = store->GetInt("k");
        const int pairN = store->GetInt("pair.n");
        EXPECT_GE(k, lastAck);
        EXPECT_GE(pairN, lastAck);
        EXPECT_TRUE(k == pairN || k == pairN + 1) << "k " << k << ", pair.n " << pairN;  // k is set before the pair
        EXPECT_EQ(store->GetString("pair.text"), TextFor(pairN));
    }
    EXPECT_GT(lastAck, 10);
}

}  // namespace
