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

std::string FolderOf(const std::string& path) {
    const auto separator = LastSeparator(path);
    return separator == std::string::npos ? std::string(".\\") : path.substr(0, separator + 1);
}

std::string FileNameOf(const std::string& path) {
    const auto separator = LastSeparator(path);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string ProgramDir() { return FolderOf(ProgramFile()); }

}  // namespace qv
