/*
 * Starts the game executable as a child process and hands the tests its output and the way it
 * ended. RunCitydrive does the full round of spawning, waiting and reading the output back.
 * SpawnCitydrive returns while the child is still running, so its caller can watch the output
 * files or send a signal, and then has to collect the process, for which WaitCitydrive serves. The
 * other functions build replay arguments and search the captured text.
 */
#include "tests/e2e/RunGame.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <regex>
#include <sstream>

// POSIX leaves this declaration to the program. Passing it to posix_spawn gives the child the
// environment of the test process.
extern char** environ;

namespace e2e {
namespace {
std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

std::vector<std::string> RunResult::Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    // getline drops the newline and keeps blank lines, so "a\n\nb\n" gives three entries, the
    // middle one empty.
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::filesystem::path MakeTempDir(const std::string& tag) {
    std::random_device rd;
    // The random number keeps apart folders made with the same tag, as RunCitydrive does with "io"
    // on each call.
    auto dir = std::filesystem::temp_directory_path() / ("citydrive-e2e-" + tag + "-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

RunResult RunCitydrive(const std::vector<std::string>& args) {
    RunResult r;
    auto dir = MakeTempDir("io");
    // Output goes to files, not pipes, so the child cannot block on a full pipe while this process
    // sits in waitpid.
    auto outPath = dir / "stdout.txt", errPath = dir / "stderr.txt";
    std::vector<std::string> argv = {CITYDRIVE_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // These pointers lead into the strings of argv, so argv must not change or go away before
    // posix_spawn has been called. The null entry after them marks the end of the list.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    if (posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A normal exit gives its own code; death by a signal gives 128 plus the signal number, so
        // SIGKILL (9) reads as 137.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&fa);
    r.out = Slurp(outPath);
    r.err = Slurp(errPath);
    // Both files have to be read before this removes them.
    std::filesystem::remove_all(dir);
    return r;
}

std::vector<std::string> ReplayArgs(const std::filesystem::path& inputFile) {
    std::vector<std::string> args = {"--input", inputFile.string()};
    // The level to start comes from the file name: ride_mode0_level3.jsonl gives --start 0:3. A
    // name without that ending, such as menu_journey.jsonl, gets no --start.
    static const std::regex level(R"(.*_mode(\d+)_level(\d+)\.jsonl)");
    std::smatch m;
    // The match refers into this string, so it needs a variable that outlives the use of m below.
    const std::string name = inputFile.filename().string();
    if (std::regex_match(name, m, level)) args.insert(args.end(), {"--start", m[1].str() + ":" + m[2].str()});
    args.insert(args.end(), {"--seed", "11", "--clock", "2026-12-23T12:00:00"});
    return args;
}

int SpawnCitydrive(const std::vector<std::string>& args, const std::filesystem::path& outFile,
                   const std::filesystem::path& errFile) {
    std::vector<std::string> argv = {CITYDRIVE_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // A failed start is reported as 0, which is never the pid of a child.
    if (posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search resumes after each match, so overlapping matches are not counted: "aa" occurs
    // once in "aaa". The text sought must not be empty, or the position would never advance.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

void ExpectInOrder(const std::string& out, const std::vector<std::string>& lines) {
    size_t from = 0;
    for (const std::string& line : lines) {
        const size_t at = out.find(line, from);
        // A failed ASSERT returns from this function only; the calling test carries on.
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << line << "\n" << out;
        // Continuing past the match means that a line listed twice must also appear twice.
        from = at + line.size();
    }
}

int WaitCitydrive(int pid) {
    int status = 0;
    // Yields -1 when there is no such child to collect, for example because it was already waited
    // for.
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace e2e
