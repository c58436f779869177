// What the windows are given in the end-to-end tests against the emulator: the real
// serial port and the system clock, scripted boxes, and a fresh temporary program
// folder. Tests name the members they use:
//     RealLinkContext<> real;
//     auto& context = real.context;
#pragma once

#include <QCoreApplication>

#include <string>
#include <vector>

#include "shared_ui/app_context.h"
#include "platform/clock.h"
#include "platform/fakes/fake_port_lister.h"
#include "platform/fakes/recording_host.h"
#include "platform/posix_serial_port.h"
#include "support/fake_dialogs.h"
#include "support/temp_dir.h"

namespace qv::test {

// Lets the real event loop run where the driver lets waiting messages run.
class EventLoopHost final : public Host {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    std::vector<std::string> messages;
};

template <typename HostType = RecordingHost>
struct RealLinkContext {
    TempDir dir;
    PosixSerialPort port;
    SystemClock clock;
    HostType host;
    FakeDialogs dialogs;
    FakePortLister portList;
    AppContext context{port,     clock, host, dialogs, BesideProgram(dir.path.string() + "/quorvantidel"), Locale{}, portList};
};

}  // namespace qv::test
