// A light source played on the fake port: answers every command of the self-test
// from a small state (mode, switches, outputs, attenuation, per-channel
// temperature behaviour) kept on the virtual clock. Tests change the state or the
// behaviour to reach the cases they need.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/fakes/fake_serial_port.h"
#include "platform/fakes/virtual_clock.h"

namespace qv::test {

// Plays the instrument's side of the serial line. Attach hooks it to a fake port; each line
// written there then goes through Answer, which reads or changes the public fields and builds the
// reply. Time comes from the shared virtual clock: SetEnableSwitch stamps the moment of
// activation, and StateByte hands the time since then to the channel's thermal behaviour. Tests
// may change fields between commands, and the next answer shows it. The port's responder keeps a
// pointer to this object, so it must stay alive and in place while the port is written to.
class ScriptedInstrument {
public:
    struct Thermal {
        bool stable = false;
        bool tecError = false;
    };
    // The temperature state of a channel, given the ms since its last activation.
    using ThermalBehaviour = std::function<Thermal(std::int64_t msSinceActivation)>;

    // The bound is inclusive: with 2000 the channel is still warming at 1999 ms and stable at 2000
    // ms.
    static ThermalBehaviour StableAfter(std::int64_t ms) {
        return [ms](std::int64_t t) { return Thermal{t >= ms, false}; };
    }
    static ThermalBehaviour NeverStable() {
        return [](std::int64_t) { return Thermal{}; };
    }
    // The channel never becomes stable here, neither before the error nor after it.
    static ThermalBehaviour TecErrorAfter(std::int64_t ms) {
        return [ms](std::int64_t t) { return Thermal{false, t >= ms}; };
    }

    ScriptedInstrument(const VirtualClock& clock, int channels, bool attenuator)
        : channelCount(channels), clock_(clock) {
        // The leading blank lets the channel count be the index, so 2 gives "QVM-D". The count
        // must be 1 to 4, which is also the size of the per-channel arrays.
        static constexpr char kTypeLetters[] = " SDTQ";
        model = std::string("QVM-") + kTypeLetters[channels];
        // One low bit per channel: two channels give 0x03, so the byte is 0x53 with an attenuator
        // and 0x13 without.
        opticalFlags = static_cast<std::uint8_t>((1 << channels) - 1) | 0x10 | (attenuator ? 0x40 : 0);
        for (auto& b : thermal) b = StableAfter(2000);
    }

    // Answers each line written to the port, after replyDelayMs.
    void Attach(FakeSerialPort& port) {
        // Every line counts, including intercepted and unanswered ones. An empty answer gets no
        // line end, so it stays silence. The delay is read anew for each line, so a test can
        // change it midway.
        port.SetResponder([this](const std::string& line) {
            ++commandCount;
            std::string reply = Answer(line);
            return FakeSerialPort::Reply{reply.empty() ? reply : reply + "\r\n", replyDelayMs};
        });
    }

    bool EnableSwitch(int n) const { return (switches >> (n - 1)) & 1; }
    bool OutputOn(int n) const { return outputs[static_cast<std::size_t>(n - 1)]; }
    bool AnyOutputOn() const {
        for (int n = 1; n <= channelCount; ++n)
            if (OutputOn(n)) return true;
        return false;
    }
    // Switching on a channel that is already on restarts its warm-up. Outputs are left alone here;
    // it is the "US" command in Answer that drops the output of a disabled channel.
    void SetEnableSwitch(int n, bool on) {
        const auto bit = static_cast<std::uint8_t>(1 << (n - 1));
        switches = on ? (switches | bit) : (switches & ~bit);
        activatedAtMs[static_cast<std::size_t>(n - 1)] = clock_.ElapsedMs();
    }

    // --- the state, open to tests ---
    int channelCount;
    std::string model;
    std::string firmware = "12";
    std::string serial = "123456";
    bool remote = false;
    bool acceptsRemote = true;
    // Checked only when an output is switched on; opening it later leaves running outputs on.
    bool interlockClosed = true;
    std::uint8_t switches = 0x80;  // power monitor switch on, no SLD enabled
    std::array<bool, 4> outputs{};
    std::array<bool, 4> currentLimit{};
    std::array<ThermalBehaviour, 4> thermal;
    // Stamped by SetEnableSwitch only. A test that writes switches directly leaves the old stamp,
    // at first 0, and the warm-up counts from there.
    std::array<std::int64_t, 4> activatedAtMs{};
    std::uint8_t opticalFlags;
    int wavelength = 840;
    int opticalFirmware = 12;
    std::string opticalSerial = "OU0042";
    int attenuation = 3;
    int powerLimit = 40;
    int temperature = 25;
    std::int64_t replyDelayMs = 5;
    int commandCount = 0;
    // Replaces the answer to one command (empty: silence), for faults.
    std::function<bool(const std::string& line, std::string& reply)> intercept;

private:
    // The width is a minimum: 5 in two digits gives "05", but 300 gives "12C" and would shift the
    // fields after it.
    static std::string Hex(unsigned value, int digits) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%0*X", digits, value);
        return buf;
    }

    // With the default behaviour an enabled channel reads 0x03 while warming and 0x05 from 2000 ms
    // on; its output adds 0x20, giving 0x25, and a current limit 0x40 more.
    std::uint8_t StateByte(int n) const {
        const auto i = static_cast<std::size_t>(n - 1);
        const bool enabled = EnableSwitch(n);
        const Thermal t = enabled ? thermal[i](clock_.ElapsedMs() - activatedAtMs[i]) : Thermal{};
        std::uint8_t b = 0;
        if (enabled) b |= 0x01;
        if (enabled && !t.stable) b |= 0x02;
        if (t.stable) b |= 0x04;
        if (t.tecError) b |= 0x08;
        if (outputs[i]) b |= 0x20;
        if (outputs[i] && currentLimit[i]) b |= 0x40;
        return b;
    }

    // Two channels, the first stable with its output on and the second disabled, give "UC12500"
    // with the interlock closed.
    std::string ChannelStates() const {
        std::string reply = std::string("UC") + (interlockClosed ? '1' : '0');
        for (int n = 1; n <= channelCount; ++n) reply += Hex(StateByte(n), 2);
        return reply;
    }

    // Channel 1 adds 25 and channel 2 adds 30, so both together give 55. The attenuation does not
    // enter.
    int PowerTenths() const {
        int tenths = 0;
        for (int n = 1; n <= channelCount; ++n)
            if (OutputOn(n)) tenths += 20 + 5 * n;
        return tenths;
    }

    // Values carry the channel number so that a mixed-up channel shows. For channel 1, item 9 is
    // 7325, sent as "00001C9D"; an unlisted item leaves the bare echo of the command.
    std::string ServiceValue(int n, int k) const {
        switch (k) {
        case 0: return "SLD00" + std::to_string(n);
        case 1: return n % 2 ? "1" : "0";
        case 2: return Hex(static_cast<unsigned>(9000 + n), 4);
        case 3: return Hex(static_cast<unsigned>(1500 + n), 4);
        case 4: return Hex(static_cast<unsigned>(1200 + n), 4);
        case 5: return Hex(static_cast<unsigned>(300 + n), 4);
        case 6: return Hex(static_cast<unsigned>(30 + n), 4);
        case 9: return Hex(static_cast<unsigned>(3725 + 3600 * n), 8);
        default: return std::string();
        }
    }

    // The output is looked up before the item is chosen, so n must be 1 to 4 for every item. Item
    // 6 of channel 1 with its output on is 12001, answered as "UM162EE1".
    unsigned MonitorValue(int n, int j) const {
        const bool on = OutputOn(n);
        switch (j) {
        case 1: return static_cast<unsigned>(120 + n);          // I_TEC
        case 2: return static_cast<unsigned>(15000 + n);        // LIMIT
        case 3: return static_cast<unsigned>(3000 + n);         // IPD_HP_SET
        case 4: return static_cast<unsigned>(300 + n);          // IPD_LP_SET
        case 5: return static_cast<unsigned>(9000 + n);         // T_REAL
        case 6: return on ? static_cast<unsigned>(12000 + n) : 0u;  // I_REAL
        case 7: return on ? static_cast<unsigned>(2500 + n) : 0u;   // IPD_REAL
        default: return static_cast<unsigned>(9000 + n);        // T_SET
        }
    }

    // Number 9 acts on the group: if even one output is on, all go off; otherwise every enabled
    // channel goes on. Switching off needs no condition, while switching on needs the enable
    // switch and a closed interlock, but not a stable temperature.
    void ToggleOutput(int n) {
        if (n == 9) {
            const bool anyOn = AnyOutputOn();
            for (int c = 1; c <= channelCount; ++c)
                outputs[static_cast<std::size_t>(c - 1)] = !anyOn && EnableSwitch(c) && interlockClosed;
        } else if (n >= 1 && n <= channelCount) {
            auto& out = outputs[static_cast<std::size_t>(n - 1)];
            out = !out && EnableSwitch(n) && interlockClosed;
        }
    }

    std::string Answer(const std::string& line) {
        std::string reply;
        // Comes first, so an intercepted command changes no state. What the hook wrote is dropped
        // if it returns false.
        if (intercept && intercept(line, reply)) return reply;
        if (line == "I") return "I:" + model + ":" + firmware + ":" + serial;
        if (line == "MU" || line == "MC") {
            if (acceptsRemote) remote = true;
            return remote ? "MU" : "ML";
        }
        if (line == "ML") {
            remote = false;
            return "ML";
        }
        // Under local control only the identity and mode commands above get a real answer, so they
        // must stay ahead of this check.
        if (!remote) return "!";
        // The "?" queries must be tested before the three-character commands of the same prefix:
        // "UA?" would otherwise set the attenuation to '?' - '0', which is 15.
        if (line == "US?") return "US" + Hex(switches, 2);
        if (line.size() == 3 && line.compare(0, 2, "US") == 0) {
            const int n = line[2] - '0';
            if (n >= 1 && n <= 4) SetEnableSwitch(n, !EnableSwitch(n));
            if (!EnableSwitch(n) && n >= 1 && n <= channelCount) outputs[static_cast<std::size_t>(n - 1)] = false;
            return "US" + Hex(switches, 2);
        }
        if (line == "UC?") return ChannelStates();
        if (line.size() == 3 && line.compare(0, 2, "UC") == 0) {
            ToggleOutput(line[2] - '0');
            return ChannelStates();
        }
        // Two channels with an attenuator and the default fields give "UO535412OU0042"; 840 is
        // sent as 84, hex 54.
        if (line == "UO")
            return "UO" + Hex(opticalFlags, 2) + Hex(static_cast<unsigned>(wavelength / 10), 2) +
                   std::to_string(opticalFirmware) + opticalSerial;
        if (line == "UL") return "UL" + Hex(static_cast<unsigned>(powerLimit), 2);
        if (line == "UA?") return "UA" + std::to_string(attenuation);
        if (line.size() == 3 && line.compare(0, 2, "UA") == 0) {
            attenuation = line[2] - '0';
            return "UA" + std::to_string(attenuation);
        }
        // The first character of the firmware sets the width of the power field. At 25 degrees and
        // 55 tenths the reply is "UT1937" with "12", and "UT19037" when it does not start with
        // '1'.
        if (line == "UT")
            return "UT" + Hex(static_cast<unsigned>(temperature), 2) +
                   Hex(static_cast<unsigned>(PowerTenths()), firmware[0] == '1' ? 2 : 3);
        if (line.size() == 4 && line.compare(0, 2, "UP") == 0)
            return line + ServiceValue(line[2] - '0', line[3] - '0');
        if (line.size() == 4 && line.compare(0, 2, "UM") == 0)
            return line + Hex(MonitorValue(line[2] - '0', line[3] - '0'), 4);
        return std::string();
    }

    const VirtualClock& clock_;
};

}  // namespace qv::test
