#pragma once
// The player's data is nobody else's: folders the game makes for it are 0700 and its files 0600,
// whatever the umask, and files opened here never follow a link put in their place.
#include <filesystem>
#include <system_error>

namespace engine {

inline constexpr unsigned kPrivateFolderMode = 0700;
inline constexpr unsigned kPrivateFileMode = 0600;

// Creates `dir` and every missing parent, each one 0700; folders that exist are left as they are.
bool CreatePrivateFolder(const std::filesystem::path& dir, std::error_code& ec);

// open(2) with O_NOFOLLOW and O_CLOEXEC added to `flags`; a file this call creates is 0600.
// Returns the descriptor, or -1 with errno set (ELOOP for a link).
int OpenPrivateFile(const std::filesystem::path& file, int flags);

}  // namespace engine
