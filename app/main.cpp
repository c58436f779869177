// Program entry: creates the four windows hidden, in order, shows the main window
// and runs the message loop until the main window has closed.
#include <QApplication>
#include <QSerialPortInfo>

#include <algorithm>

#include "close_on_signal.h"
#include "console/program_windows.h"
#include "console/qt_dialogs.h"
#include "console/qt_host.h"
#include "console/system_locale.h"
#include "platform/clock.h"
#include "platform/program_dir.h"
#include "platform/system_serial_port.h"

namespace {

std::vector<std::string> SerialPortsPresent() {
    std::vector<std::string> names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) names.push_back(info.portName().toStdString());
    return names;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvantidel"));

    qv::SystemSerialPort port;
    qv::SystemClock clock;
    qv::QtHost host;
    qv::QtDialogs dialogs;
    qv::AppContext context{port,
                           clock,
                           host,
                           dialogs,
                           qv::ProgramDir(),
                           qv::TraceLogPath(),
                           qv::LocaleFrom(QLocale::system()),
                           SerialPortsPresent};

    qv::ProgramWindows windows(context);
    qv::TMainForm& mainForm = windows.mainForm;

    qv::CloseOnTerminationSignals(mainForm);
    mainForm.show();
    // A termination signal during the start-up connection has closed the window already.
    if (!mainForm.isVisible()) return 0;
    return QApplication::exec();
}
