// The command-line program's entry on Windows: the user's locale and the COM
// ports from Windows itself, so the program needs no Qt and no DLL beside it;
// the files where the window program keeps them (platform/file_locations.h); the
// command line in UTF-8 as every text of the program; then the command.
#include <windows.h>

#include "cli.h"
#include "platform/file_locations.h"
#include "platform/win32_command_line.h"
#include "platform/win32_port_list.h"
#include "platform/win32_system_locale.h"
#include "stop_signal.h"
#include "win32_console_control.h"

namespace {

// The program writes UTF-8 (names from the instrument, the degree sign); the
// console shows it as such while the program runs and goes back to its own code
// page afterwards. Without a console (output to a file or a pipe) nothing changes.
class Utf8Console {
public:
    Utf8Console() : previous_(::GetConsoleOutputCP()) {
        if (previous_ != 0) ::SetConsoleOutputCP(CP_UTF8);
    }
    ~Utf8Console() {
        if (previous_ != 0) ::SetConsoleOutputCP(previous_);
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    UINT previous_;
};

int RunWithUtf8Console() {
    const Utf8Console console;
    std::vector<std::string> args = qv::CommandLineWords();
    if (!args.empty()) args.erase(args.begin());  // the program's own name
    qv::Win32PortLister ports;
    const qv::cli::ProgramEnvironment environment{qv::SystemLocale(), qv::SystemFileLocations(), ports};
    return qv::cli::RunCli(args, environment);
}

}  // namespace

int main() {
    qv::cli::InstallStopHandlers();
    const int code = RunWithUtf8Console();
    // A closed console window holds the program's end until now.
    qv::cli::ProgramConsoleControl().CommandEnded();
    return code;
}
