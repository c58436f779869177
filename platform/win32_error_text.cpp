#include "win32_error_text.h"

#include <windows.h>

namespace qv {

std::string Win32ErrorText(unsigned long code) {
    char buffer[512];
    DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                               MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, sizeof buffer, nullptr);
    while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n' || buffer[n - 1] == ' ')) --n;
    if (n == 0) return "System error " + std::to_string(code);
    return std::string(buffer, n);
}

}  // namespace qv
