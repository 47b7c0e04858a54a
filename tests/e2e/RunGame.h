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

}  // namespace e2e
