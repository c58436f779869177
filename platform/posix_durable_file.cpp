/*
 * Makes a file's contents, and separately its folder entry, survive a power loss through fsync.
 * Both calls return empty text on success, else the system's error text.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "durable_file.h"

namespace qv {

namespace {

std::string SyncOpened(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    const int synced = ::fsync(fd);
    // Kept before close(), which may overwrite errno.
    const int error = errno;
    ::close(fd);
    return synced == 0 ? std::string() : std::strerror(error);
}

}  // namespace

std::string FlushFileToDisk(const std::string& path) { return SyncOpened(path, O_RDONLY); }

std::string FlushFolderOfFileToDisk(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // "/a" gives "/", "a" gives ".".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return SyncOpened(folder, O_RDONLY | O_DIRECTORY);
}

}  // namespace qv
