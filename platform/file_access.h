// Files named by the UTF-8 paths the programs hold. Each system gets the path in
// the form its own calls take: on POSIX systems the bytes as they are, on
// Windows UTF-16 through the wide calls, since the ANSI ones cannot name a file
// in a folder whose name (a user name, a lab's folder) lies outside the code
// page. One whole file per system: posix_file_access.cpp, win32_file_access.cpp.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace qv {

// As std::fopen, for a UTF-8 path; errno tells why it failed.
std::FILE* OpenFile(const std::string& path, const char* mode);

// As access(): 0 when the file is there (F_OK) or may be written (W_OK), else
// -1 with errno set.
int AccessFile(const std::string& path, int mode);

// The path for std::filesystem and the file streams.
inline std::filesystem::path FilePath(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// A path of std::filesystem back in the programs' UTF-8.
inline std::string PathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace qv
