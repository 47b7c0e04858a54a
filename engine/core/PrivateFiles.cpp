/*
 * Makes folders and files whose modes are exact despite the umask, by setting the mode again right
 * after creation, and only on what the call itself created. Failures come back as an error code or
 * as -1 with errno.
 */
#include "engine/core/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace engine {

bool CreatePrivateFolder(const std::filesystem::path& dir, std::error_code& ec) {
    ec.clear();
    std::filesystem::path partial;
    for (const auto& part : dir) {
        partial /= part;
        if (::mkdir(partial.c_str(), kPrivateFolderMode) == 0) {
            // mkdir's mode passes through the umask; the folder must be 0700 exactly.
            if (::chmod(partial.c_str(), kPrivateFolderMode) != 0) {
                ec = std::error_code(errno, std::generic_category());
                return false;
            }
            continue;
        }
        if (errno != EEXIST) {
            ec = std::error_code(errno, std::generic_category());
            return false;
        }
    }
    // EEXIST also covers a plain file at the last part, so the finished path is checked to be a
    // directory.
    if (!std::filesystem::is_directory(dir, ec)) {
        if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    return true;
}

int OpenPrivateFile(const std::filesystem::path& file, int flags) {
    flags |= O_NOFOLLOW | O_CLOEXEC;
    if (!(flags & O_CREAT)) return ::open(file.c_str(), flags);
    // Created here (O_EXCL tells): then set to 0600 exactly, as the umask may have taken bits away.
    int fd = ::open(file.c_str(), flags | O_EXCL, kPrivateFileMode);
    if (fd >= 0) {
        if (::fchmod(fd, kPrivateFileMode) != 0) {
            // close may overwrite errno, so the fchmod failure is kept for the caller.
            const int err = errno;
            ::close(fd);
            errno = err;
            return -1;
        }
        return fd;
    }
    if (errno != EEXIST || (flags & O_EXCL)) return -1;
    // The file was already there: its mode stays as it is, and a link fails on O_NOFOLLOW.
    return ::open(file.c_str(), flags & ~O_CREAT);
}

}  // namespace engine
