// The main window on the fake port, virtual clock, recording host and scripted
// dialogs, with its program folder in a fresh temporary directory. The window is
// not shown: tests call its handlers (FormShow, Timer1Timer, clicks) directly.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "console/MainUnit.h"
#include "platform/fakes/fake_port_lister.h"
#include "platform/fakes/fake_serial_port.h"
#include "platform/fakes/recording_host.h"
#include "platform/fakes/virtual_clock.h"
#include "support/fake_dialogs.h"
#include "support/temp_dir.h"

namespace qv::test {

class MainFormFixture : public ::testing::Test {
protected:
    MainFormFixture()
        : port(clock),
          context{port, clock, host, dialogs, BesideProgram(dir.path.string() + "/quorvantidel"), Locale{}, portList} {
        portList.entries = {PortEntry{"ttyS0", "/dev/ttyS0"}, PortEntry{"ttyUSB0", "/dev/ttyUSB0"}};
    }

    // Creates the window (FormCreate runs in its constructor).
    TMainForm& CreateForm() {
        form = std::make_unique<TMainForm>(context);
        return *form;
    }

    // Writes quorvantidel.ini in the program folder.
    void WriteIni(const std::string& text) {
        std::ofstream(dir.path / "quorvantidel.ini", std::ios::binary) << text;
    }

    // Runs n poll ticks, advancing the virtual clock by the timer interval each time.
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            clock.Advance(20);
            form->Timer1Timer();
        }
    }

    TempDir dir;
    VirtualClock clock;
    FakeSerialPort port;
    RecordingHost host;
    FakeDialogs dialogs;
    FakePortLister portList;
    AppContext context;
    std::unique_ptr<TMainForm> form;
};

}  // namespace qv::test
