// Whether a window can be opened at all. Asked before the application object
// exists: without a display Qt aborts with its own message while making it.
#pragma once

#include <functional>
#include <string>

namespace qv {

// Reads an environment variable; empty when unset.
using EnvironmentReader = std::function<std::string(const char* name)>;

// Empty when a display is there (or the Qt platform chosen needs none, such as
// "offscreen"); otherwise the one line that tells the user why no window opens.
std::string MissingDisplayMessage(const EnvironmentReader& environment);

// The same for this process's environment; always empty on Windows, whose
// desktop is there whenever a program runs in the user's session.
std::string MissingDisplayMessage();

}  // namespace qv
