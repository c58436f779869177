#include <windows.h>

#include "durable_file.h"
#include "win32_error_text.h"
#include "win32_wide_text.h"

namespace qv {

std::string FlushFileToDisk(const std::string& path) {
    const HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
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
