// The system's text for a Win32 error code, as a message box or the trace log
// shows it: one line, without the line end the system puts after it.
#pragma once

#include <string>

namespace qv {

std::string Win32ErrorText(unsigned long code);

}  // namespace qv
