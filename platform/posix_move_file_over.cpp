/*
 * Uses rename(), which replaces the target atomically but fails across filesystems.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "move_file_over.h"

namespace qv {

std::string MoveFileOver(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return std::strerror(errno);
    return std::string();
}

}  // namespace qv
