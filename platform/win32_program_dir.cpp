#include <windows.h>

#include "program_dir.h"
#include "win32_wide_text.h"

namespace qv {

namespace {
// Windows takes both separators in a path; the system's own is the backslash.
std::size_t LastSeparator(const std::string& path) { return path.find_last_of("\\/"); }
}  // namespace

std::string ProgramFile() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return "quorvantidel.exe";
        if (n < buffer.size()) return Utf8FromWide(std::wstring_view(buffer.data(), n));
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
