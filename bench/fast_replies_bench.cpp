// Fast replies against the emulator answering every command after 5 ms, each
// figure with the fixed waits and with fast replies:
// - a four-SLD recording step (17 queries) on the real serial port;
// - `quorvantidel-cli status` from start to printed status, and from the port's
//   opening (the probe "I" reaching the instrument) to printed status;
// - a whole four-SLD self-test over the sum of its settling waits: the 500 ms
//   after switching outputs on, as asked of the sequence's clock, and each
//   channel's temperature wait, from its activation to the end of the polls that
//   must read it stable for 5 s, as the instrument received them.
// Targets with fast replies: a step <= 200 ms, status <= 150 ms after the port is
// open, self-test / settling waits <= 1.05. Prints figures only.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/uSLDriverUnit.h"
#include "platform/fakes/recording_host.h"
#include "platform/posix_serial_port.h"
#include "recording/record_line.h"
#include "selftest/report_document.h"
#include "selftest/self_test_sequence.h"
#include "support/cli_process.h"
#include "support/emulator_process.h"

namespace {

using Steady = std::chrono::steady_clock;

const std::vector<std::string> kInstrument{"--model", "QVM-Q", "--noise", "no", "--answer-ms", "5"};

std::vector<std::string> Emulator(std::vector<std::string> more) {
    more.insert(more.begin(), kInstrument.begin(), kInstrument.end());
    return more;
}

double MsSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

double MsSinceEpoch(Steady::time_point t) {
    return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

struct Spread {
    double min, median, max;
};

Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

const char* Mode(bool fast) { return fast ? "fast replies" : "fixed waits "; }

// --- a recording step ----------------------------------------------------------------

void RecordingStep(bool fast) {
    constexpr int kSteps = 10;
    qv::test::EmulatorProcess emu(Emulator({"--remote", "--stabilise-ms", "0"}));
    qv::PosixSerialPort port;
    qv::SystemClock clock;
    qv::RecordingHost host;
    qv::TSLDriver driver(port, clock, host);
    driver.FastReplies = fast;
    driver.Open(emu.LinkPath());
    driver.RemoteMode = true;  // the emulator starts under remote control
    if (!driver.DeviceValid || driver.ChannelCount != 4) {
        std::fprintf(stderr, "no four-SLD instrument at %s\n", emu.LinkPath().c_str());
        return;
    }
    std::vector<double> ms;
    int lines = 0;
    const std::clock_t cpuStart = std::clock();
    for (int i = 0; i < kSteps; ++i) {
        const auto start = Steady::now();
        lines += ReadRecordLine(driver, clock.Now()).empty() ? 0 : 1;
        ms.push_back(MsSince(start));
    }
    // The waits sleep in the port: the processor time of a step is its own work.
    const double cpuMsPerStep = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC / kSteps;
    const Spread s = SpreadOf(ms);
    std::printf("  %s  min %7.1f  median %7.1f  max %7.1f ms   CPU %.2f ms per step   (%d of %d steps gave a line)\n",
                Mode(fast), s.min, s.median, s.max, cpuMsPerStep, lines, kSteps);
    driver.Close();
}

// --- status of the command line --------------------------------------------------------

void Status(bool fast) {
    constexpr int kRuns = 5;
    qv::test::CliProgram cli;
    qv::test::EmulatorProcess emu(Emulator({"--remote"}));
    std::vector<double> whole, afterOpen;
    for (int i = 0; i < kRuns; ++i) {
        emu.ClearReceived();
        std::vector<std::string> args{"status", "--json", "--port", emu.LinkPath()};
        if (fast) args.push_back("--fast-replies");
        const auto start = Steady::now();
        auto child = cli.Start(args);
        child->WaitForOutput([](const std::string& out) { return !out.empty() && out.back() == '\n'; });
        const auto printed = Steady::now();
        child->Finish();
        const auto received = emu.Received();
        if (received.empty()) continue;
        whole.push_back(std::chrono::duration<double, std::milli>(printed - start).count());
        afterOpen.push_back(MsSinceEpoch(printed) - received.front().ms);  // the probe came right after opening
    }
    if (whole.empty()) return;
    const Spread w = SpreadOf(whole);
    const Spread o = SpreadOf(afterOpen);
    std::printf("  %s  start to printed: median %7.1f ms   port open to printed: min %7.1f  median %7.1f  max %7.1f ms\n",
                Mode(fast), w.median, o.min, o.median, o.max);
}

// --- a whole self-test -----------------------------------------------------------------

// The sequence's own clock: the system clock, counting the waits asked of it.
class SettleClock final : public qv::Clock {
public:
    void Sleep(int ms) override {
        if (ms == qv::SelfTestSequence::kSwitchOnSettleMs) outputSettleMs += ms;
        clock_.Sleep(ms);
    }
    qv::TDateTime Now() const override { return clock_.Now(); }
    std::int64_t MonotonicMs() const override { return clock_.MonotonicMs(); }

    long long outputSettleMs = 0;

private:
    qv::SystemClock clock_;
};

// Each channel's temperature wait as the instrument saw it: from the "US n" that
// activates it (followed by the polls) to the first command after the polls.
double TemperatureWaitsMs(const std::vector<qv::test::EmulatorProcess::Line>& received) {
    double total = 0;
    for (std::size_t i = 0; i + 1 < received.size(); ++i) {
        if (received[i].text.rfind("US", 0) != 0 || received[i].text.size() != 3 || received[i + 1].text != "UC?") continue;
        std::size_t end = i + 1;
        while (end < received.size() && received[end].text == "UC?") ++end;
        if (end < received.size()) total += received[end].ms - received[i].ms;
        i = end - 1;
    }
    return total;
}

// The report without what differs from run to run: the date (its line after the
// empty first one) and the operating times.
std::vector<std::string> Comparable(const qv::ReportDocument& report) {
    std::vector<std::string> lines;
    for (std::size_t i = 2; i < report.Lines().size(); ++i)
        if (report.Lines()[i].find("TIME = ") == std::string::npos) lines.push_back(report.Lines()[i]);
    return lines;
}

std::vector<std::string> SelfTest(bool fast) {
    qv::test::EmulatorProcess emu(Emulator({"--stabilise-ms", "300"}));
    qv::PosixSerialPort port;
    qv::SystemClock driverClock;  // the exchanges' waits, apart from the sequence's own
    SettleClock clock;
    qv::RecordingHost host;
    qv::TSLDriver driver(port, driverClock, host);
    driver.FastReplies = fast;
    driver.Open(emu.LinkPath());
    if (!driver.DeviceValid || driver.ChannelCount != 4) {
        std::fprintf(stderr, "no four-SLD instrument at %s\n", emu.LinkPath().c_str());
        return {};
    }
    emu.ClearReceived();
    qv::ReportDocument report;
    qv::SelfTestSequence sequence(driver, clock, report, {});
    const auto start = Steady::now();
    sequence.Run();
    const double wallMs = MsSince(start);
    const auto received = emu.Received();
    const double temperatureMs = TemperatureWaitsMs(received);
    const double settleMs = static_cast<double>(clock.outputSettleMs) + temperatureMs;
    std::printf("  %s  wall %8.1f ms  settling %8.1f ms (outputs %lld + temperatures %.1f)  commands %zu  "
                "ratio %.3f\n",
                Mode(fast), wallMs, settleMs, clock.outputSettleMs, temperatureMs, received.size(), wallMs / settleMs);
    driver.Close();
    return Comparable(report);
}

}  // namespace

int main() {
    std::printf("four-SLD recording step (17 queries), emulator answering in 5 ms; target with fast replies <= 200 ms\n");
    for (const bool fast : {false, true}) RecordingStep(fast);

    std::printf("quorvantidel-cli status, emulator answering in 5 ms; target with fast replies <= 150 ms after the "
                "port is open\n");
    for (const bool fast : {false, true}) Status(fast);

    std::printf("four-SLD self-test over its settling waits, emulator answering in 5 ms; target with fast replies "
                "<= 1.05\n");
    const auto fixedReport = SelfTest(false);
    const auto fastReport = SelfTest(true);
    std::printf("  reports alike (but for the date and operating times): %s (%zu lines)\n",
                !fixedReport.empty() && fixedReport == fastReport ? "yes" : "no", fastReport.size());
    for (std::size_t i = 0; i < std::min(fixedReport.size(), fastReport.size()); ++i)
        if (fixedReport[i] != fastReport[i])
            std::printf("    fixed waits '%s', fast replies '%s'\n", fixedReport[i].c_str(), fastReport[i].c_str());
    return 0;
}
