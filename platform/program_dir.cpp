/*
 * Finds the running program through /proc/self/exe and splits paths at the last slash.
 */
#include "program_dir.h"

#include <climits>
#include <unistd.h>

namespace qv {

std::string ProgramFile() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    // Without /proc a relative name stands in, so ProgramDir gives "./".
    if (n <= 0) return "./quorvantidel";
    // readlink writes no terminating zero, so the length comes from n.
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ProgramDir() { return FolderOf(ProgramFile()); }

}  // namespace qv
