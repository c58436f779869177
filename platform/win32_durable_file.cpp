#include <windows.h>

#include "durable_file.h"
#include "win32_error_text.h"

namespace qv {

namespace {

std::wstring Wide(const std::string& utf8) {
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

}  // namespace

std::string FlushFileToDisk(const std::string& path) {
    const HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Win32ErrorText(::GetLastError());
    const bool flushed = ::FlushFileBuffers(file) != 0;
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    return flushed ? std::string() : Win32ErrorText(error);
}

// The move itself is written through (MoveFileOver asks for it): a folder has
// nothing more to flush on Windows.
std::string FlushFolderOfFileToDisk(const std::string&) { return std::string(); }

}  // namespace qv
