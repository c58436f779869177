#include "win32_error_text.h"

#include <windows.h>

#include "win32_wide_text.h"

namespace qv {

// Asked in UTF-16 and handed on in UTF-8, as every text of the programs: the
// ANSI form would garble the text of a system in another language.
std::string Win32ErrorText(unsigned long code) {
    wchar_t buffer[512];
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                               MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, sizeof buffer / sizeof *buffer,
                               nullptr);
    while (n > 0 && (buffer[n - 1] == L'\r' || buffer[n - 1] == L'\n' || buffer[n - 1] == L' ')) --n;
    if (n == 0) return "System error " + std::to_string(code);
    return Utf8FromWide(std::wstring_view(buffer, n));
}

}  // namespace qv
