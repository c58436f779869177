/*
 * Opens and checks files through the C runtime's wide-character calls, so UTF-8 paths outside the
 * ANSI code page work.
 */
#include <io.h>

#include "file_access.h"
#include "win32_wide_text.h"

namespace qv {

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return ::_wfopen(WideFromUtf8(path).c_str(), WideFromUtf8(mode).c_str());
}

int AccessFile(const std::string& path, int mode) { return ::_waccess(WideFromUtf8(path).c_str(), mode); }

}  // namespace qv
