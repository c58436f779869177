// Where the program keeps its files. A portable copy keeps them beside the
// program file, as it always has; an installed program, whose folder the user
// cannot write, keeps them in the user's XDG folders:
//   configuration  $XDG_CONFIG_HOME/quorvantidel/quorvantidel.ini  (~/.config/...)
//   record file    $XDG_DATA_HOME/quorvantidel/Quorvantidel.dat    (~/.local/share/...)
//   trace log      $XDG_DATA_HOME/quorvantidel/<program name>.err
// or on Windows all three in %APPDATA%\Quorvantidel\.
// This is the one place that decides it; everyone else asks FileLocations.
#pragma once

#include <functional>
#include <string>

namespace qv {

inline constexpr const char* kConfigFileName = "quorvantidel.ini";
inline constexpr const char* kRecordFileName = "Quorvantidel.dat";
// The folder of the program's own under the user's configuration and data folders.
inline constexpr const char* kUserFolderName = "quorvantidel";
// The file name of the desktop entry an install puts in share/applications/,
// beside bin/: its presence there marks an installed program.
extern const char kDesktopEntryName[];
// The rule below in words, for the programs' help texts.
extern const char kFileLocationRule[];

struct FileLocations {
    std::string configFile;
    std::string recordFile;
    std::string traceLog;
};

// Everything beside the program file; the trace log is the program file with its
// extension replaced by ".err".
FileLocations BesideProgram(const std::string& programFile);

// What the decision is made from: the program file and the environment
// (empty texts for unset variables).
struct LocationInputs {
    std::string programFile;
    std::string home;           // $HOME, or the user's home from the user database
    std::string xdgConfigHome;  // $XDG_CONFIG_HOME
    std::string xdgDataHome;    // $XDG_DATA_HOME
};

// What the decision asks of the file system.
struct FolderProbe {
    std::function<bool(const std::string& folder)> writable;
    std::function<bool(const std::string& path)> exists;
};

// Beside the program when its folder can be written and is not an installed
// program's bin/ folder (root can write /usr/bin, but an installed program's
// files do not belong there); otherwise the user's XDG folders. XDG variables
// that are not absolute paths are ignored, as the XDG rules ask.
FileLocations DecideFileLocations(const LocationInputs& inputs, const FolderProbe& probe);

// Windows: beside the program when its folder can be written and the installer
// did not put it there (its uninstaller lies beside it: an administrator can
// write Program Files, but an installed program's files do not belong there);
// otherwise in the user's %APPDATA%\Quorvantidel\. Without %APPDATA% the
// program folder is the only place known.
inline constexpr const char* kWindowsUserFolderName = "Quorvantidel";
inline constexpr const char* kUninstallerName = "Uninstall.exe";
FileLocations DecideWindowsFileLocations(const std::string& programFile, const std::string& appData,
                                         const FolderProbe& probe);

// The decision for this process: its program file, its environment and the real
// file system.
FileLocations SystemFileLocations();
// The same for a program file that is not this process's own: a module loaded
// into another program (Python) keeps the files of the programs it lies beside.
FileLocations SystemFileLocations(const std::string& programFile);
// The files of an installed program, whatever its folder: the user's folders
// (without %APPDATA%, the program folder). For a library with no program beside
// it (a Python package installed on its own), which shares the user's files with
// the installed programs.
FileLocations UserFileLocations(const std::string& programFile);

// Creates the folders the files lie in when they are missing (private to the
// user, mode 0700, as the XDG rules ask). A folder that cannot be made is left
// to the first write of a file there, which reports it.
void CreateFolders(const FileLocations& files);

}  // namespace qv
