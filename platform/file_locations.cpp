/*
 * Decides where the configuration, the record file and the trace log go. SystemFileLocations and
 * UserFileLocations collect the program path, the home folder and the XDG variables;
 * DecideFileLocations turns them into three full paths and asks the file system only through the
 * two probe functions it is handed. Deciding creates nothing: missing folders are made in
 * CreateFolders, which has to run before the first write into a new user folder.
 */
#include "file_locations.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "program_dir.h"

namespace qv {

const char kDesktopEntryName[] = QV_DESKTOP_ENTRY;
const char kFileLocationRule[] =
    "beside the program file when its folder can be written,\n"
    "otherwise in $XDG_CONFIG_HOME/quorvantidel/ and $XDG_DATA_HOME/quorvantidel/";

namespace {

// The trace log's name: the program file's name with ".err" for its extension.
std::string TraceLogName(const std::string& programFile) {
    std::string name = FileNameOf(programFile);
    if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    return name + ".err";
}

bool Absolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // The size test in the loop keeps the root: "/a//" becomes "/a", but "/" stays "/".
    return path;
}

// An XDG base folder: the variable when it holds an absolute path, otherwise the
// default under the home folder; empty when neither is known.
std::string BaseFolder(const std::string& variable, const std::string& home, const char* defaultBelowHome) {
    // A relative variable counts as unset: with "conf" and the home "/home/u/" the result is
    // "/home/u/.config".
    if (Absolute(variable)) return WithoutTrailingSeparators(variable);
    if (Absolute(home)) return WithoutTrailingSeparators(home) + defaultBelowHome;
    return std::string();
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string HomeFolder() {
    std::string home = Environment("HOME");
    if (Absolute(home)) return home;
    // getpwuid returns null for a user id without an entry, so the result can be empty; callers
    // have to cope with that.
    const passwd* user = ::getpwuid(::getuid());
    return user && user->pw_dir ? std::string(user->pw_dir) : std::string();
}

void MakeFolders(const std::string& folder) {
    // The search starts at 1 to skip the leading slash: "/a/b/c" makes "/a", "/a/b" and, after the
    // loop, "/a/b/c". Results are ignored because a folder that exists already makes mkdir fail
    // and keeps its mode.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        ::mkdir(folder.substr(0, slash).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
}

}  // namespace

FileLocations BesideProgram(const std::string& programFile) {
    // The names are appended without a separator, so the folder text has to bring its own trailing
    // slash.
    const std::string folder = FolderOf(programFile);
    return {folder + kConfigFileName, folder + kRecordFileName, folder + TraceLogName(programFile)};
}

FileLocations DecideFileLocations(const LocationInputs& inputs, const FolderProbe& probe) {
    const std::string programFolder = FolderOf(inputs.programFile);
    const bool installed = probe.exists(programFolder + "../share/applications/" + kDesktopEntryName);
    // The installed test comes first, so a writable bin/ folder never wins over the user's
    // folders.
    if (!installed && probe.writable(programFolder)) return BesideProgram(inputs.programFile);

    const std::string configHome = BaseFolder(inputs.xdgConfigHome, inputs.home, "/.config");
    const std::string dataHome = BaseFolder(inputs.xdgDataHome, inputs.home, "/.local/share");
    // No home folder at all: the program folder is the only place known, and
    // writing there reports why it fails.
    if (configHome.empty() || dataHome.empty()) return BesideProgram(inputs.programFile);

    const std::string configFolder = configHome + "/" + kUserFolderName + "/";
    const std::string dataFolder = dataHome + "/" + kUserFolderName + "/";
    return {configFolder + kConfigFileName, dataFolder + kRecordFileName, dataFolder + TraceLogName(inputs.programFile)};
}

FileLocations SystemFileLocations() { return SystemFileLocations(ProgramFile()); }

FileLocations SystemFileLocations(const std::string& programFile) {
    const LocationInputs inputs{programFile, HomeFolder(), Environment("XDG_CONFIG_HOME"),
                                Environment("XDG_DATA_HOME")};
    // Creating a file in a folder takes both write and search permission, hence W_OK and X_OK
    // together.
    const FolderProbe probe{
        [](const std::string& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; },
        [](const std::string& path) {
            struct stat st {};
            return ::stat(path.c_str(), &st) == 0;
        },
    };
    return DecideFileLocations(inputs, probe);
}

FileLocations UserFileLocations(const std::string& programFile) {
    const LocationInputs inputs{programFile, HomeFolder(), Environment("XDG_CONFIG_HOME"),
                                Environment("XDG_DATA_HOME")};
    // Answering no to both questions rules out the program folder, so the decision falls through
    // to the user's folders.
    return DecideFileLocations(inputs, {[](const std::string&) { return false; }, [](const std::string&) { return false; }});
}

void CreateFolders(const FileLocations& files) {
    for (const std::string* file : {&files.configFile, &files.recordFile, &files.traceLog}) {
        const std::string folder = WithoutTrailingSeparators(FolderOf(*file));
        // A relative or empty folder is skipped, as it would be created under whatever the current
        // directory is.
        if (Absolute(folder)) MakeFolders(folder);
    }
}

}  // namespace qv
