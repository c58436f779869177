// How soon the instrument is found again after it returns: the emulator is
// unplugged and plugged in again, and the reconnect is ticked every 50 ms as the
// poll cycle does. Prints, per cycle, the time from the return to the first
// identified reply and to the first routine query answered under remote control.
#include <chrono>
#include <cstdio>
#include <thread>

#include "driver/commands.h"
#include "driver/reconnect.h"
#include "driver/uSLDriverUnit.h"
#include "platform/fakes/recording_host.h"
#include "platform/posix_serial_port.h"
#include "support/emulator_process.h"

int main() {
    using Clock = std::chrono::steady_clock;
    constexpr int kCycles = 5;
    constexpr int kTickMs = 50;
    qv::test::EmulatorProcess emu({"--model", "QVM-D", "--remote", "--noise", "no"});
    qv::PosixSerialPort port;
    qv::SystemClock clock;
    qv::RecordingHost host;
    qv::TSLDriver driver(port, clock, host);
    driver.Open(emu.LinkPath());
    if (!driver.DeviceValid) {
        std::printf("no instrument on %s\n", emu.LinkPath().c_str());
        return 1;
    }
    driver.HandleReply(driver.Query(qv::cmd::RemoteUsb()));
    qv::TReconnect reconnect(driver, clock, nullptr);
    std::printf("cycle  identified[ms]  first routine query[ms]\n");
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        emu.Control("unplug");
        driver.GetLine();
        // Away for a moment, ticked as the poll cycle would.
        for (int i = 0; i < 10; ++i) {
            reconnect.Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
        }
        emu.Control("replug");
        const auto back = Clock::now();
        const auto giveUp = back + std::chrono::seconds(20);
        while (!reconnect.Tick() && Clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
        const auto identified = Clock::now();
        if (!driver.DeviceValid) {
            std::printf("%5d  not found within 20 s\n", cycle);
            return 1;
        }
        if (driver.RemoteBeforeLoss) driver.HandleReply(driver.Query(qv::cmd::RemoteUsb()));
        driver.RemoteBeforeLoss = false;
        driver.Request(qv::cmd::ChannelStates());
        const auto queried = Clock::now();
        const auto ms = [&](Clock::time_point t) {
            return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(t - back).count());
        };
        std::printf("%5d  %14lld  %23lld%s\n", cycle, ms(identified), ms(queried),
                    driver.RemoteMode && driver.DeviceValid ? "" : "  (not under remote control)");
    }
    driver.Close();
    return 0;
}
