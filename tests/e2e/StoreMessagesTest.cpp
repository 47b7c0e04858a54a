// What the prefs command and the game say when the data folder is full, read-only or missing,
// on real small disks: a tmpfs in a mount namespace of this test process (skipped where the
// system does not allow one).
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/RunGame.h"

using e2e::RunCitydrive;
namespace fs = std::filesystem;

namespace {

// Gives this process a mount table of its own, once; the static keeps the answer for later calls.
// The second step makes the copied mounts private, since otherwise a mount made here could still
// spread to the system's own namespace. Child processes inherit the table and so see the small
// disks.
bool PrivateMounts() {
    static const bool ok =
        ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return ok;
}

// A tmpfs of `kib` KiB at a fresh folder; empty when mounts are not allowed here.
fs::path SmallDisk(const std::string& tag, int kib) {
    // A refused mount further down gives the same empty path, so callers need one test to decide
    // on a skip.
    if (!PrivateMounts()) return {};
    fs::path dir = e2e::MakeTempDir(tag);
    const std::string options = "size=" + std::to_string(kib) + "k,mode=0755";
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) return {};
    return dir;
}

// Takes up the free space 4096 bytes at a time until a write fails; a 256 KiB disk has room for 64
// such blocks at most. The file remains after the stream closes, so the disk stays full.
void FillUp(const fs::path& disk) {
    std::ofstream out(disk / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    // Without the flush a block could wait in the stream's buffer and the failure would show up
    // late.
    while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
    }
}

}  // namespace

TEST(StoreMessagesTest, AFullDiskIsCalledAFullDisk) {
    const fs::path disk = SmallDisk("full", 256);
    if (disk.empty()) GTEST_SKIP() << "no private mounts here";
    const std::string data = (disk / "data").string();
    fs::create_directories(data);
    // Stored while there is room, so the failure below comes from lack of space and not from the
    // folder or the command.
    ASSERT_EQ(RunCitydrive({"prefs", "--data-dir", data, "set", "a", "int", "1"}).exitCode, 0);
    FillUp(disk);
    auto r = RunCitydrive({"prefs", "--data-dir", data, "set", "b", "string", std::string(3000, 'b')});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("the disk is full"), std::string::npos) << r.err;
    // The newline belongs to the search: SQLite's bare text at the end of a line fails the test.
    EXPECT_EQ(r.err.find("disk I/O error\n"), std::string::npos) << r.err;
    ::umount2(disk.c_str(), MNT_DETACH);
}

TEST(StoreMessagesTest, ReadsWorkInAReadOnlyFolderAndWritesSaySo) {
    const fs::path disk = SmallDisk("readonly", 1024);
    if (disk.empty()) GTEST_SKIP() << "no private mounts here";
    const std::string data = (disk / "data").string();
    fs::create_directories(data);
    ASSERT_EQ(RunCitydrive({"prefs", "--data-dir", data, "set", "coins", "int", "40"}).exitCode, 0);
    ASSERT_EQ(RunCitydrive({"prefs", "--data-dir", data, "set", "name", "string", "Ada"}).exitCode, 0);
    // A remount changes the flags of the mounted disk and keeps its files, so both values have to
    // be stored before it.
    ASSERT_EQ(::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

    auto get = RunCitydrive({"prefs", "--data-dir", data, "get", "coins"});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(get.out, "40\n");
    EXPECT_EQ(get.err, "");
    auto list = RunCitydrive({"prefs", "--data-dir", data, "list"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out, "coins\tint\t40\nname\tstring\tAda\n");
    auto set = RunCitydrive({"prefs", "--data-dir", data, "set", "coins", "int", "41"});
    EXPECT_EQ(set.exitCode, 1);
    EXPECT_NE(set.err.find("read-only"), std::string::npos) << set.err;
    ::umount2(disk.c_str(), MNT_DETACH);
}

TEST(StoreMessagesTest, AMissingDataFolderIsAnErrorForEveryPrefsCommand) {
    // The parent folder exists; just the last part of the path is missing.
    const std::string missing = (e2e::MakeTempDir("missing") / "nowhere").string();
    const std::vector<std::vector<std::string>> commands = {
        {"list"}, {"get", "coins"}, {"set", "coins", "int", "5"}, {"delete", "coins"}, {"clear"}};
    for (const auto& words : commands) {
        std::vector<std::string> args = {"prefs", "--data-dir", missing};
        args.insert(args.end(), words.begin(), words.end());
        auto r = RunCitydrive(args);
        EXPECT_EQ(r.exitCode, 1) << words[0];
        EXPECT_EQ(r.err, "no data folder at " + missing + "\n") << words[0];
        // Checked after each command, so a failure names the one that made the folder.
        EXPECT_FALSE(fs::exists(missing)) << words[0] << " must not create it";
    }
}

TEST(StoreMessagesTest, AMissingContentFolderIsNamed) {
    const std::string missing = (e2e::MakeTempDir("content") / "nowhere").string();
    // The data folder is real here, which leaves the content folder as the one thing missing.
    auto r = RunCitydrive(
        {"--headless", "--frames", "1", "--data-dir", e2e::MakeTempDir("cdata").string(), "--content-dir", missing});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("citydrive: content folder " + missing + " does not exist"), std::string::npos) << r.err;
}

TEST(StoreMessagesTest, AnEmptyStoreFileIsReportedAsReplaced) {
    const fs::path data = e2e::MakeTempDir("empty");
    { std::ofstream(data / "prefs.sqlite"); }
    auto r = RunCitydrive({"--headless", "--frames", "1", "--data-dir", data.string(), "--seed", "1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string line = "[warning] Preference store \"" + (data / "prefs.sqlite").string() +
                             "\" was an empty file; replaced it with a fresh store";
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    // The first run left a store with content in the same folder, so there is nothing to replace.
    auto again = RunCitydrive({"--headless", "--frames", "1", "--data-dir", data.string(), "--seed", "1"});
    EXPECT_EQ(again.out.find("was an empty file"), std::string::npos) << "a store in use is not empty";
}
