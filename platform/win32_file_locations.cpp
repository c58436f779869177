// Windows keeps the program's files beside the program file, as the program
// always has there: a copy in a folder of its own carries its configuration,
// record file and trace log with it. An installed copy keeps them in the user's
// %APPDATA%\Quorvantidel\ instead.
#include "file_locations.h"

#include <windows.h>

#include "program_dir.h"
#include "win32_wide_text.h"

namespace qv {

const char kFileLocationRule[] =
    "beside the program file when its folder can be written and it was not installed,\n"
    "otherwise in %APPDATA%\\Quorvantidel\\";

namespace {

std::string TraceLogName(const std::string& programFile) {
    std::string name = FileNameOf(programFile);
    if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    return name + ".err";
}

std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder;
}

// Windows' access rights are not the file mode bits: the one sure answer is a
// file made there, gone again when its handle closes.
bool FolderWritable(const std::string& folder) {
    const std::string probe = folder + "quorvantidel-write-check-" + std::to_string(::GetCurrentProcessId()) + ".tmp";
    const HANDLE file = ::CreateFileW(WideFromUtf8(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(file);
    return true;
}

bool Exists(const std::string& path) {
    return ::GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Read from the process's own environment block: the C runtime's copy holds
// the ANSI form, which loses a user name outside the code page.
std::string Environment(const wchar_t* name) {
    std::wstring value(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) return std::string();
        if (n < value.size()) return Utf8FromWide(std::wstring_view(value.data(), n));
        value.resize(n);  // n counts the closing zero when the buffer was too small
    }
}

}  // namespace

FileLocations BesideProgram(const std::string& programFile) {
    const std::string folder = FolderOf(programFile);
    return {folder + kConfigFileName, folder + kRecordFileName, folder + TraceLogName(programFile)};
}

FileLocations DecideWindowsFileLocations(const std::string& programFile, const std::string& appData,
                                         const FolderProbe& probe) {
    const std::string programFolder = FolderOf(programFile);
    const bool installed = probe.exists(programFolder + kUninstallerName);
    if ((!installed && probe.writable(programFolder)) || appData.empty()) return BesideProgram(programFile);
    const std::string folder = WithSeparator(appData) + kWindowsUserFolderName + "\\";
    return {folder + kConfigFileName, folder + kRecordFileName, folder + TraceLogName(programFile)};
}

FileLocations SystemFileLocations() { return SystemFileLocations(ProgramFile()); }

FileLocations SystemFileLocations(const std::string& programFile) {
    return DecideWindowsFileLocations(programFile, Environment(L"APPDATA"), FolderProbe{FolderWritable, Exists});
}

FileLocations UserFileLocations(const std::string& programFile) {
    const FolderProbe notWritable{[](const std::string&) { return false; }, [](const std::string&) { return false; }};
    return DecideWindowsFileLocations(programFile, Environment(L"APPDATA"), notWritable);
}

// The program folder is there already; %APPDATA%\Quorvantidel\ is made on the
// first run. A folder that cannot be made is left to the first write of a file
// there, which reports it.
void CreateFolders(const FileLocations& files) {
    for (const std::string* file : {&files.configFile, &files.recordFile, &files.traceLog}) {
        std::string folder = FolderOf(*file);
        while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
        if (!folder.empty() && !Exists(folder)) ::CreateDirectoryW(WideFromUtf8(folder).c_str(), nullptr);
    }
}

}  // namespace qv
