// The self-test sequence against a scripted instrument on the fake port and the
// virtual clock: the driver is opened and identified, and every later command
// goes to the instrument's answers.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/uSLDriverUnit.h"
#include "platform/fakes/fake_serial_port.h"
#include "platform/fakes/recording_host.h"
#include "platform/fakes/virtual_clock.h"
#include "selftest/report_document.h"
#include "selftest/self_test_sequence.h"
#include "support/scripted_instrument.h"

namespace qv::test {

// Runs of one repeated command shown once with their count ("UC? x100"), so a
// list of commands with long polls stays readable.
inline std::vector<std::string> Compressed(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines.size();) {
        std::size_t j = i;
        while (j < lines.size() && lines[j] == lines[i]) ++j;
        out.push_back(j - i > 1 ? lines[i] + " x" + std::to_string(j - i) : lines[i]);
        i = j;
    }
    return out;
}

class SelfTestFixture : public ::testing::Test {
protected:
    SelfTestFixture() : port(clock), driver(port, clock, host) {}

    // Makes the instrument and opens the driver on it; the driver knows the
    // control mode the way the main window would have learnt it.
    ScriptedInstrument& Connect(int channels, bool attenuator, bool remote) {
        instrument = std::make_unique<ScriptedInstrument>(clock, channels, attenuator);
        instrument->remote = remote;
        instrument->Attach(port);
        driver.Open("ttyUSB0");
        driver.RemoteMode = remote;
        port.ClearWritten();
        // The report's date line does not depend on how long opening took.
        clock.Advance(60000 - clock.ElapsedMs() % 60000);
        return *instrument;
    }

    SelfTestSequence::Outcome RunSequence(const StopRequest* stop = nullptr) {
        SelfTestSequence sequence(driver, clock, report, [this] { ++saveOffers; }, stop);
        return sequence.Run();
    }

    std::vector<std::string> Commands() const { return Compressed(port.WrittenLines()); }
    const std::vector<std::string>& ReportLines() const { return report.Lines(); }

    VirtualClock clock;
    FakeSerialPort port;
    RecordingHost host;
    TSLDriver driver;
    std::unique_ptr<ScriptedInstrument> instrument;
    ReportDocument report;
    int saveOffers = 0;
};

}  // namespace qv::test
