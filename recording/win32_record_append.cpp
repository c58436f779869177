// The record file's append on Windows: the file is opened without write sharing
// for the time of the write, and a line cut short is taken back by setting the
// file's end to where it was.
#include <windows.h>

#include "platform/errors.h"
#include "platform/win32_error_text.h"
#include "platform/win32_wide_text.h"
#include "recording/record_line.h"

namespace qv {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, DWORD error) {
    throw EInOutError("I/O error: cannot " + what + " " + path + ": " + Win32ErrorText(error));
}

// Closes the handle on every way out; the sharing lock goes with it.
class FileHandle {
public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    ~FileHandle() {
        if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return h_; }
    // Closes now and reports whether the system took the data without error.
    bool Close() {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return ::CloseHandle(h) != 0;
    }

private:
    HANDLE h_;
};

// Should even this fail, the write error is still the one the operator must see.
void TakeBack(HANDLE file, LARGE_INTEGER size) {
    if (::SetFilePointerEx(file, size, nullptr, FILE_BEGIN)) ::SetEndOfFile(file);
}

}  // namespace

void AppendRecordLine(const std::string& path, const std::string& line) {
    // Readers may look at the file meanwhile; a program writing it keeps it, and
    // this append is refused, as with a locked file.
    FileHandle file(::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) Fail("open", path, ::GetLastError());
    LARGE_INTEGER before{};
    if (!::GetFileSizeEx(file.get(), &before)) Fail("open", path, ::GetLastError());
    if (!::SetFilePointerEx(file.get(), before, nullptr, FILE_BEGIN)) Fail("open", path, ::GetLastError());

    const std::string bytes = line + "\r\n";
    DWORD written = 0;
    const bool ok = ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0;
    if (!ok || written != bytes.size()) {
        const DWORD error = ok ? ERROR_DISK_FULL : ::GetLastError();
        // Half a line would shift every later field of the file: take it back.
        TakeBack(file.get(), before);
        Fail("write", path, error);
    }
    if (!file.Close()) Fail("write", path, ::GetLastError());
}

}  // namespace qv
