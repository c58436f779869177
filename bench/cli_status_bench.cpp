// `quorvantidel-cli status` against the emulator, which answers at once: the
// time from starting the program to its printed status, against the floor the
// protocol sets: the 1000 ms probe wait of opening the port plus the first wait
// of every query the status sends (200 ms for mode and parameter commands, 50 ms
// for the others), counted from the commands the emulator received before the
// status was printed. What is left over is the program's own cost (target:
// under 150 ms). Prints figures only.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "support/cli_process.h"
#include "support/emulator_process.h"

namespace {

using Steady = std::chrono::steady_clock;

// The first wait of the driver's exchange for a command.
int FirstWaitMs(const std::string& command) {
    const bool longWait = !command.empty() && (command[0] == 'M' || (command.size() >= 2 && (command[1] == 'M' || command[1] == 'P')));
    return longWait ? 200 : 50;
}

double MsSinceEpoch(Steady::time_point t) {
    return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

struct Sample {
    double printedMs;
    double floorMs;
    std::size_t queries;
};

Sample RunOnce(qv::test::CliProgram& cli, qv::test::EmulatorProcess& emu) {
    emu.ClearReceived();
    const auto start = Steady::now();
    auto child = cli.Start({"status", "--json", "--port", emu.LinkPath()});
    child->WaitForOutput([](const std::string& out) { return !out.empty() && out.back() == '\n'; });
    const auto printed = Steady::now();
    child->Finish();

    const auto received = emu.Received();
    double floorMs = 0;
    std::size_t queries = 0;
    bool probe = true;
    for (const auto& line : received) {
        // The hand-back to local control follows the printing; a busy machine may
        // see the output late enough to count it otherwise.
        if (line.ms > MsSinceEpoch(printed) || line.text == "ML") break;
        if (probe) {
            floorMs += 1000;  // the probe: "I", then a plain wait before the count is read again
            probe = false;
            continue;
        }
        floorMs += FirstWaitMs(line.text);
        ++queries;
    }
    return {std::chrono::duration<double, std::milli>(printed - start).count(), floorMs, queries};
}

void Report(const char* title, std::vector<Sample> samples) {
    std::vector<double> over;
    for (const Sample& s : samples) over.push_back(s.printedMs - s.floorMs);
    std::sort(over.begin(), over.end());
    const Sample& first = samples.front();
    std::printf("%s (%zu runs)\n", title, samples.size());
    std::printf("  floor: probe 1000 ms + %zu queries = %8.1f ms\n", first.queries, first.floorMs);
    std::printf("  start to printed status, first run    %8.1f ms\n", first.printedMs);
    std::printf("  over the floor: min %6.1f  median %6.1f  max %6.1f ms (target < 150)\n", over.front(),
                over[over.size() / 2], over.back());
}

}  // namespace

int main() {
    constexpr int kRuns = 10;
    qv::test::CliProgram cli;
    for (const bool remote : {true, false}) {
        std::vector<std::string> options{"--model", "QVM-Q", "--noise", "no"};
        if (remote) options.push_back("--remote");
        qv::test::EmulatorProcess emu(options);
        if (!emu.Running()) {
            std::fprintf(stderr, "the emulator did not start\n");
            return 1;
        }
        std::vector<Sample> samples;
        for (int i = 0; i < kRuns; ++i) samples.push_back(RunOnce(cli, emu));
        Report(remote ? "status of a four-SLD instrument under remote control"
                      : "status of a four-SLD instrument under local control (taken into remote control first)",
               samples);
    }
    return 0;
}
