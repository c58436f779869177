/*
 * Hands paths unchanged to fopen and access; failures leave their reason in errno.
 */
#include <unistd.h>

#include "file_access.h"

namespace qv {

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

int AccessFile(const std::string& path, int mode) { return ::access(path.c_str(), mode); }

}  // namespace qv
