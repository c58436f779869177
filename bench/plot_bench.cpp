// The plot over a simulated 24-hour session: fed at the poll cycle's pace (a
// temperature reply about every 450 ms: "UC?" and "UT" in turn, each some 220 ms
// apart), once alone and once with a four-SLD recording running all day at the
// pace its steps allow (a line every 3.4 s). Prints the memory the plot's data
// and window take on top of the program's shown main window, and the time to
// redraw the plot window (points fetched, lines replaced, both charts painted)
// for the last 10 minutes and for the whole day.
#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "console/MainUnit.h"
#include "platform/fakes/fake_port_lister.h"
#include "platform/fakes/fake_serial_port.h"
#include "platform/fakes/recording_host.h"
#include "platform/fakes/virtual_clock.h"
#include "plot/ui/PlotUnit.h"
#include "plot/ui/plot_canvas.h"
#include "support/fake_dialogs.h"
#include "support/temp_dir.h"


namespace {

using Steady = std::chrono::steady_clock;

// CPU time of this thread in ms: what a redraw costs, whatever else the machine runs.
double ThreadCpuMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

constexpr long long kDayMs = 24LL * 3600 * 1000;
constexpr long long kPollReplyMs = 450;
constexpr long long kRecordStepMs = 3400;
constexpr int kRedraws = 30;

// "VmHWM" (peak) or "VmRSS" (now) of this process, in kB.
long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

// A day of values: the power switched on after warm-up and drifting, the
// housing temperature following the day, the SLDs' values wandering.
// Returns the number of recording steps.
long FeedDay(qv::PlotData& data, qv::VirtualClock& clock, bool recording) {
    long steps = 0;
    std::uint32_t noise = 12345;
    auto wander = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return static_cast<double>(noise >> 8) / 16777216.0 - 0.5;
    };
    long long nextStep = 0;
    for (long long t = 0; t < kDayMs; t += kPollReplyMs) {
        const qv::ClockReading now = clock.Read();
        const double hours = static_cast<double>(t) / 3.6e6;
        const double power = hours < 0.1 ? 0.0 : 21.0 + 0.3 * std::sin(hours) + 0.05 * wander();
        data.AddOutputPowerAndTemperature(now, std::round(power * 10) / 10, std::round(25 + 3 * std::sin(hours / 4)));
        if (recording && t >= nextStep) {
            for (int n = 1; n <= 4; ++n) {
                data.AddMonitorValue(now, n, 1, std::round((-0.4 + 0.02 * wander()) * 100) / 100);
                data.AddMonitorValue(now, n, 5, std::round(12000 + 40 * wander()));
                data.AddMonitorValue(now, n, 6, std::round((120 + 2 * n + wander()) * 100) / 100);
                data.AddMonitorValue(now, n, 7, std::round((250 + 5 * wander()) * 10) / 10);
            }
            nextStep += kRecordStepMs;
            ++steps;
        }
        clock.Advance(kPollReplyMs);
    }
    return steps;
}

struct Times {
    double median = 0, worst = 0;        // wall time
    double cpuMedian = 0, cpuWorst = 0;  // CPU time of the thread
};

Times RedrawTimes(qv::TPlotForm& plot) {
    std::vector<double> ms, cpu;
    for (int i = 0; i < kRedraws; ++i) {
        const auto start = Steady::now();
        const double cpuStart = ThreadCpuMs();
        plot.Redraw();
        // Painted as the window would be, into a picture of its own.
        (void)plot.ChartsPanel->grab();
        ms.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
        cpu.push_back(ThreadCpuMs() - cpuStart);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    return {ms[ms.size() / 2], ms.back(), cpu[cpu.size() / 2], cpu.back()};
}

void Run(const char* title, bool recording) {
    qv::VirtualClock clock(qv::EncodeDateTime(2026, 12, 15, 0, 0, 0, 0));
    qv::FakeSerialPort port(clock);
    qv::RecordingHost host;
    qv::test::FakeDialogs dialogs;
    qv::test::TempDir dir;
    qv::FakePortLister portList;
    qv::AppContext context{port, clock, host, dialogs, qv::BesideProgram(dir.path.string() + "/quorvantidel"), qv::Locale{}, portList};

    // The program without the plot: its main window shown, no instrument.
    qv::TMainForm mainForm(context);
    mainForm.show();
    QApplication::processEvents();
    mainForm.Timer1->stop();  // its identification retries would move the clock on
    const long before = StatusKb("VmRSS:");

    const auto feedStart = Steady::now();
    const long steps = FeedDay(mainForm.Plot, clock, recording);
    const double feedMs = std::chrono::duration<double, std::milli>(Steady::now() - feedStart).count();
    const long afterData = StatusKb("VmRSS:");
    std::size_t series = 0, kept = 0;
    for (const qv::SeriesKey& key : mainForm.Plot.Keys()) {
        ++series;
        const qv::TimeSeries* s = mainForm.Plot.Series(key);
        kept += s->RecentCount() + 2 * s->BucketCount();
    }

    mainForm.PlotButtonClick();  // the plot window at its default size
    qv::TPlotForm& plot = *mainForm.PlotForm;
    QApplication::processEvents();
    plot.ParameterBox->setCurrentIndex(plot.ParameterBox->findText(QStringLiteral("T_REAL")));
    const Times tenMinutes = RedrawTimes(plot);
    plot.SpanBox->setCurrentIndex(plot.SpanBox->findText(QStringLiteral("All")));
    const Times day = RedrawTimes(plot);
    const long afterWindow = StatusKb("VmRSS:");

    std::printf("%s\n", title);
    std::printf("  fed:                        %lld temperature replies, %ld recording steps\n", kDayMs / kPollReplyMs,
                steps);
    std::printf("  points kept:                %zu in %zu series\n", kept, series);
    std::printf("  feeding the day took:       %.0f ms\n", feedMs);
    std::printf("  memory of the data:         %.1f MB\n", static_cast<double>(afterData - before) / 1024.0);
    std::printf("  memory of data and window:  %.1f MB\n", static_cast<double>(afterWindow - before) / 1024.0);
    auto print = [](const char* what, const Times& t) {
        std::printf("  redraw, %-20s%.1f ms median, %.1f ms worst of %d (CPU %.1f ms median, %.1f worst)\n", what,
                    t.median, t.worst, kRedraws, t.cpuMedian, t.cpuWorst);
    };
    print("last 10 minutes:", tenMinutes);
    print("whole day:", day);
}

// Each case in a process of its own, so that memory freed by one does not hide
// what the next takes.
int RunInChild(int argc, char** argv, const char* title, bool recording) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) return 1;
    if (child == 0) {
        QApplication app(argc, argv);
        Run(title, recording);
        std::printf("  peak memory of the process: %.1f MB\n", static_cast<double>(StatusKb("VmHWM:")) / 1024.0);
        std::fflush(stdout);
        std::_Exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    int failed = RunInChild(argc, argv, "Poll cycle alone (output power and temperature)", false);
    failed |= RunInChild(argc, argv, "Poll cycle and a four-SLD recording all day", true);
    return failed;
}
