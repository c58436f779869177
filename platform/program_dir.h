#pragma once

#include <string>

namespace qv {

// The folder part of a path with its trailing separator; the current folder
// ("./", on Windows ".\\") for a bare name. Windows takes both separators.
std::string FolderOf(const std::string& path);
// The last part of a path: what follows its last separator.
std::string FileNameOf(const std::string& path);
// The folder of the program file with its trailing separator.
std::string ProgramDir();
// The path of the program file itself.
std::string ProgramFile();

}  // namespace qv
