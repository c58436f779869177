// The command-line program's entry: the system's locale and port list from Qt
// Core (no window system is touched), then the command.
#include <QLocale>
#include <QSerialPortInfo>

#include "cli.h"
#include "console/system_locale.h"
#include "serial_ports_text.h"
#include "stop_signal.h"

namespace {

std::string SerialPortsPresent() {
    std::vector<qv::cli::PortListing> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        qv::cli::PortListing p;
        p.name = info.portName().toStdString();
        p.path = info.systemLocation().toStdString();
        p.description = info.description().toStdString();
        p.manufacturer = info.manufacturer().toStdString();
        p.serialNumber = info.serialNumber().toStdString();
        if (info.hasVendorIdentifier()) p.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier()) p.productId = info.productIdentifier();
        ports.push_back(p);
    }
    return qv::cli::PortsText(ports);
}

}  // namespace

int main(int argc, char* argv[]) {
    qv::cli::InstallStopHandlers();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const qv::cli::ProgramEnvironment environment{qv::LocaleFrom(QLocale::system()), SerialPortsPresent};
    return qv::cli::RunCli(args, environment);
}
