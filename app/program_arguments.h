// The command line and file names as the system hands them over and the
// platform's file functions take them (platform/file_access.h): the bytes of the
// locale on Linux, UTF-8 on Windows, whose ANSI argv cannot hold a name outside
// the code page. One whole file per system: program_arguments.cpp,
// win32_program_arguments.cpp.
#pragma once

#include <QStringList>

#include <string>

namespace qv {

// The program's command line, its name first.
QStringList ProgramArguments(int argc, char* argv[]);

// A file name for the platform's file functions.
std::string PlatformFileName(const QString& name);

}  // namespace qv
