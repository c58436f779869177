/*
 * Splits the process's UTF-16 command line with the system's parser and converts each word to
 * UTF-8; a failed split gives an empty vector.
 */
#include "win32_command_line.h"

#include <windows.h>

#include <shellapi.h>

#include "win32_wide_text.h"

namespace qv {

std::vector<std::string> CommandLineWords() {
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> result;
    if (!words) return result;
    for (int i = 0; i < count; ++i) result.push_back(Utf8FromWide(words[i]));
    ::LocalFree(words);
    return result;
}

}  // namespace qv
