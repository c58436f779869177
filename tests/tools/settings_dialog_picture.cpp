// Shows the settings dialog over a made-up port list with a USB serial converter,
// for the README's picture on machines without such a device (see
// scripts/settings-screenshot.sh). The list is fake; the dialog is the program's.
#include <QApplication>

#include <cstdio>
#include <fstream>

#include "shared_ui/qt_dialogs.h"
#include "shared_ui/qt_host.h"
#include "platform/clock.h"
#include "platform/fakes/fake_port_lister.h"
#include "platform/posix_serial_port.h"
#include "settings/SettingsUnit.h"
#include "support/temp_dir.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvantidel"));

    qv::FakePortLister portList;
    qv::PortEntry usb{"ttyUSB0", "/dev/ttyUSB0"};
    usb.description = "FT231X USB UART";
    usb.manufacturer = "FTDI";
    usb.serialNumber = "DN04QV7K";
    usb.vendorId = 0x0403;
    usb.productId = 0x6015;
    usb.byIdPath = "/dev/serial/by-id/usb-FTDI_FT231X_USB_UART_DN04QV7K-if00-port0";
    qv::PortEntry acm{"ttyACM0", "/dev/ttyACM0"};
    acm.description = "Arduino Uno";
    acm.manufacturer = "Arduino (www.arduino.cc)";
    acm.serialNumber = "75735323233351F0B1C1";
    acm.vendorId = 0x2341;
    acm.productId = 0x0043;
    portList.entries = {qv::PortEntry{"ttyS0", "/dev/ttyS0"}, usb, acm};

    qv::test::TempDir dir;
    std::ofstream(dir.path / "quorvantidel.ini") << "[COMPORT]\nNAME=" << usb.byIdPath << "\n";
    qv::PosixSerialPort port;
    qv::SystemClock clock;
    qv::QtHost host;
    qv::QtDialogs dialogs;
    qv::AppContext context{port, clock, host, dialogs, qv::BesideProgram(dir.path.string() + "/quorvantidel"), qv::Locale{}, portList};

    qv::TSettingsForm settings(context);
    settings.show();
    return QApplication::exec();
}
