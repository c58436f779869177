/*
 * Parses one command line by its leading letters, changes or reads the simulated state, and builds
 * the fixed-width reply. Answer is the entry: it first drops outputs whose conditions are gone,
 * then handles identification and mode commands, then lets the current mode decide whether user
 * and service commands are reached. Handlers signal refusal with an empty string, which Answer
 * turns into "?" plus the command. The fault setters change the same channel state from outside,
 * so later replies show their effect. Stability is worked out from the caller's nowMs on demand,
 * so every call must use one time base that starts near zero.
 */
#include "instrument.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>

namespace qv::emu {

namespace {

// Switch byte bits.
constexpr std::uint8_t kRemoteControlSwitch = 0x20;  // bit 5
// Toggled by "US7" and shown in the switch byte; unlike bit 5, no rule in this file depends on it.
constexpr std::uint8_t kPowerMonitorSwitch = 0x80;   // bit 7

// Optical unit flag bits above the four "SLD fitted" bits.
constexpr std::uint8_t kIsolatorFitted = 0x10;
constexpr std::uint8_t kPowerMonitorFitted = 0x20;
// Gates "UA" with a digit: without this bit the attenuation cannot be changed.
constexpr std::uint8_t kAttenuatorFitted = 0x40;

// Channel state bits.
constexpr std::uint8_t kStateEnabled = 0x01;
// Set together with the enabled bit, so the two appear as a pair.
constexpr std::uint8_t kStateActive = 0x02;
constexpr std::uint8_t kStateStable = 0x04;
constexpr std::uint8_t kStateTecError = 0x08;
constexpr std::uint8_t kStateOutputOn = 0x20;
constexpr std::uint8_t kStateCurrentLimit = 0x40;
constexpr std::uint8_t kStateFault = 0x80;

// Service table rows kept as numbers.
constexpr int kRowTSet = 2;       // [Ohm]
// Table currents are in 0.1 mA while monitor replies use 0.01 mA, so MonitorValue multiplies by
// ten: 1500 here reads as 15000 there.
constexpr int kRowLimit = 3;      // [0.1 mA]
constexpr int kRowISet = 4;       // [0.1 mA]
constexpr int kRowIpdHpSet = 5;   // [uA]
constexpr int kRowIpdLpSet = 6;   // [uA]

constexpr int kAmbientThermistorOhm = 10000;  // thermistor of a channel left to the housing temperature
constexpr std::int64_t kOperatingTimeAtStartS = 123456;

// The width is a minimum, not a cut: Hex(25, 2) gives "19", but Hex(300, 2) would give three
// digits and shift the fields after it. Callers therefore bound the value first.
std::string Hex(long long value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llX", width, value);
    return buf;
}

// The -1 for a non-digit lets callers reject bad characters with the same range check that rejects
// bad channels and rows.
int Digit(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

// A whole text of 1 to 8 hexadecimal digits, or nothing.
std::optional<long long> ParseHex(const std::string& text) {
    // Eight digits keep the result at or below 0xFFFFFFFF, so the sum below can neither overflow
    // nor turn negative.
    if (text.empty() || text.size() > 8) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else return std::nullopt;
        value = value * 16 + d;
    }
    return value;
}

// Serial texts are a fixed six-character field: longer texts are cut, shorter
// ones filled with blanks, so every reply keeps its field widths.
std::string SerialField(const std::string& text) {
    std::string s = text.substr(0, 6);
    s.resize(6, ' ');
    return s;
}

// I_TEC goes out as its magnitude plus 256 when negative (cooling); the program
// turns any value above 255 back into 256 minus it.
int EncodeTecCurrent(int hundredthsOfAmp) { return hundredthsOfAmp < 0 ? 256 - hundredthsOfAmp : hundredthsOfAmp; }

// Keeps a monitor value within the four hexadecimal digits of its reply, also when noise pushes it
// below zero.
int Clamp16(long long v) { return static_cast<int>(std::clamp<long long>(v, 0, 0xFFFF)); }

}  // namespace

int ChannelCountForModel(const std::string& model) {
    if (model.empty()) return 0;
    switch (model.back()) {
    case 'S': return 1;
    case 'D': return 2;
    case 'T': return 3;
    case 'Q': return 4;
    default: return 0;
    }
}

// Brings the instrument up with every fitted channel enabled and all outputs off. The stored
// switch byte starts equal to the live one.
Instrument::Instrument(InstrumentConfig config) : config_(std::move(config)) {
    channelCount_ = ChannelCountForModel(config_.model);
    config_.serial = SerialField(config_.serial);
    mode_ = config_.remote ? ControlMode::Remote : ControlMode::Local;
    // One low bit per fitted channel: four channels give 0x0F, two give 0x03, an unknown model
    // gives 0. With both switch bits, a four-channel unit starts at 0xAF.
    std::uint8_t fitted = static_cast<std::uint8_t>((1u << channelCount_) - 1u);
    switches_ = static_cast<std::uint8_t>(fitted | kRemoteControlSwitch | kPowerMonitorSwitch);
    storedSwitches_ = switches_;
    opticalFlags_ = static_cast<std::uint8_t>(fitted | kIsolatorFitted | kPowerMonitorFitted |
                                              (config_.attenuator ? kAttenuatorFitted : 0));
    // The reply has two digits for this, so the last decimal digit is dropped: 840 becomes 84,
    // sent as "54".
    wavelengthTenth_ = std::clamp(config_.wavelength / 10, 0, 0xFF);
    // Covers all four slots, fitted or not, because the fault setters accept channels 1 to 4
    // whatever the model.
    for (int n = 1; n <= kMaxChannels; ++n) {
        Channel& ch = At(n);
        ch.serial = SerialField("SLD10" + std::to_string(n));
        ch.service[kRowTSet] = 12000;
        ch.service[kRowLimit] = 1500;
        // 1200, 1220, 1240 and 1260 all stay under the limit of 1500, so no channel reports its
        // current limit by default.
        ch.service[kRowISet] = 1200 + 20 * (n - 1);
        ch.service[kRowIpdHpSet] = 500;
        ch.service[kRowIpdLpSet] = 50;
        ch.activatedAtMs = 0;  // channels switched on at power-up start stabilising at once
    }
}

// --- dispatch ---

std::string Instrument::Answer(const std::string& command, std::int64_t nowMs) {
    if (command.empty()) return std::string();
    // Must come before dispatch, so that no reply shows an output as on after its conditions were
    // lost.
    DropOutputsNotReady(nowMs);
    if (command == "I") return Identification();
    // Handled before the local-control check; otherwise an instrument under local control could
    // never be asked to go remote.
    if (command[0] == 'M') return ModeCommand(command);
    // Under local control the front panel rules: the computer may only identify
    // the instrument and ask for control.
    if (mode_ == ControlMode::Local) return "!";
    std::string reply;
    if (command[0] == 'U') reply = UserCommand(command, nowMs);
    else if (command[0] == 'S' && mode_ == ControlMode::Service) reply = ServiceCommand(command, nowMs);
    // Service commands outside service mode also end here: their handler is not called, reply
    // stays empty and the command comes back with "?".
    return reply.empty() ? "?" + command : reply;
}

std::string Instrument::Identification() const {
    return "I:" + config_.model + ":" + config_.firmware + ":" + config_.serial;
}

// A refused change is not an error: the reply names the mode actually in force, and the caller
// sees the refusal from that. A wrong access code under local control gives "ML", under remote
// control "MU", and in service mode "MS", since the mode is left alone.
std::string Instrument::ModeCommand(const std::string& command) {
    const bool remoteAllowed = switches_ & kRemoteControlSwitch;
    if (command == "ML") {
        mode_ = ControlMode::Local;
    } else if (command == "MU" || command == "MC") {
        if (remoteAllowed) mode_ = ControlMode::Remote;
    } else if (command.compare(0, 2, "MS") == 0) {
        if (remoteAllowed && command.substr(2) == config_.accessCode) mode_ = ControlMode::Service;
    } else if (command != "M?") {
        return "?" + command;
    }
    return ModeReply();
}

// Families with arguments are matched on two letters, while the last three need the whole command
// to match, so "UT1" is refused.
std::string Instrument::UserCommand(const std::string& command, std::int64_t nowMs) {
    const std::string family = command.substr(0, 2);
    if (family == "UA") return Attenuator(command);
    if (family == "UC") return Outputs(command, nowMs);
    if (family == "US") return SwitchCommand(command, nowMs);
    if (family == "UM") return MonitorParameter(command, nowMs);
    if (family == "UP") return ServiceParameter(command, nowMs);
    if (command == "UL") return "UL" + Hex(config_.powerLimit, 2);
    if (command == "UO") return OpticalUnitReply("UO");
    if (command == "UT") return TemperatureReply();
    return std::string();
}

// Reached only in service mode. "SE" stores nothing here; its answer depends solely on the
// save-fails condition.
std::string Instrument::ServiceCommand(const std::string& command, std::int64_t nowMs) {
    const std::string family = command.substr(0, 2);
    if (family == "SP") return SetServiceParameter(command, nowMs);
    if (family == "SL") return SetPowerLimit(command);
    if (family == "SO") return SetOpticalUnit(command);
    if (family == "SN") return SetSerialNumber(command);
    if (command == "SE") return saveFails_ ? "SE0" : "SE1";
    return std::string();
}

// --- user commands ---

std::string Instrument::Attenuator(const std::string& command) {
    const std::string arg = command.substr(2);
    if (arg == "S") {
        defaultAttenuation_ = attenuation_;
    } else if (arg.size() == 1 && Digit(arg[0]) >= 0) {
        // Without an attenuator the digit is accepted but ignored, and the reply shows the
        // unchanged value.
        if (opticalFlags_ & kAttenuatorFitted) attenuation_ = Digit(arg[0]);
    } else if (!arg.empty() && arg != "?") {
        return std::string();
    }
    return "UA" + std::to_string(attenuation_);
}

std::string Instrument::Outputs(const std::string& command, std::int64_t nowMs) {
    const std::string arg = command.substr(2);
    if (arg == "?") return ChannelStateReply(nowMs);
    if (arg.size() != 1) return std::string();
    const int n = Digit(arg[0]);
    if (n == 9) {
        // Read once before the loop, because switching off the first channel would change the
        // answer for the others. With channel 1 on and channel 2 ready but off, "UC9" switches 1
        // off and leaves 2 off; only when all are off does it switch on those that are ready.
        const bool switchOff = AnyOutputOn();
        for (int c = 1; c <= channelCount_; ++c)
            At(c).outputOn = !switchOff && ReadyForOutput(c, nowMs);
    } else if (n >= 1 && n <= kMaxChannels) {
        // A valid number without a fitted channel changes nothing but still gets the normal state
        // reply; 0 and 5 to 8 are refused.
        if (Fitted(n)) {
            Channel& ch = At(n);
            // Switching off always works; switching on silently fails while the channel is not
            // ready, which the reply then shows.
            ch.outputOn = !ch.outputOn && ReadyForOutput(n, nowMs);
        }
    } else {
        return std::string();
    }
    return ChannelStateReply(nowMs);
}

// Replies with the live switch byte even after "USS", which copies it to the stored one.
std::string Instrument::SwitchCommand(const std::string& command, std::int64_t nowMs) {
    const std::string arg = command.substr(2);
    if (arg == "S") {
        storedSwitches_ = switches_;
    } else if (arg.size() == 1 && arg[0] >= '1' && arg[0] <= '4') {
        const int n = arg[0] - '0';
        if (Fitted(n)) ToggleEnable(n, nowMs);
    } else if (arg == "6") {
        // This command still gets its status reply, but once the bit is cleared later user
        // commands get "!", "US6" included. Only SetSwitchByte can then set the bit again.
        switches_ ^= kRemoteControlSwitch;
        // Without its remote control switch the instrument falls back to the front panel.
        if (!(switches_ & kRemoteControlSwitch)) mode_ = ControlMode::Local;
    } else if (arg == "7") {
        switches_ ^= kPowerMonitorSwitch;
    } else if (arg != "?") {
        return std::string();
    }
    return StatusReply();
}

// The reply echoes the command and adds four digits: with T_SET at 12000, "UM18" gives "UM182EE0".
std::string Instrument::MonitorParameter(const std::string& command, std::int64_t nowMs) {
    if (command.size() != 4) return std::string();
    const int c = Digit(command[2]);
    const int row = Digit(command[3]);
    // The channel check protects the array access in MonitorValue, as Digit may have returned -1.
    if (!Fitted(c) || row < 1 || row > 8) return std::string();
    return command + Hex(MonitorValue(c, row, nowMs), 4);
}

std::string Instrument::ServiceParameter(const std::string& command, std::int64_t nowMs) const {
    if (command.size() != 4) return std::string();
    const int c = Digit(command[2]);
    const int row = Digit(command[3]);
    // Every digit is a valid row here; rows without a meaning read as "0000" instead of being
    // refused.
    if (!Fitted(c) || row < 0) return std::string();
    return ServiceRowReply("UP", c, row, nowMs);
}

// --- service commands ---

std::string Instrument::SetServiceParameter(const std::string& command, std::int64_t nowMs) {
    // Two letters, channel, row and at least one value character.
    if (command.size() < 5) return std::string();
    const int c = Digit(command[2]);
    const int row = Digit(command[3]);
    const std::string value = command.substr(4);
    if (!Fitted(c)) return std::string();
    Channel& ch = At(c);
    if (row == 0) {
        ch.serial = SerialField(value);
    } else if (row == 1) {
        if (value != "0" && value != "1") return std::string();
        ch.accMode = Digit(value[0]);
    } else if (row >= kRowTSet && row <= kRowIpdLpSet) {
        const auto v = ParseHex(value);
        // The reply has four digits for the value, so larger ones are refused, not cut. Leading
        // zeros are fine up to eight digits in total.
        if (!v || *v > 0xFFFF) return std::string();
        ch.service[static_cast<std::size_t>(row)] = static_cast<int>(*v);
    } else {
        return std::string();  // the operating time and the unused rows cannot be written
    }
    // Built from the stored state, so the caller sees what was kept: a serial comes back cut or
    // padded to six characters.
    return ServiceRowReply("SP", c, row, nowMs);
}

std::string Instrument::SetPowerLimit(const std::string& command) {
    const auto v = ParseHex(command.substr(2));
    if (!v || *v > 0xFF) return std::string();  // the reply carries two digits only
    // Takes effect at once, as OutputPowerTenths caps the total with it.
    config_.powerLimit = static_cast<int>(*v);
    return "SL" + Hex(config_.powerLimit, 2);
}

std::string Instrument::SetOpticalUnit(const std::string& command) {
    // Two digits of flags and two of wavelength are required. Two digits cannot exceed 0xFF, so
    // neither value needs a range check.
    if (command.size() < 6) return std::string();
    const auto flags = ParseHex(command.substr(2, 2));
    const auto wavelength = ParseHex(command.substr(4, 2));
    if (!flags || !wavelength) return std::string();
    // The low "SLD fitted" bits are only reported; the channels that can be used still follow the
    // model.
    opticalFlags_ = static_cast<std::uint8_t>(*flags);
    wavelengthTenth_ = static_cast<int>(*wavelength);
    // Kept at full length and cut to six characters only in the reply; without this part the old
    // serial stays.
    if (command.size() > 6) opticalSerial_ = command.substr(6);
    // Once the bit is gone "UA" can no longer change the value, so a leftover attenuation would
    // keep lowering the output power for good.
    if (!(opticalFlags_ & kAttenuatorFitted)) attenuation_ = 0;
    return OpticalUnitReply("SO");
}

std::string Instrument::SetSerialNumber(const std::string& command) {
    const std::string text = command.substr(2);
    if (text.empty()) return std::string();
    config_.serial = SerialField(text);
    return "SN" + config_.serial;
}

// --- replies ---

std::string Instrument::ModeReply() const {
    switch (mode_) {
    case ControlMode::Local: return "ML";
    case ControlMode::Remote: return "MU";
    case ControlMode::Service: return "MS";
    }
    return "ML";
}

// One state byte per fitted channel, so the reply length depends on the model. Two enabled, stable
// channels with outputs off and the interlock closed give "UC10707".
std::string Instrument::ChannelStateReply(std::int64_t nowMs) const {
    std::string reply = interlockOpen_ ? "UC0" : "UC1";
    for (int c = 1; c <= channelCount_; ++c) reply += Hex(ChannelState(c, nowMs), 2);
    return reply;
}

std::string Instrument::StatusReply() const { return "US" + Hex(switches_, 2); }

std::string Instrument::OpticalUnitReply(const char* prefix) const {
    // With the default settings and four channels this is "UO7F5412OU0001": flags, wavelength,
    // firmware, serial.
    return prefix + Hex(opticalFlags_, 2) + Hex(wavelengthTenth_, 2) + opticalFirmware_ + SerialField(opticalSerial_);
}

std::string Instrument::TemperatureReply() const {
    const int t = std::clamp(config_.temperature, -128, 127);
    // For example, -5 becomes 251 and goes out as "FB".
    const int byte = t < 0 ? t + 256 : t;  // a signed byte
    const int power = OutputPowerTenths();
    // The power field width depends on the firmware: version 1 sends two digits, capped at 25.5
    // mW, others send three, capped at 409.5 mW. Capping before encoding keeps the width fixed.
    return "UT" + Hex(byte, 2) + (FirmwareVersion1() ? Hex(std::min(power, 0xFF), 2) : Hex(std::min(power, 0xFFF), 3));
}

// Shared by the read and write commands, which differ only in prefix. The caller must have checked
// that the channel is fitted.
std::string Instrument::ServiceRowReply(const char* prefix, int channel, int row, std::int64_t nowMs) const {
    const Channel& ch = At(channel);
    const std::string head = prefix + std::to_string(channel) + std::to_string(row);
    switch (row) {
    case 0: return head + ch.serial;
    case 1: return head + std::to_string(ch.accMode);
    case 9: return head + Hex(OperatingSeconds(nowMs), 8);
    default:
        if (row >= kRowTSet && row <= kRowIpdLpSet) return head + Hex(ch.service[static_cast<std::size_t>(row)], 4);
        return head + "0000";  // rows the instrument does not use
    }
}

// --- state rules ---

std::uint8_t Instrument::ChannelState(int channel, std::int64_t nowMs) const {
    if (!Fitted(channel)) return 0;
    const Channel& ch = At(channel);
    std::uint8_t s = 0;
    if (Enabled(channel)) s |= kStateEnabled | kStateActive;
    if (Stable(channel, nowMs)) s |= kStateStable;
    if (ch.tecError) s |= kStateTecError;
    if (ch.outputOn) s |= kStateOutputOn;
    // Reaching the limit exactly counts, but only while the output is on. The injected
    // currentLimit flag shows regardless of the output.
    const bool atLimit = ch.outputOn && ch.service[kRowISet] >= ch.service[kRowLimit];
    if (ch.currentLimit || atLimit) s |= kStateCurrentLimit;
    if (ch.fault) s |= kStateFault;
    return s;
}

// No timer runs: a channel activated at 5000 with a stabilising time of 3000 becomes stable once
// nowMs reaches 8000. Restarting stabilisation therefore means only moving activatedAtMs.
bool Instrument::Stable(int channel, std::int64_t nowMs) const {
    const Channel& ch = At(channel);
    return Enabled(channel) && !ch.tecError && !ch.neverStable && nowMs - ch.activatedAtMs >= config_.stabiliseMs;
}

bool Instrument::ReadyForOutput(int channel, std::int64_t nowMs) const {
    // Stable already covers the enable switch and the TEC error, so those are not tested again.
    return Fitted(channel) && Stable(channel, nowMs) && !At(channel).fault && !interlockOpen_;
}

bool Instrument::AnyOutputOn() const {
    for (int c = 1; c <= channelCount_; ++c)
        if (At(c).outputOn) return true;
    return false;
}

void Instrument::ToggleEnable(int channel, std::int64_t nowMs) {
    // Flipped first, so the Enabled test below sees the new state: switching on restarts
    // stabilisation, switching off also ends the output.
    switches_ ^= static_cast<std::uint8_t>(1u << (channel - 1));
    if (Enabled(channel)) At(channel).activatedAtMs = nowMs;
    else At(channel).outputOn = false;
}

// An output that loses its conditions (interlock, TEC error, fault, deactivation)
// goes off by itself, as the instrument's protection would switch it off.
void Instrument::DropOutputsNotReady(std::int64_t nowMs) {
    for (int c = 1; c <= channelCount_; ++c)
        if (At(c).outputOn && !ReadyForOutput(c, nowMs)) At(c).outputOn = false;
}

int Instrument::OutputPowerTenths() const {
    int total = 0;
    for (int c = 1; c <= channelCount_; ++c)
        if (At(c).outputOn) total += 40 + 5 * c;  // 4.5 mW for SLD 1 up to 6.0 mW for SLD 4
    // Each attenuation step removes a tenth, with fractions dropped: all four outputs give 210,
    // and attenuation 3 leaves 147, or 14.7 mW. The power limit caps the result after attenuation,
    // not before.
    total = total * (10 - attenuation_) / 10;
    return std::min(total, config_.powerLimit * 10);
}

int Instrument::Noise(int amplitude) {
    if (!config_.noise || amplitude <= 0) return 0;
    // Yields whole numbers from -amplitude to +amplitude; amplitude 2 has five outcomes. The
    // generator has a fixed seed, so the same sequence of calls gives the same readings in every
    // run.
    return static_cast<int>(noise_() % static_cast<unsigned>(2 * amplitude + 1)) - amplitude;
}

// Row numbers here belong to the monitor table and differ from the service table: the limit is row
// 2 here but row 3 there. Noise advances the generator, which is why this method is not const.
int Instrument::MonitorValue(int channel, int row, std::int64_t nowMs) {
    const Channel& ch = At(channel);
    const bool running = Enabled(channel) && !ch.tecError;
    const bool stable = Stable(channel, nowMs);
    const int tSet = ch.service[kRowTSet];
    switch (row) {
    case 1: {  // I_TEC [0.01 A], negative while cooling
        if (!running) return 0;
        // Swings between -140 and -20, so the sign never flips while the value stays visibly
        // restless.
        if (ch.neverStable) return EncodeTecCurrent(-80 + Noise(60));
        // The TEC works harder on the way to the set point: about -150, encoded as 406, against
        // about -40, encoded as 296, once stable.
        return EncodeTecCurrent((stable ? -40 : -150) + Noise(2));
    }
    case 2: return Clamp16(ch.service[kRowLimit] * 10LL);        // LIMIT [0.01 mA]
    case 3: return Clamp16(ch.service[kRowIpdHpSet] * 10LL);     // IPD_HP_SET [0.1 uA]
    case 4: return Clamp16(ch.service[kRowIpdLpSet] * 10LL);     // IPD_LP_SET [0.1 uA]
    case 5: {  // T_REAL [Ohm]: the thermistor moves from ambient to its set point
        if (!running) return Clamp16(kAmbientThermistorOhm + Noise(3));
        // Hovers 150 to 450 Ohm above the set point and so never settles on it.
        if (ch.neverStable) return Clamp16(tSet + 300 + Noise(150));
        if (stable) return Clamp16(tSet + Noise(2));
        const long long elapsed = std::max<std::int64_t>(0, nowMs - ch.activatedAtMs);
        // A straight line over the stabilising time: from 10000 to 12000 Ohm in 3000 ms, the value
        // after 1500 ms is about 11000. The 64-bit elapsed time keeps the product from
        // overflowing, and the minimum of 1 prevents a division by zero.
        return Clamp16(kAmbientThermistorOhm + (tSet - kAmbientThermistorOhm) * elapsed / std::max(1, config_.stabiliseMs) + Noise(2));
    }
    case 6:  // I_REAL [0.01 mA]
        // The limit wins over a higher set current, matching the current limit bit in the channel
        // state.
        return ch.outputOn ? Clamp16(std::min(ch.service[kRowISet], ch.service[kRowLimit]) * 10LL + Noise(3)) : 0;
    case 7:  // IPD_REAL [0.1 uA]
        return ch.outputOn ? Clamp16(ch.service[kRowIpdHpSet] * 10LL + Noise(5)) : 0;
    // Needs no clamp, since SetServiceParameter admits nothing above 0xFFFF.
    case 8: return tSet;  // T_SET [Ohm]
    default: return 0;
    }
}

std::int64_t Instrument::OperatingSeconds(std::int64_t nowMs) const {
    // Counts whole seconds of nowMs on top of the starting value, whether or not outputs are on;
    // at time zero the row reads "0001E240".
    return kOperatingTimeAtStartS + std::max<std::int64_t>(0, nowMs) / 1000;
}

// --- faults ---

void Instrument::SetInterlockOpen(bool open, std::int64_t nowMs) {
    // Opening switches all outputs off at once. Closing does not bring them back; they must be
    // switched on again by command.
    interlockOpen_ = open;
    DropOutputsNotReady(nowMs);
}

void Instrument::SetTecError(int channel, bool on, std::int64_t nowMs) {
    // The channel is not checked here or in the other fault setters, so the caller must pass 1 to
    // 4, as ValidChannel tests.
    At(channel).tecError = on;
    // Stabilisation starts again once the TEC works again.
    if (!on) At(channel).activatedAtMs = nowMs;
    DropOutputsNotReady(nowMs);
}

void Instrument::SetFault(int channel, bool on, std::int64_t nowMs) {
    // Clearing a fault leaves stabilisation untouched, so a channel that is still stable can be
    // switched on again immediately.
    At(channel).fault = on;
    DropOutputsNotReady(nowMs);
}

void Instrument::SetSwitchByte(std::uint8_t switches, std::int64_t nowMs) {
    for (int c = 1; c <= kMaxChannels; ++c) {
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << (c - 1));
        // Only channels whose bit differs are toggled, so the rest keep their output and
        // stabilising time. Going from 0xAF to 0xAD touches channel 2 alone.
        if ((switches ^ switches_) & bit) ToggleEnable(c, nowMs);
    }
    // Brings over the upper bits, which the loop does not handle. It must follow the loop, which
    // compares against the old byte.
    switches_ = switches;
    if (!(switches_ & kRemoteControlSwitch)) mode_ = ControlMode::Local;
}

// Affects only the reported state bit; it neither switches the output off nor lowers the measured
// current.
void Instrument::SetCurrentLimit(int channel, bool on) { At(channel).currentLimit = on; }

void Instrument::SetNeverStable(int channel, bool on, std::int64_t nowMs) {
    At(channel).neverStable = on;
    // Clearing the condition starts a full stabilising period, so the channel is not stable at
    // once however long it has been enabled.
    if (!on) At(channel).activatedAtMs = nowMs;
    DropOutputsNotReady(nowMs);
}

std::string Instrument::Describe(std::int64_t nowMs) const {
    std::ostringstream out;
    // Indexed by the numeric value of ControlMode, so the order must match the enum.
    const char* modes[] = {"local", "remote", "service"};
    out << "identification " << Identification() << "\n"
        << "mode " << modes[static_cast<int>(mode_)] << "\n"
        << "switches " << Hex(switches_, 2) << "\n"
        << "stored-switches " << Hex(storedSwitches_, 2) << "\n"
        << "interlock " << (interlockOpen_ ? "open" : "closed") << "\n"
        << "attenuation " << attenuation_ << "\n"
        << "default-attenuation " << defaultAttenuation_ << "\n"
        << "power-limit " << config_.powerLimit << "\n"
        << "temperature " << config_.temperature << "\n"
        << "output-power " << OutputPowerTenths() / 10 << "." << OutputPowerTenths() % 10 << "\n"
        << "optical-unit " << OpticalUnitReply("UO") << "\n"
        << "save-fails " << (saveFails_ ? "on" : "off") << "\n";
    for (int c = 1; c <= channelCount_; ++c) out << "channel " << c << " " << Hex(ChannelState(c, nowMs), 2) << "\n";
    std::string text = out.str();
    // Removes the last line end. The fixed lines above guarantee that the text is not empty, even
    // with no channels.
    text.pop_back();
    return text;
}

}  // namespace qv::emu
