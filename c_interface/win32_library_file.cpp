#include <windows.h>

#include "library_file.h"
#include "platform/win32_wide_text.h"

namespace qv::capi {

std::string LibraryFile() {
    HMODULE module = nullptr;
    // The address of a function of this library names the DLL, wherever it was loaded from.
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(&LibraryFile), &module))
        return "quorvantidel.dll";
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return "quorvantidel.dll";
        if (n < buffer.size()) return Utf8FromWide(std::wstring_view(buffer.data(), n));
        buffer.resize(buffer.size() * 2);  // cut off: the path is longer than the buffer
    }
}

}  // namespace qv::capi
