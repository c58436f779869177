// Program entry: reads the command line, creates the four windows hidden, in
// order, shows the main window and runs the message loop until the main window
// has closed.
#include <QApplication>

#include "close_on_signal.h"
#include "program_start.h"
#include "console/program_windows.h"
#include "shared_ui/qt_dialogs.h"
#include "shared_ui/qt_host.h"
#include "system_locale/system_locale.h"
#include "platform/clock.h"
#include "platform/system_serial_port.h"
#include "portlist/system_port_lister.h"

int main(int argc, char* argv[]) {
    qv::RunRequest run;
    if (const std::optional<int> exitCode = qv::PrepareRun(argc, argv, run)) return *exitCode;
    QApplication app(argc, argv);
    qv::SetProgramIdentity();

    qv::SystemSerialPort port;
    qv::SystemClock clock;
    qv::QtHost host;
    qv::QtDialogs dialogs;
    qv::SystemPortLister portList;
    qv::AppContext context{port,
                           clock,
                           host,
                           dialogs,
                           run.files,
                           qv::LocaleFrom(QLocale::system()),
                           portList,
                           run.portForThisRun,
                           run.serviceView};

    qv::ProgramWindows windows(context);
    qv::TMainForm& mainForm = windows.mainForm;

    qv::CloseOnTerminationSignals(mainForm);
    mainForm.show();
    // A termination signal during the start-up connection has closed the window already.
    if (!mainForm.isVisible()) return 0;
    return QApplication::exec();
}
