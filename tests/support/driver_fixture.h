// A driver on the fake port, virtual clock and recording host, with its trace log
// in a fresh temporary folder.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/uSLDriverUnit.h"
#include "platform/fakes/fake_serial_port.h"
#include "platform/fakes/recording_host.h"
#include "platform/fakes/virtual_clock.h"
#include "support/temp_dir.h"

namespace qv::test {

class DriverFixture : public ::testing::Test {
protected:
    DriverFixture() : port(clock), driver(port, clock, host, (dir.path / "quorvantidel.err").string()) {
        driver.OnDeviceChanged = [this](TSLDriver&) { ++deviceChanged; };
    }

    // Opens the fake port with an identification waiting, under remote control if asked.
    void OpenIdentified(const std::string& identification = "I:QVM-Q:12:123456\r\n", bool remote = true) {
        port.Arrive(identification);
        driver.Open("ttyUSB0");
        driver.RemoteMode = remote;
        port.ClearWritten();
        clock.ClearSleeps();
        host.messages.clear();
        deviceChanged = 0;
    }

    std::string Log() const {
        std::ifstream in(driver.LogFileName, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    TempDir dir;
    VirtualClock clock;
    FakeSerialPort port;
    RecordingHost host;
    TSLDriver driver;
    int deviceChanged = 0;
};

}  // namespace qv::test
