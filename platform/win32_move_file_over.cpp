#include <windows.h>

#include "move_file_over.h"
#include "win32_error_text.h"
#include "win32_wide_text.h"

namespace qv {

// The C runtime's rename refuses an existing target on Windows; the system's own
// move replaces it.
std::string MoveFileOver(const std::string& from, const std::string& to) {
    if (!::MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Win32ErrorText(::GetLastError());
    return std::string();
}

}  // namespace qv
