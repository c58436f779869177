// The C interface against the emulator, which answers at once: the cost of one
// qv_status_json, under local control (taken into remote control and handed
// back) and after qv_remote, against the floor the protocol sets: the first
// wait of the driver's exchange for every command the call sent (200 ms for
// mode commands, 50 ms for the others), counted from the commands the emulator
// received during the call. What is left over is the library's own cost
// (target: within 2 ms). Prints figures only; bench/python_bench.py measures
// the Python package's status() the same way.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "quorvantidel.h"
#include "support/emulator_process.h"

namespace {

using Steady = std::chrono::steady_clock;
constexpr int kRuns = 10;

int FirstWaitMs(const std::string& command) {
    const bool longWait = !command.empty() && (command[0] == 'M' || (command.size() >= 2 && (command[1] == 'M' || command[1] == 'P')));
    return longWait ? 200 : 50;
}

struct Sample {
    double callMs;
    double floorMs;
    std::string sent;
};

Sample StatusOnce(qv_source* source, qv::test::EmulatorProcess& emu) {
    static char json[65536];
    emu.ClearReceived();
    const auto start = Steady::now();
    if (qv_status_json(source, json, sizeof json) != QV_OK) std::fprintf(stderr, "qv_status_json failed\n");
    const double callMs = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
    Sample sample{callMs, 0, ""};
    for (const std::string& command : emu.ReceivedTexts()) {
        sample.floorMs += FirstWaitMs(command);
        sample.sent += (sample.sent.empty() ? "" : " ") + command;
    }
    return sample;
}

void Report(const char* title, std::vector<Sample> samples) {
    std::vector<double> over, calls;
    for (const Sample& s : samples) {
        over.push_back(s.callMs - s.floorMs);
        calls.push_back(s.callMs);
    }
    std::sort(over.begin(), over.end());
    std::sort(calls.begin(), calls.end());
    std::printf("%s (%zu runs)\n", title, samples.size());
    std::printf("  floor: %s = %.0f ms\n", samples.front().sent.c_str(), samples.front().floorMs);
    std::printf("  call, median %8.1f ms\n", calls[calls.size() / 2]);
    std::printf("  over the floor: min %5.2f  median %5.2f  max %5.2f ms (target < 2)\n", over.front(),
                over[over.size() / 2], over.back());
}

}  // namespace

int main() {
    qv::test::EmulatorProcess emu({"--model", "QVM-Q", "--noise", "no", "--stabilise-ms", "100"});
    if (!emu.Running()) {
        std::fprintf(stderr, "the emulator did not start\n");
        return 1;
    }
    qv_source* source = nullptr;
    if (qv_open(emu.LinkPath().c_str(), 10, 0, &source) != QV_OK) {
        char text[1024];
        qv_last_error(nullptr, text, sizeof text);
        std::fprintf(stderr, "qv_open failed: %s\n", text);
        return 1;
    }
    std::vector<Sample> local, remote;
    for (int i = 0; i < kRuns; ++i) local.push_back(StatusOnce(source, emu));
    qv_remote(source);
    for (int i = 0; i < kRuns; ++i) remote.push_back(StatusOnce(source, emu));
    qv_close(source);
    Report("qv_status_json under local control (taken into remote control and handed back)", local);
    Report("qv_status_json after qv_remote", remote);
    return 0;
}
