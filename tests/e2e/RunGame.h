#pragma once
// Runs the real citydrive executable and captures what it prints.
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

struct RunResult {
    int exitCode = -1;
    std::string out;  // standard output
    std::string err;  // standard error
    std::vector<std::string> Lines() const;
};

RunResult RunCitydrive(const std::vector<std::string>& args);
std::filesystem::path MakeTempDir(const std::string& tag);

// The arguments that replay an input file: --input FILE, --start M:L when the file is named
// "<what>_mode<M>_level<L>.jsonl", and a fixed seed and clock so two replays can be compared.
std::vector<std::string> ReplayArgs(const std::filesystem::path& inputFile);

// The executable started without waiting: standard output and error go to the files given.
// Returns the process id (0 when it could not be started).
int SpawnCitydrive(const std::vector<std::string>& args, const std::filesystem::path& outFile,
                   const std::filesystem::path& errFile);
// Waits for a spawned run; its exit status, or 128 + the signal that ended it.
int WaitCitydrive(int pid);

// How often `what` occurs in `text` (occurrences do not overlap).
int Count(const std::string& text, const std::string& what);
// Each line is in `out`, each after the one before; a failure names the first one missing.
void ExpectInOrder(const std::string& out, const std::vector<std::string>& lines);

}  // namespace e2e
