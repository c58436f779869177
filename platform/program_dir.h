#pragma once

#include <string>

namespace qv {

// The folder of the program file with its trailing separator.
std::string ProgramDir();
// The path of the program file itself.
std::string ProgramFile();

}  // namespace qv
