// The emulator as the self-test's instrument: the self-test's command sequence,
// sent through the driver's Request as the self-test sends it, is answered at
// every step the way the sequence relies on, and the instrument ends as it began.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/uSLDriverUnit.h"
#include "platform/fakes/recording_host.h"
#include "platform/posix_serial_port.h"
#include "support/emulator_process.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::EmulatorProcess;

// Runs the driver against an emulator process over a real serial port and walks one long command
// sequence through it. The sequence saves the instrument's state, switches everything off, reads
// the tables, stabilises each channel, measures the outputs singly and together, and puts the
// saved state back. Each check reads the driver's fields right after a Request, so it relies on
// the reply having been taken in when Request returns. The closing checks also ask the emulator
// for its own state, which does not depend on what the driver believes.
class SelfTestCommands : public ::testing::Test {
protected:
    SelfTestCommands() : driver(port, clock, host) {}
    // Runs before the members are destroyed, so Close still has a live port and emulator, also
    // when a failed ASSERT ended the test early.
    ~SelfTestCommands() override {
        if (driver.PortHandle != -1) driver.Close();
    }

    std::string Command(const char* text, int n) { return text + std::to_string(n); }
    // The numbers are joined without a separator, so n = 1 and k = 9 after "UP" give "UP19"; both
    // must be single digits to stay unambiguous.
    std::string Command(const char* text, int n, int k) { return text + std::to_string(n) + std::to_string(k); }
    // Sends nothing itself: it looks at the driver's copy, so it is only as fresh as the last
    // reply.
    bool AnyOutputOn() {
        for (int n = 1; n <= driver.ChannelCount; ++n)
            if (driver.Channel(n).SldOn) return true;
        return false;
    }
    std::vector<std::string> State() { return emu.Control("state"); }
    bool StateHas(const std::string& line) {
        const auto s = State();
        return std::find(s.begin(), s.end(), line) != s.end();
    }

    EmulatorProcess emu{{"--model", "QVM-D", "--stabilise-ms", "300"}};
    PosixSerialPort port;
    SystemClock clock;
    RecordingHost host;
    // Declared last because it is built on port, clock and host, and so it is also destroyed
    // before them.
    TSLDriver driver;
};

TEST_F(SelfTestCommands, RunToCompletionAndLeaveTheInstrumentAsItWas) {
    ASSERT_TRUE(emu.Running());
    emu.Control("switches A2");  // SLD 2 on at the front panel, SLD 1 off
    driver.Open(emu.LinkPath());
    ASSERT_TRUE(driver.DeviceValid);
    const int channels = driver.ChannelCount;
    ASSERT_EQ(channels, 2);

    driver.Request("I");
    const bool savedRemote = driver.RemoteMode;
    ASSERT_FALSE(savedRemote);
    driver.Request("MU");
    ASSERT_TRUE(driver.RemoteMode) << "remote control accepted";

    driver.Request("US?");
    // A copy, since later replies change driver.Switches. Channel n is at index n - 1, so "A2"
    // gives {false, true, false, false}.
    const std::vector<bool> savedSwitches(driver.Switches.begin(), driver.Switches.begin() + 4);
    EXPECT_EQ(savedSwitches, (std::vector<bool>{false, true, false, false}));
    driver.Request("UC?");
    // UC9 sent with all outputs off switches them all on, hence the condition.
    if (AnyOutputOn()) driver.Request("UC9");
    // US toggles a channel, so only enabled ones get it; here that is US2 alone.
    for (int n = 1; n <= channels; ++n)
        if (driver.Channel(n).Enabled) driver.Request(Command("US", n));
    EXPECT_FALSE(driver.Switches[0] || driver.Switches[1]) << "all channels deactivated";

    driver.Request("UO");
    ASSERT_TRUE(driver.OpticalUnit.Attenuator);
    for (int n = 1; n <= channels; ++n) {
        for (int k : {0, 1, 2, 3, 4, 5, 6, 9}) driver.Request(Command("UP", n, k));
        EXPECT_GT(driver.Channel(n).ServiceTable[9].Value, 0) << "operating time of SLD " << n;
    }
    driver.Request("UL");
    EXPECT_GT(driver.PowerLimit, 0);
    driver.Request("UA?");
    // Must be read before UA0 below replaces it.
    const int savedAttenuation = driver.Attenuation;
    for (int n = 1; n <= channels; ++n)
        for (int j = 1; j <= 8; ++j) driver.Request(Command("UM", n, j));

    // Stabilisation: each channel activated in turn must read stable well within
    // the self-test's 15 seconds, and stay so.
    for (int n = 1; n <= channels; ++n) {
        // Every channel was switched off above, so this toggle switches it on, and it stays on for
        // the output measurements.
        driver.Request(Command("US", n));
        EXPECT_TRUE(EmulatorProcess::WaitFor(
            [&] {
                // The condition has to ask again at each try, or it would keep testing the same
                // old reading.
                driver.Request("UC?");
                return driver.Channel(n).TemperatureStable;
            },
            std::chrono::seconds(15)))
            << "SLD " << n << " stabilises";
        for (int poll = 0; poll < 3; ++poll) {
            driver.Request("UC?");
            EXPECT_TRUE(driver.Channel(n).TemperatureStable && !driver.Channel(n).TecError);
        }
        driver.Request(Command("UM", n, 1));
    }

    driver.Request("UA0");
    float sum = 0;
    for (int n = 1; n <= channels; ++n) {
        ASSERT_TRUE(driver.Channel(n).Enabled);
        ASSERT_FALSE(driver.InterlockOpen);
        // The first UC switches the output on and the second, at the end of the round, off again,
        // so each power reading covers one channel alone.
        driver.Request(Command("UC", n));
        EXPECT_TRUE(driver.Channel(n).SldOn) << "output of SLD " << n;
        driver.Request("UT");
        EXPECT_GT(driver.OutputPower, 0.0f);
        sum += driver.OutputPower;
        for (int j = 1; j <= 8; ++j) driver.Request(Command("UM", n, j));
        EXPECT_GT(driver.Channel(n).MonitorTable[6].Value, 0) << "I_REAL while on";
        driver.Request("UC?");
        driver.Request(Command("UC", n));
        EXPECT_FALSE(driver.Channel(n).SldOn);
    }
    driver.Request("UC9");
    EXPECT_TRUE(driver.Channel(1).SldOn && driver.Channel(2).SldOn) << "UC9 with all off: all on";
    driver.Request("UT");
    EXPECT_NEAR(driver.OutputPower, sum, 0.15f) << "all outputs together give the sum of each alone";
    driver.Request("UC9");
    EXPECT_FALSE(AnyOutputOn());
    driver.Request("UT");
    EXPECT_EQ(driver.OutputPower, 0.0f);

    // Restoring.
    if (AnyOutputOn()) driver.Request("UC9");
    if (savedAttenuation != 0) driver.Request(Command("UA", savedAttenuation));
    // Only switches that differ are toggled: both are on by now and {false, true} was saved, so
    // just US1 is sent.
    for (int k = 1; k <= 4; ++k)
        if (driver.Switches[static_cast<std::size_t>(k - 1)] != savedSwitches[static_cast<std::size_t>(k - 1)])
            driver.Request(Command("US", k));
    if (!savedRemote) driver.Request("ML");

    EXPECT_FALSE(driver.RemoteMode);
    EXPECT_TRUE(driver.DeviceValid) << "every command of the sequence was answered";
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(StateHas("switches A2")) << "enable switches as they were";
    EXPECT_TRUE(StateHas("mode local"));
    EXPECT_TRUE(StateHas("output-power 0.0"));
}

}  // namespace
}  // namespace qv
