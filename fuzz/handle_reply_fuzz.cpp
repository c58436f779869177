// Arbitrary reply lines through HandleReply, which also reaches ReadIdentification
// and ReadParametr. The first input byte chooses the instrument the driver believes
// it talks to; the rest is cut into lines at LF, each handed over with its LF.
//
//   bits 0-1  firmware version: "1.2", "2.0", "" or "1"
//   bits 2-4  ChannelCount: 0, 1, 2, 3, 4, 4, -1 or 5
//   bit 5     Simulated
//   bit 6     trace log on (written to /dev/null, so the record is still built)
//   bit 7     RemoteMode before the first line
//
// A conversion error is the one failure a reply may cause, and only in the
// decoders that raise; anything else aborts so that the fuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "driver/uSLDriverUnit.h"
#include "platform/fakes/fake_serial_port.h"
#include "platform/fakes/recording_host.h"
#include "platform/fakes/virtual_clock.h"

namespace {

constexpr const char* kVersions[] = {"1.2", "2.0", "", "1"};
constexpr int kChannelCounts[] = {0, 1, 2, 3, 4, 4, -1, 5};

const std::string kUnsupported =
    "Unsupported device. Please download the appropriate software and instructions for your unit from the "
    "Trevanix website.";

[[noreturn]] void Fail(const std::string& what, const std::string& line) {
    std::fprintf(stderr, "handle_reply_fuzz: %s\nline (%zu bytes):", what.c_str(), line.size());
    for (unsigned char c : line) std::fprintf(stderr, " %02X", c);
    std::fprintf(stderr, "\n");
    std::abort();
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The message as what() gives it: a NUL byte in the offending text ends it there.
bool IsConversionMessage(const std::string& m, const std::string& line) {
    if (m.empty() || m[0] != '\'') return false;
    return EndsWith(m, "' is not a valid integer value") || line.find('\0') != std::string::npos;
}

// The reply classes whose decoding may raise a conversion error. Identification
// and parameter replies never raise, nor does anything in simulation.
bool MayRaise(const qv::TSLDriver& d, const std::string& line) {
    if (d.Simulated || line.size() < 2) return false;
    const char first = line[0] == 'N' ? 'U' : line[0];
    const char second = line[1];
    if (first == 'U') return std::string("ACLOST").find(second) != std::string::npos;
    if (first == 'S') return std::string("CELMO").find(second) != std::string::npos;
    return false;
}

// What must hold after every line, whatever it held.
void CheckModel(const qv::TSLDriver& d, int channelsBefore, const std::string& line) {
    if (d.Switches[4]) Fail("switch bit 4 was stored", line);
    if (d.Attenuation < 0 || d.Attenuation > 9) Fail("attenuation outside 0..9", line);
    if (d.Temperature < -128 || d.Temperature > 127) Fail("temperature outside a byte", line);
    const bool identification = d.Simulated ? line.size() >= 2 && line[1] == '0' : !line.empty() && line[0] == 'I';
    if (!identification && d.ChannelCount != channelsBefore) Fail("channel count changed by a non-identification reply", line);
    if (identification && d.ChannelCount != channelsBefore && (d.ChannelCount < 0 || d.ChannelCount > 4))
        Fail("identification set a channel count outside 0..4", line);
}

// The serial rows are shown through their picture, which a serial reply replaces
// with whatever text it carried.
void FormatSerialRows(const qv::TSLDriver& d) {
    for (int c = 1; c <= 4; ++c) (void)d.FormatParametr(c, 0, true);
}

void Decode(qv::TSLDriver& driver, const std::string& line) {
    const int channelsBefore = driver.ChannelCount;
    try {
        driver.HandleReply(line);
    } catch (const qv::EConvertError& e) {
        if (!MayRaise(driver, line)) Fail(std::string("conversion error from a decoder that never raises: ") + e.what(), line);
        if (!IsConversionMessage(e.what(), line)) Fail(std::string("malformed conversion message: ") + e.what(), line);
    } catch (const std::exception& e) {
        Fail(std::string("unexpected exception: ") + e.what(), line);
    } catch (...) {
        Fail("unexpected exception of unknown type", line);
    }
    CheckModel(driver, channelsBefore, line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t config = data[0];

    qv::VirtualClock clock;
    qv::FakeSerialPort port(clock);
    qv::RecordingHost host;
    qv::TSLDriver driver(port, clock, host, "/dev/null");
    driver.FirmwareVersion = kVersions[config & 0x03];
    driver.ChannelCount = kChannelCounts[(config >> 2) & 0x07];
    driver.Simulated = config & 0x20;
    driver.ErrorLogEnabled = config & 0x40;
    driver.RemoteMode = config & 0x80;
    driver.DeviceValid = true;

    int events = 0;
    const qv::TNotifyEvent count = [&events, &driver](qv::TSLDriver& sender) {
        if (&sender != &driver) Fail("event raised with another sender", "");
        ++events;
    };
    driver.OnDeviceChanged = driver.OnModeChanged = driver.OnStatusChanged = count;
    driver.OnOpticalUnitChanged = driver.OnParametrChanged = driver.OnPowerLimitChanged = count;

    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t at = 0;
    while (at < input.size()) {
        const auto lf = input.find('\n', at);
        const std::size_t end = lf == std::string::npos ? input.size() : lf + 1;
        Decode(driver, input.substr(at, end - at));
        at = end;
    }

    FormatSerialRows(driver);

    // Decoding a line never sends a command, never waits and shows only its own messages.
    if (!port.Written().empty()) Fail("decoding wrote to the port", input);
    if (!clock.Sleeps().empty()) Fail("decoding waited", input);
    for (const std::string& m : host.messages)
        if (m != "Saved" && m != "Saving error" && m != kUnsupported) Fail("unexpected message: " + m, input);
    return 0;
}
