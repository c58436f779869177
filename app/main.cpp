// Program entry: creates the four windows hidden, in order, shows the main window
// and runs the message loop until the main window has closed.
#include <QApplication>
#include <QSerialPortInfo>

#include <algorithm>

#include "close_on_signal.h"
#include "console/MainUnit.h"
#include "console/qt_dialogs.h"
#include "console/qt_host.h"
#include "console/system_locale.h"
#include "platform/clock.h"
#include "platform/posix_serial_port.h"
#include "platform/program_dir.h"
#include "selftest/SelfTestUnit.h"
#include "service/ServiceModeUnit.h"
#include "settings/SettingsUnit.h"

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

    qv::PosixSerialPort port;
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

    qv::TMainForm mainForm(context);
    qv::TSettingsForm settingsForm(context);
    qv::TServiceModeForm serviceModeForm(mainForm);
    qv::TSelfTestForm selfTestForm(context);
    mainForm.SettingsForm = &settingsForm;
    mainForm.ServiceModeForm = &serviceModeForm;
    mainForm.SelfTestForm = &selfTestForm;
    // Only the main window's closing ends the program.
    for (QWidget* window : {static_cast<QWidget*>(&settingsForm), static_cast<QWidget*>(&serviceModeForm),
                            static_cast<QWidget*>(&selfTestForm)})
        window->setAttribute(Qt::WA_QuitOnClose, false);

    qv::CloseOnTerminationSignals(mainForm);
    mainForm.show();
    // A termination signal during the start-up connection has closed the window already.
    if (!mainForm.isVisible()) return 0;
    return QApplication::exec();
}
