// A whole four-SLD self-test on the real serial port against the emulator, which
// answers at once. Almost all of a self-test is fixed waiting: the waits of each
// exchange (which also pace the stabilisation polls over their 5-second spans)
// and the 500 ms settling after switching outputs on. The figure is the wall time
// of the run divided by the sum of those waits, as the clock was asked for them:
// what the program adds on top of the waits it imposes (target below 1.05).
#include <chrono>
#include <cstdio>
#include <map>

#include "driver/uSLDriverUnit.h"
#include "platform/fakes/recording_host.h"
#include "platform/posix_serial_port.h"
#include "selftest/report_document.h"
#include "selftest/self_test_sequence.h"
#include "support/emulator_process.h"

namespace {

// The system clock, counting every wait asked of it by length.
class CountingClock final : public qv::Clock {
public:
    void Sleep(int ms) override {
        ++waits_[ms];
        clock_.Sleep(ms);
    }
    qv::TDateTime Now() const override { return clock_.Now(); }
    std::int64_t MonotonicMs() const override { return clock_.MonotonicMs(); }

    void Reset() { waits_.clear(); }
    const std::map<int, int>& Waits() const { return waits_; }
    long long TotalMs() const {
        long long total = 0;
        for (const auto& [ms, count] : waits_) total += static_cast<long long>(ms) * count;
        return total;
    }

private:
    qv::SystemClock clock_;
    std::map<int, int> waits_;
};

}  // namespace

int main() {
    qv::test::EmulatorProcess emu({"--model", "QVM-Q", "--stabilise-ms", "300", "--noise", "no"});
    if (!emu.Running()) {
        std::fprintf(stderr, "the emulator did not start\n");
        return 1;
    }
    qv::PosixSerialPort port;
    CountingClock clock;
    qv::RecordingHost host;
    qv::TSLDriver driver(port, clock, host);
    driver.Open(emu.LinkPath());
    if (!driver.DeviceValid || driver.ChannelCount != 4) {
        std::fprintf(stderr, "no four-SLD instrument at %s\n", emu.LinkPath().c_str());
        return 1;
    }

    clock.Reset();  // only the run's own waits count, not those of opening the port
    emu.ClearReceived();
    qv::ReportDocument report;
    qv::SelfTestSequence sequence(driver, clock, report, {});
    const auto start = std::chrono::steady_clock::now();
    sequence.Run();
    const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    const double waitsMs = static_cast<double>(clock.TotalMs());
    std::printf("four-SLD self-test against the emulator (answering at once)\n");
    std::printf("  wall time          %10.1f ms\n", wallMs);
    std::printf("  fixed waits        %10.1f ms\n", waitsMs);
    for (const auto& [ms, count] : clock.Waits()) std::printf("    %5d ms x %d\n", ms, count);
    std::printf("  commands sent      %10zu\n", emu.ReceivedTexts().size());
    std::printf("  report lines       %10zu\n", report.Lines().size());
    std::printf("  device still valid %10s\n", driver.DeviceValid ? "yes" : "no");
    std::printf("ratio wall / fixed waits: %.4f (target < 1.05)\n", wallMs / waitsMs);
    driver.Close();
    return 0;
}
