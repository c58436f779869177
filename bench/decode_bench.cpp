// Reply decoding speed. The poll cycle hands over at most one line per 20 ms tick,
// so the decoder is far from any limit; a figure below a million lines a second
// would still mean something costly crept into the path every reply takes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "driver/uSLDriverUnit.h"
#include "platform/fakes/fake_serial_port.h"
#include "platform/fakes/recording_host.h"
#include "platform/fakes/virtual_clock.h"

namespace {

// What a four-SLD instrument under remote control sends during ordinary polling
// and while the service window reads its parameters.
const std::vector<std::string> kRoutineMix = {
    "UC124242424\r\n", "UT19077\r\n",     "UM110105\r\n", "UM230FA0\r\n",       "UM3501F4\r\n",
    "UM470123\r\n",    "US8F\r\n",        "MU\r\n",       "UA3\r\n",            "UL64\r\n",
    "UC124242424\r\n", "UO1F5412A12345\r\n", "UP1203E8\r\n", "UP1900000E10\r\n", "UP20A12345\r\n",
    "UT19078\r\n",
};

// A driver on the fake port and virtual clock with every event attached, as the
// windows attach them, and the trace log off, as it is in normal use.
struct Bench {
    Bench() : port(clock), driver(port, clock, host) {
        driver.FirmwareVersion = "2.0";
        driver.ChannelCount = 4;
        driver.DeviceValid = true;
        driver.RemoteMode = true;
        const qv::TNotifyEvent count = [this](qv::TSLDriver&) { ++events; };
        driver.OnModeChanged = driver.OnStatusChanged = driver.OnOpticalUnitChanged = count;
        driver.OnParametrChanged = driver.OnPowerLimitChanged = count;
    }
    qv::VirtualClock clock;
    qv::FakeSerialPort port;
    qv::RecordingHost host;
    qv::TSLDriver driver;
    long events = 0;
};

void BM_DecodeRoutineMix(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        for (const std::string& line : kRoutineMix) b.driver.HandleReply(line);
        benchmark::DoNotOptimize(b.driver.Temperature);
    }
    const double lines = static_cast<double>(state.iterations()) * static_cast<double>(kRoutineMix.size());
    state.counters["lines/s"] = benchmark::Counter(lines, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeRoutineMix);

// A reply that cannot be converted: the error travels out of HandleReply as an
// exception, which costs far more than a decoded line. Rare on a sound link.
void BM_DecodeConversionError(benchmark::State& state) {
    Bench b;
    const std::string line = "UT1977\r\n";  // a version 1 reply read with the wider power group
    for (auto _ : state) {
        try {
            b.driver.HandleReply(line);
        } catch (const qv::EConvertError& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeConversionError);

// A parameter reply for a channel that does not exist is logged (here with the log
// off) and goes no further.
void BM_DecodeFaultyParametr(benchmark::State& state) {
    Bench b;
    const std::string line = "UM51FFFF\r\n";
    for (auto _ : state) b.driver.HandleReply(line);
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeFaultyParametr);

}  // namespace
