#include <windows.h>

#include "program_dir.h"

namespace qv {

namespace {
// Windows takes both separators in a path; the system's own is the backslash.
std::size_t LastSeparator(const std::string& path) { return path.find_last_of("\\/"); }
}  // namespace

std::string ProgramFile() {
    std::string buffer(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return "quorvantidel.exe";
        if (n < buffer.size()) return buffer.substr(0, n);
        buffer.resize(buffer.size() * 2);  // cut off: the path is longer than the buffer
    }
}

std::string ProgramDir() {
    const std::string file = ProgramFile();
    const auto separator = LastSeparator(file);
    return separator == std::string::npos ? std::string(".\\") : file.substr(0, separator + 1);
}

}  // namespace qv
