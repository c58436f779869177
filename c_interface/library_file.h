// The path of the library's own file: the programs' files are found from there
// (connection/script_settings.h), whichever program loaded it. One file per
// system: posix_library_file.cpp, win32_library_file.cpp.
#pragma once

#include <string>

namespace qv::capi {

std::string LibraryFile();

}  // namespace qv::capi
