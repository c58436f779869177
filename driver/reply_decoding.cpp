// Decoding of reply lines into the device model. Every field stands at a fixed
// 1-based position; no field is ever read beyond the end of its line.
#include <algorithm>

#include "commands.h"
#include "uSLDriverUnit.h"

namespace qv {

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The caller must have checked the character with IsHexDigit; anything else gives a meaningless
// number.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// The characters at 1-based positions from..from+width-1 that the line holds.
std::string Field(const std::string& line, std::size_t from, std::size_t width) {
    // The bounds test comes first because substr throws when its start lies beyond the end; a line
    // ending inside the group gives a shorter text.
    if (from < 1 || from > line.size()) return std::string();
    return line.substr(from - 1, width);
}

// A hexadecimal group, read as an unsigned number kept in 32 bits.
std::uint32_t Hex(const std::string& line, std::size_t from, std::size_t width) {
    const std::string group = Field(line, from, width);
    if (group.empty()) throw InvalidInteger("$");
    std::uint32_t value = 0;
    for (char c : group) {
        // A CR or LF inside the group lands here too, so a terminated line that is too short
        // throws instead of giving a smaller number.
        if (!IsHexDigit(c)) throw InvalidInteger("$" + group);
        value = value * 16 + static_cast<std::uint32_t>(HexDigitValue(c));
    }
    return value;
}

// One decimal digit.
int Digit(const std::string& line, std::size_t at) {
    const std::string field = Field(line, at, 1);
    if (field.empty() || field[0] < '0' || field[0] > '9') throw InvalidInteger(field);
    return field[0] - '0';
}

// A group of decimal digits.
int Decimal(const std::string& line, std::size_t from, std::size_t width) {
    const std::string group = Field(line, from, width);
    if (group.empty()) throw InvalidInteger(group);
    int value = 0;
    for (char c : group) {
        if (c < '0' || c > '9') throw InvalidInteger(group);
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

// InvalidInteger from an unreadable digit passes through to the caller, except for parameter
// replies, where ReadParametr catches it.
void TSLDriver::Request(const std::string& Command) { HandleReply(QueryAnswer(Command)); }

// Dispatches on the first two characters. False comes only from ReadParametr; unknown letters are
// ignored and count as handled.
bool TSLDriver::HandleReply(const std::string& Reply) {
    if (Simulated) {
        if (Reply.size() >= 2 && Reply[1] == '0') ReadIdentification(Reply);
        return true;
    }
    if (Reply.size() < 2) {
        WriteLog("Inint" + Reply);
        return true;
    }
    // A leading N is decoded as U, so "NM..." takes the same path as "UM...".
    const char first = Reply[0] == 'N' ? 'U' : Reply[0];
    const char second = Reply[1];
    switch (first) {
    case '!':
        RemoteMode = false;
        return true;
    case 'I':
        ReadIdentification(Reply);
        return true;
    case 'M':
        ReadRemote(Reply);
        return true;
    case 'U':
        switch (second) {
        case 'A':
            if (Reply.size() >= 3) Attenuation = Digit(Reply, 3);
            return true;
        case 'C': ReadChannelStates(Reply); return true;
        case 'L': PowerLimit = static_cast<std::int32_t>(Hex(Reply, 3, 2)); return true;
        case 'M': return ReadParametr(Reply, false);
        case 'O': OpticalUnitInitialize(Reply); return true;
        case 'P': return ReadParametr(Reply, true);
        case 'S': ReadStatus(Reply); return true;
        case 'T': {
            // The temperature byte is signed: above 127 it stands below zero.
            Temperature = static_cast<std::int8_t>(static_cast<std::uint8_t>(Hex(Reply, 3, 2)));
            // The power is in tenths and its group is one digit shorter with version 1 firmware.
            // With three digits, "UTF60FA" gives F6 = 246, stored as -10, and 0FA = 250, stored as
            // 25.0.
            const std::uint32_t power = Hex(Reply, 5, FirmwareVersion1() ? 2 : 3);
            OutputPower = static_cast<float>(power) / 10.0f;
            return true;
        }
        default: return true;
        }
    case 'S':
        switch (second) {
        case 'C': {
            // The width of the first group moves the second: version 1 has them at positions 3-4
            // and 5-7, others at 3-5 and 6-8.
            const bool v1 = FirmwareVersion1();
            ServiceReplyField = static_cast<std::int32_t>(Hex(Reply, 3, v1 ? 2 : 3));
            ServiceReplyValue = static_cast<std::int32_t>(Hex(Reply, v1 ? 5 : 6, 3));
            return true;
        }
        case 'E':
            // An unreadable digit throws here, before either message is shown.
            SaveResult = static_cast<std::uint8_t>(Digit(Reply, 3));
            host_.ShowMessage(SaveResult != 0 ? "Saved" : "Saving error");
            return true;
        case 'L':
            PowerLimit = static_cast<std::int32_t>(Hex(Reply, 3, 2));
            Raise(OnPowerLimitChanged);
            return true;
        case 'M': ServiceReplyValue = static_cast<std::int32_t>(Hex(Reply, 3, 3)); return true;
        case 'N': SerialNumber = Field(Reply, 3, 6); return true;
        case 'O': OpticalUnitInitialize(Reply); return true;
        case 'P': return ReadParametr(Reply, true);
        default: return true;
        }
    default:
        return true;
    }
}

// Position 3 holds the channel and position 4 the table row; the value starts at position 5.
// Whatever is thrown inside the try block, including by Raise, is logged and becomes false.
bool TSLDriver::ReadParametr(const std::string& Reply, bool Service) {
    if (Reply.empty()) return false;
    try {
        const int channel = Digit(Reply, 3);
        const int row = Digit(Reply, 4);
        // A digit that addresses no row ends the decoding like an unreadable one.
        if (channel < 1 || channel > 4 || (!Service && (row < 1 || row > 8))) {
            LogParametrFailure(Reply);
            return false;
        }
        TSLDChannel& ch = Channel(channel);
        if (!Service) {
            std::int32_t value = static_cast<std::int32_t>(Hex(Reply, 5, 4));
            // Up to 255 the value stands as it is; above that it counts downward from zero.
            // "UM110105" is channel 1, row 1, 0105 = 261, stored as -5.
            if (row == 1 && value > 255) value = 256 - value;  // I_TEC carries its sign this way
            ch.MonitorTable[static_cast<std::size_t>(row)].Value = value;
            return true;
        }
        // The row decides how the value is read: text, one digit, or four or eight hexadecimal
        // digits. Other rows store nothing, yet still raise the event and return true.
        if (row == 0) {
            ch.ServiceTable[0].DisplayFormat = Field(Reply, 5, 6);
        } else if (row == 1) {
            ch.ServiceTable[1].Value = Digit(Reply, 5);
        } else if (row >= 2 && row <= 6) {
            ch.ServiceTable[static_cast<std::size_t>(row)].Value = static_cast<std::int32_t>(Hex(Reply, 5, 4));
        } else if (row == 9) {
            ch.ServiceTable[9].Value = static_cast<std::int32_t>(Hex(Reply, 5, 8));
        }
        Raise(OnParametrChanged);
        return true;
    } catch (...) {
        LogParametrFailure(Reply);
        return false;
    }
}

// A faulty parameter reply is only logged: the caller, the poll tick or the
// self-test, must go on even when the trace log itself cannot be written.
void TSLDriver::LogParametrFailure(const std::string& Reply) noexcept {
    try {
        WriteLog("ReadParametr " + Reply);
    } catch (...) {
    }
}

// An empty argument makes the method ask for the mode itself. The old flags are kept so that the
// event is raised only on a real change, not on each repeated reply.
void TSLDriver::ReadRemote(std::string Reply) {
    if (Reply.empty()) Reply = Query(cmd::ModeQuery());
    const bool remote = RemoteMode, service = ServiceMode, e = ModeE;
    // A reply too short to hold a letter becomes a null character and falls to the default case,
    // which leaves the modes as they were.
    const char letter = Reply.size() >= 2 ? Reply[1] : '\0';
    switch (letter) {
    case 'L': RemoteMode = false; ServiceMode = false; ModeE = false; break;
    case 'U': RemoteMode = true; ServiceMode = false; ModeE = false; break;
    case 'S': RemoteMode = true; ServiceMode = true; ModeE = false; break;
    case 'E': RemoteMode = true; ServiceMode = false; ModeE = true; break;
    default: WriteLog("ReadRemote " + Reply); break;
    }
    if (remote != RemoteMode || service != ServiceMode || e != ModeE) Raise(OnModeChanged);
}

void TSLDriver::ReadChannelStates(std::string Reply) {
    if (Reply.empty()) Reply = Query(cmd::ChannelStates());
    // Only the digit 1 counts as closed; any other digit sets InterlockOpen.
    InterlockOpen = Digit(Reply, 3) != 1;
    const int count = std::min<std::int32_t>(ChannelCount, 4);
    // Each channel has two digits, from position 4 for channel 1 to position 10 for channel 4.
    // "UC10305" gives 03 to channel 1 and 05 to channel 2. A bad group throws after the earlier
    // channels have been updated.
    for (int i = 1; i <= count; ++i)
        SetStateFlags(Channel(i), static_cast<std::uint8_t>(Hex(Reply, static_cast<std::size_t>(2 * i + 2), 2)));
}

void TSLDriver::ReadStatus(std::string Reply) {
    if (Reply.empty()) Reply = Query(cmd::StatusQuery());
    const std::uint32_t byte = Hex(Reply, 3, 2);
    // Bit 4 is skipped, so Switches[4] keeps its value. "US21" sets switches 0 and 5 and clears
    // the other six.
    for (int bit = 0; bit < 8; ++bit)
        if (bit != 4) Switches[static_cast<std::size_t>(bit)] = (byte >> bit) & 1u;
    Raise(OnStatusChanged);
}

void TSLDriver::OpticalUnitInitialize(std::string Reply) {
    if (Reply.empty()) Reply = Query(cmd::OpticalUnit());
    // Nine characters guarantee that the serial field has at least its first character; a shorter
    // reply leaves the stored unit untouched.
    if (Reply.size() < 9) {
        WriteLog("OpticalUnitInitialize " + Reply);
        return;
    }
    const std::uint32_t flags = Hex(Reply, 3, 2);
    // The low four bits mark channels 1 to 4 and the high four the options. 53 hexadecimal means
    // channels 1 and 2, an isolator and an attenuator.
    for (int n = 1; n <= 4; ++n) Channel(n).Installed = (flags >> (n - 1)) & 1u;
    OpticalUnit.Isolator = flags & 0x10;
    OpticalUnit.PowerMonitor = flags & 0x20;
    OpticalUnit.Attenuator = flags & 0x40;
    OpticalUnit.Modulator = flags & 0x80;
    // The wavelength is hexadecimal in steps of ten, so "9B" = 155 gives 1550, while the firmware
    // group after it is decimal.
    OpticalUnit.Wavelength = static_cast<std::int32_t>(Hex(Reply, 5, 2)) * 10;
    OpticalUnit.Firmware = Decimal(Reply, 7, 2);
    OpticalUnit.Serial = Field(Reply, 9, 6);
    // Raised last, so handlers see the whole unit; an unreadable group throws before this point
    // and no event goes out.
    Raise(OnOpticalUnitChanged);
}

}  // namespace qv
