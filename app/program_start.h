// What the program entry does before and right after the application object:
// the command line, the display check, where the files go, and how the program
// names itself to the desktop.
#pragma once

#include <optional>
#include <string>

#include "platform/file_locations.h"

namespace qv {

struct RunRequest {
    FileLocations files;
    std::string portForThisRun;
    bool serviceView = false;
};

// Reads the command line and the environment, before any Qt application object
// exists. Returns the exit code when the program ends here: 0 after --help or
// --version, 2 for a command line it does not understand, 1 when there is no
// display; each has printed its text. Otherwise fills run and creates the
// folders of the files.
std::optional<int> PrepareRun(int argc, char* argv[], RunRequest& run);

// Application name and version, desktop entry name and window icon; called once
// the application object exists.
void SetProgramIdentity();

// The window icon: the SVG drawn for the desktop on Linux; on Windows the .exe's
// own icon resource, which Windows and Explorer show anyway.
void SetProgramIcon();

}  // namespace qv
