// The program against the emulated instrument (four SLDs, attenuator fitted):
// the time from start to the first identified device, then 30 s of the poll
// cycle under remote control with the CPU time it used and the peak memory.
// Built like the program (the same windows, the real serial port and clock), in
// this process so that it can press the local/remote button.
#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "console/program_windows.h"
#include "shared_ui/qt_dialogs.h"
#include "shared_ui/qt_host.h"
#include "platform/clock.h"
#include "platform/fakes/fake_port_lister.h"
#include "platform/posix_serial_port.h"
#include "support/emulator_process.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakMemoryKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The message loop as the program runs it, for the given time.
void RunEventLoopFor(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

bool RunEventLoopUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
    const auto end = Clock::now() + bound;
    while (!condition()) {
        if (Clock::now() >= end) return false;
        RunEventLoopFor(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    const auto start = Clock::now();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));

    qv::test::EmulatorProcess emulator({"--model", "QVM-Q", "--attenuator", "yes"});
    if (!emulator.Running()) return 1;
    qv::test::TempDir dir;
    std::ofstream(dir.path / "quorvantidel.ini") << "[COMPORT]\nNAME=" << emulator.LinkPath() << "\n";
    const auto programStart = Clock::now();  // the emulator's start is not the program's

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvantidel"));
    qv::PosixSerialPort port;
    qv::SystemClock clock;
    qv::QtHost host;
    qv::QtDialogs dialogs;
    qv::FakePortLister portList;  // the port is saved: the list is never shown
    qv::AppContext context{port,  clock, host, dialogs, qv::BesideProgram(dir.path.string() + "/quorvantidel"), qv::Locale{}, portList};
    qv::ProgramWindows windows(context);
    qv::TMainForm& mainForm = windows.mainForm;

    Clock::time_point identified{};
    auto deviceChanged = mainForm.Driver->OnDeviceChanged;
    mainForm.Driver->OnDeviceChanged = [&](qv::TSLDriver& driver) {
        if (driver.DeviceValid && identified == Clock::time_point{}) identified = Clock::now();
        deviceChanged(driver);
    };
    mainForm.show();
    if (identified == Clock::time_point{}) {
        std::fprintf(stderr, "no device identified at start-up\n");
        return 1;
    }

    mainForm.RemoteBitBtn->click();
    if (!RunEventLoopUntil([&] { return mainForm.Driver->RemoteMode; }, std::chrono::seconds(10))) {
        std::fprintf(stderr, "the instrument did not enter remote mode\n");
        return 1;
    }
    RunEventLoopFor(std::chrono::seconds(2));  // the follow-up queries after the mode change

    emulator.ClearReceived();
    const double cpuBefore = CpuSeconds();
    const auto runStart = Clock::now();
    RunEventLoopFor(std::chrono::seconds(30));
    const double wall = Ms(Clock::now() - runStart) / 1000.0;
    const double cpu = CpuSeconds() - cpuBefore;
    const std::size_t lines = emulator.Received().size();

    std::printf("start to first identified device: %.0f ms (from process start %.0f ms; target 1000 ms probe wait + < 300 ms)\n",
                Ms(identified - programStart), Ms(identified - start));
    std::printf("CPU time over %.1f s in remote mode: %.3f s = %.2f%% of a core (target < 0.5%%)\n", wall, cpu,
                100.0 * cpu / wall);
    std::printf("peak memory: %.1f MB (target < 60 MB)\n", static_cast<double>(PeakMemoryKb()) / 1024.0);
    std::printf("commands received by the instrument meanwhile: %zu (%.1f per second)\n", lines,
                static_cast<double>(lines) / wall);

    // For comparison: the same message loop with nothing but an idle 20 ms timer.
    mainForm.close();
    QTimer idle;
    idle.start(20);
    const double idleCpuBefore = CpuSeconds();
    const auto idleStart = Clock::now();
    RunEventLoopFor(std::chrono::seconds(10));
    const double idleWall = Ms(Clock::now() - idleStart) / 1000.0;
    std::printf("for comparison, an idle 20 ms timer in the same loop: %.2f%% of a core\n",
                100.0 * (CpuSeconds() - idleCpuBefore) / idleWall);
    return 0;
}
