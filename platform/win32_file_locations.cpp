// Windows keeps the program's files beside the program file, as the program
// always has there: a copy in a folder of its own carries its configuration,
// record file and trace log with it.
#include "file_locations.h"

#include "program_dir.h"

namespace qv {

namespace {

// Windows takes both separators in a path; the system's own is the backslash.
std::size_t LastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

}  // namespace

FileLocations BesideProgram(const std::string& programFile) {
    const auto separator = LastSeparator(programFile);
    const std::string folder = separator == std::string::npos ? std::string(".\\") : programFile.substr(0, separator + 1);
    std::string name = separator == std::string::npos ? programFile : programFile.substr(separator + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    return {folder + kConfigFileName, folder + kRecordFileName, folder + name + ".err"};
}

FileLocations SystemFileLocations() { return BesideProgram(ProgramFile()); }

// The files lie in the program's own folder, which is there already.
void CreateFolders(const FileLocations&) {}

}  // namespace qv
