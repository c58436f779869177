// The command-line program's entry: the system's locale and port list from Qt
// Core and Qt Serial Port (no window system is touched), the files where the
// window program keeps them, then the command.
#include <QLocale>

#include "cli.h"
#include "system_locale/system_locale.h"
#include "portlist/system_port_lister.h"
#include "stop_signal.h"

int main(int argc, char* argv[]) {
    qv::cli::InstallStopHandlers();
    const std::vector<std::string> args(argv + 1, argv + argc);
    qv::SystemPortLister ports;
    const qv::cli::ProgramEnvironment environment{qv::LocaleFrom(QLocale::system()), qv::SystemFileLocations(), ports};
    return qv::cli::RunCli(args, environment);
}
