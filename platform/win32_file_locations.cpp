// Windows keeps the program's files beside the program file, as the program
// always has there: a copy in a folder of its own carries its configuration,
// record file and trace log with it.
#include "file_locations.h"

#include "program_dir.h"

namespace qv {

FileLocations BesideProgram(const std::string& programFile) {
    const std::string folder = FolderOf(programFile);
    std::string name = FileNameOf(programFile);
    if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    return {folder + kConfigFileName, folder + kRecordFileName, folder + name + ".err"};
}

FileLocations SystemFileLocations() { return SystemFileLocations(ProgramFile()); }

FileLocations SystemFileLocations(const std::string& programFile) { return BesideProgram(programFile); }

// The files lie in the program's own folder, which is there already.
void CreateFolders(const FileLocations&) {}

}  // namespace qv
