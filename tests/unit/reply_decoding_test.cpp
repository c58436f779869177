// Reply decoding as an exchange: the lines the instrument sends, what the model
// holds afterwards, which events fired, what went to the trace log and which
// messages the operator saw.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/driver_fixture.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---------------------------------------------------------------------------
// The decodable part of the model as name -> text, so that a case states only
// the fields it changes and every other field is checked to stay as it was.

std::string Text(bool b) { return b ? "1" : "0"; }
// Passing a plain int would be ambiguous, since it converts equally well to bool, std::int64_t and
// float. That is why Snapshot wraps its integers in std::int64_t{}, whose braces also refuse a
// narrowing conversion.
std::string Text(std::int64_t n) { return std::to_string(n); }
std::string Text(float f) {
    // The shortest text of a float, exponent included, fits easily in 32 characters, so the error
    // code of to_chars is not looked at.
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, f);  // shortest text that reads back as f
    // to_chars writes no terminating zero, so the string is cut at res.ptr. 11.9f comes out as
    // 11.9, which lets the table state powers as they are read.
    return std::string(buf, res.ptr);
}

std::string StateFlags(const TSLDChannel& ch) {
    // The order is that of the bits in a state byte, bit 0 first. 0x24 has bits 2 and 5 set and
    // reads "TemperatureStable SldOn"; 0xC0 has bits 6 and 7 and reads "CurrentLimit Fault". The
    // expected texts in the table depend on this order and on the single spaces.
    const std::pair<bool, const char*> flags[] = {
        {ch.Enabled, "Enabled"}, {ch.Active, "Active"},       {ch.TemperatureStable, "TemperatureStable"},
        {ch.TecError, "TecError"}, {ch.StateBit4, "StateBit4"}, {ch.SldOn, "SldOn"},
        {ch.CurrentLimit, "CurrentLimit"}, {ch.Fault, "Fault"}};
    std::string out;
    for (const auto& [set, name] : flags)
        if (set) out += (out.empty() ? "" : " ") + std::string(name);
    return out;
}

using Model = std::map<std::string, std::string>;

// A test takes one snapshot before the lines and one after them. A field left out here is not
// compared at all, so a new decodable field must be added for the table to notice an unwanted
// change to it.
Model Snapshot(const TSLDriver& d) {
    Model m;
    m["ChannelCount"] = Text(std::int64_t{d.ChannelCount});
    m["Attenuation"] = Text(std::int64_t{d.Attenuation});
    m["Temperature"] = Text(std::int64_t{d.Temperature});
    m["OutputPower"] = Text(d.OutputPower);
    m["PowerLimit"] = Text(std::int64_t{d.PowerLimit});
    m["ModelName"] = d.ModelName;
    m["SerialNumber"] = d.SerialNumber;
    m["FirmwareVersion"] = d.FirmwareVersion;
    m["DeviceValid"] = Text(d.DeviceValid);
    m["RemoteMode"] = Text(d.RemoteMode);
    m["ServiceMode"] = Text(d.ServiceMode);
    m["ModeE"] = Text(d.ModeE);
    m["InterlockOpen"] = Text(d.InterlockOpen);
    m["ServiceReplyValue"] = Text(std::int64_t{d.ServiceReplyValue});
    m["ServiceReplyField"] = Text(std::int64_t{d.ServiceReplyField});
    m["SaveResult"] = Text(std::int64_t{d.SaveResult});
    std::string switches;  // bit 0 first
    // One character per switch, so NS21 (bits 0 and 5) reads 10000100. USFF reads 11110111: the
    // decoder leaves the switch at index 4 as it was, here off.
    for (bool s : d.Switches) switches += s ? '1' : '0';
    m["Switches"] = switches;
    m["OU.Isolator"] = Text(d.OpticalUnit.Isolator);
    m["OU.PowerMonitor"] = Text(d.OpticalUnit.PowerMonitor);
    m["OU.Attenuator"] = Text(d.OpticalUnit.Attenuator);
    m["OU.Modulator"] = Text(d.OpticalUnit.Modulator);
    m["OU.Wavelength"] = Text(std::int64_t{d.OpticalUnit.Wavelength});
    m["OU.Firmware"] = Text(std::int64_t{d.OpticalUnit.Firmware});
    m["OU.Serial"] = d.OpticalUnit.Serial;
    for (int c = 1; c <= 4; ++c) {
        const TSLDChannel& ch = d.Channel(c);
        const std::string p = "Ch" + std::to_string(c) + ".";
        m[p + "Installed"] = Text(ch.Installed);
        m[p + "State"] = StateFlags(ch);
        // Monitor rows run from 1 to 8 and service rows from 0 to 9, the same limits the decoder
        // keeps: rows 0 and 9 of a UM reply are logged and store nothing.
        for (int r = 1; r <= 8; ++r) m[p + "Monitor" + std::to_string(r)] = Text(std::int64_t{ch.MonitorTable[r].Value});
        for (int r = 0; r <= 9; ++r) m[p + "Service" + std::to_string(r)] = Text(std::int64_t{ch.ServiceTable[r].Value});
        // The service serial is text and is held in DisplayFormat of row 0, not in a Value, so it
        // needs a field of its own beside Service0.
        m[p + "ServiceSerial"] = ch.ServiceTable[0].DisplayFormat;
    }
    return m;
}

// The fields whose values differ, as "field: actual (expected ...)".
std::vector<std::string> Differences(const Model& actual, const Model& expected) {
    std::vector<std::string> out;
    // Walks the expected fields only. That is enough because both maps come from Snapshot and so
    // have the same keys; a field present in actual alone would not be reported.
    for (const auto& [field, value] : expected) {
        const auto it = actual.find(field);
        if (it == actual.end() || it->second != value)
            out.push_back(field + ": " + (it == actual.end() ? "<missing>" : it->second) + " (expected " + value + ")");
    }
    return out;
}

// How often each event fired.
struct Events {
    // Counts rather than flags, so that an event raised twice for one change shows. Two MU lines
    // in a row must give mode 1: the second changes nothing.
    int device = 0, mode = 0, status = 0, optical = 0, parametr = 0, powerLimit = 0;
    bool operator==(const Events&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Events. Without it a failed comparison would print the raw bytes of the struct.
void PrintTo(const Events& e, std::ostream* os) {
    *os << "{device " << e.device << ", mode " << e.mode << ", status " << e.status << ", optical " << e.optical
        << ", parametr " << e.parametr << ", powerLimit " << e.powerLimit << "}";
}

class ReplyDecodingTest : public DriverFixture {
protected:
    ReplyDecodingTest() {
        // The log comparisons need the trace log switched on; otherwise the cases that expect a
        // record would find none.
        driver.ErrorLogEnabled = true;
        // Each handler only counts. A test that wants to look at the values assigns its own
        // handler, which replaces this one, and the matching counter then stays at 0.
        driver.OnDeviceChanged = [this](TSLDriver&) { ++events.device; };
        driver.OnModeChanged = [this](TSLDriver&) { ++events.mode; };
        driver.OnStatusChanged = [this](TSLDriver&) { ++events.status; };
        driver.OnOpticalUnitChanged = [this](TSLDriver&) { ++events.optical; };
        driver.OnParametrChanged = [this](TSLDriver&) { ++events.parametr; };
        driver.OnPowerLimitChanged = [this](TSLDriver&) { ++events.powerLimit; };
    }

    // An identified four-channel instrument under remote control.
    void Identified(const std::string& version, int channels) {
        // Writes the model directly instead of going through an identification line. No event
        // fires and nothing is sent, so the counters and the port are still untouched when the
        // lines under test arrive. The model name stays QVM-Q for other channel counts as well;
        // the channel state decoder goes by ChannelCount.
        driver.ModelName = "QVM-Q";
        driver.SerialNumber = "123456";
        driver.FirmwareVersion = version;
        driver.ChannelCount = channels;
        driver.DeviceValid = true;
        driver.RemoteMode = true;
    }

    // The texts of the trace log records, without their time stamps and ends.
    std::vector<std::string> LogRecords() const {
        // Built from the clock as it stands now, so only records written at this same time lose
        // their stamp. A record from another moment keeps it and shows up as a difference.
        const std::string stamp = DateTimeToStr(clock.Now(), driver.FormatSettings) + " ";
        // Records cannot be split at CR LF alone: the logged reply keeps its own line end, as in
        // "ReadParametr UMX1", CR LF, " !EOL", CR LF. The whole marker tells the end of the record
        // from the end of the reply.
        const std::string end = " !EOL\r\n";
        std::vector<std::string> out;
        const std::string log = Log();
        std::size_t at = 0;
        while (at < log.size()) {
            const auto stop = log.find(end, at);
            if (stop == std::string::npos) {
                // A rest without the marker is kept under a label, so a record cut off in writing
                // fails the comparison instead of vanishing.
                out.push_back("<unterminated> " + log.substr(at));
                break;
            }
            std::string record = log.substr(at, stop - at);
            if (record.compare(0, stamp.size(), stamp) == 0) record.erase(0, stamp.size());
            out.push_back(record);
            at = stop + end.size();
        }
        return out;
    }

    Events events;
};

// ---------------------------------------------------------------------------
// The table.

struct DecodeCase {
    // The table uses designated initializers, which C++20 accepts only in declaration order, so
    // moving a field here means reordering it in the cases. The name also becomes part of the test
    // name.
    const char* name;
    // Given as they come from the line, line end included. The end matters: "!" alone is too short
    // and gets logged, whereas "!" with CR LF clears RemoteMode.
    std::vector<std::string> lines;      // handed to HandleReply one after the other
    // Holds the value after the last line. A value equal to the starting one would pass even if
    // the decoder wrote nothing, which is why setup first turns some fields the other way, such as
    // SaveResult to 1 before SE0.
    Model changes;                       // fields that differ from before
    Events events{};
    // A record is a decoder's name followed by the reply, line end and all. Lines too short to
    // choose a decoder appear as "Inint" with the text joined on, so an empty line gives "Inint"
    // alone.
    std::vector<std::string> log{};      // trace log records
    std::vector<std::string> messages{};
    // Fields decoded before the failing group keep their new values. UC124 with CR LF and two
    // channels stores 24 for channel 1, then takes the line end as the second byte and raises on
    // it, so the case lists both a change and an error.
    std::vector<std::string> errors{};   // conversion errors raised, one per failing line
    // Decides how UT and SC replies are cut. Under 1.x, UT1977 is 19 and 77; under 2.x, UT19077 is
    // 19 and 077, and both give 25 and 11.9. SC1A2B3 gives field 0x1A = 26 under 1.x, SC1A22B3
    // gives 0x1A2 = 418 under 2.x, each with value 0x2B3 = 691. An empty version takes the 2.x
    // layout.
    const char* version = "1.2";
    // Limits how many state bytes are read: UC1240180 with 2 channels uses 24 and 01 and leaves 80
    // alone. The optical unit reply takes no notice of it and can mark all four channels installed
    // while the count is 1.
    int channels = 4;
    // In simulation only a line whose second character is 0 goes further, to the identification
    // decoder; the other lines in the table leave model, log and messages as they were.
    bool simulated = false;
    // Runs after the identified state is set and before the first snapshot, so what it changes
    // belongs to the starting point and need not be listed in changes.
    std::function<void(TSLDriver&)> setup{};
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

const char kUnsupported[] =
    "Unsupported device. Please download the appropriate software and instructions for your unit from the "
    "Trevanix website.";

// Worked values: UM110105 is sign byte 01 with 05, so -5, while the same digits in row 2 are
// 0x0105 = 261. UP19FFFFFFFF is a full 32-bit pattern, read as -1. In UO1F5412A12345 the low four
// bits of 1F mark channels 1 to 4 installed and the next one the isolator, 0x54 = 84 gives
// wavelength 840, 12 is read as decimal firmware and the rest is the serial. NTC8FF is a signed
// byte, 0xC8 = -56, and 255 tenths.
const DecodeCase kCases[] = {
    // --- lines too short to choose a decoder, and lines of no known class ---
    {.name = "BareLineFeedIsLogged", .lines = {"\n"}, .changes = {}, .log = {"Inint\n"}},
    {.name = "EmptyLineIsLogged", .lines = {""}, .changes = {}, .log = {"Inint"}},
    {.name = "LoneBangWithoutLineEndIsOnlyLogged", .lines = {"!"}, .changes = {}, .log = {"Inint!"}},
    {.name = "BangClearsRemote", .lines = {"!\r\n"}, .changes = {{"RemoteMode", "0"}}},
    {.name = "LongerBangLineClearsRemote", .lines = {"!ERR 3\r\n"}, .changes = {{"RemoteMode", "0"}}},
    {.name = "UnknownClassesAreIgnoredWithoutTrace",
     .lines = {"XY\r\n", "UZ12\r\n", "SZ99\r\n", "NX\r\n", "\r\n", "i:QVM-D:12:654321\r\n"},
     .changes = {}},

    // --- identification ---
    {.name = "IdentificationReply",
     .lines = {"I:QVM-D:21:654321\r\n"},
     .changes = {{"ModelName", "QVM-D"}, {"ChannelCount", "2"}, {"FirmwareVersion", "2.1"},
                 {"SerialNumber", "654321"}},
     .events = {.device = 1}},

    // --- mode replies ---
    {.name = "ModeLocal", .lines = {"ML\r\n"}, .changes = {{"RemoteMode", "0"}}, .events = {.mode = 1}},
    {.name = "ModeService", .lines = {"MS\r\n"}, .changes = {{"ServiceMode", "1"}}, .events = {.mode = 1}},
    {.name = "ModeE", .lines = {"ME\r\n"}, .changes = {{"ModeE", "1"}}, .events = {.mode = 1}},
    {.name = "ModeUsbTwiceUnderLocalControlRaisesOnce",
     .lines = {"MU\r\n", "MU\r\n"},
     .changes = {{"RemoteMode", "1"}},
     .events = {.mode = 1},
     .setup = [](TSLDriver& d) { d.RemoteMode = false; }},
    {.name = "ModeLeavesServiceAndE",
     .lines = {"MU\r\n"},
     .changes = {{"ServiceMode", "0"}, {"ModeE", "0"}},
     .events = {.mode = 1},
     .setup = [](TSLDriver& d) { d.ServiceMode = d.ModeE = true; }},
    {.name = "UnknownModeLetterIsLogged", .lines = {"MX\r\n"}, .changes = {}, .log = {"ReadRemote MX\r\n"}},
    {.name = "ModeWithoutLetterIsLogged", .lines = {"M\n"}, .changes = {}, .log = {"ReadRemote M\n"}},

    // --- attenuation ---
    {.name = "Attenuation", .lines = {"UA7\r\n"}, .changes = {{"Attenuation", "7"}}},
    {.name = "AttenuationN", .lines = {"NA7\r\n"}, .changes = {{"Attenuation", "7"}}},
    {.name = "AttenuationOfTwoCharactersChangesNothing", .lines = {"UA"}, .changes = {}},
    {.name = "AttenuationLineEndInsteadOfDigit",
     .lines = {"UA\r\n"},
     .changes = {},
     .errors = {"'\r' is not a valid integer value"}},
    {.name = "AttenuationStoreEcho", .lines = {"UAS\r\n"}, .changes = {}, .errors = {"'S' is not a valid integer value"}},

    // --- channel states ---
    {.name = "ChannelStatesReadOnlyChannelCountBytes",
     .lines = {"UC1240180\r\n"},
     .changes = {{"InterlockOpen", "0"}, {"Ch1.State", "TemperatureStable SldOn"}, {"Ch2.State", "Enabled"}},
     .channels = 2,
     .setup = [](TSLDriver& d) { d.InterlockOpen = true; }},
    {.name = "ChannelStatesInterlockOpenOnZero",
     .lines = {"UC020\r\n"},
     .changes = {{"InterlockOpen", "1"}, {"Ch1.State", "SldOn"}},
     .channels = 1},
    {.name = "ChannelStatesInterlockOpenOnAnyOtherDigit",
     .lines = {"UC720\r\n"},
     .changes = {{"InterlockOpen", "1"}, {"Ch1.State", "SldOn"}},
     .channels = 1},
    {.name = "ChannelStatesFourChannelsEitherCase",
     .lines = {"UC1ff10c080\r\n"},
     .changes = {{"Ch1.State", "Enabled Active TemperatureStable TecError StateBit4 SldOn CurrentLimit Fault"},
                 {"Ch2.State", "StateBit4"},
                 {"Ch3.State", "CurrentLimit Fault"},
                 {"Ch4.State", "Fault"}}},
    {.name = "ChannelStatesN", .lines = {"NC124\r\n"}, .changes = {{"Ch1.State", "TemperatureStable SldOn"}}, .channels = 1},
    {.name = "ChannelStatesCutShortKeepsWhatWasDecoded",
     .lines = {"UC124\r\n"},
     .changes = {{"InterlockOpen", "0"}, {"Ch1.State", "TemperatureStable SldOn"}},
     .errors = {"'$\r\n' is not a valid integer value"},
     .channels = 2,
     .setup = [](TSLDriver& d) { d.InterlockOpen = true; }},
    {.name = "ChannelStatesEndingBeforeAByte",
     .lines = {"UC124"},
     .changes = {{"Ch1.State", "TemperatureStable SldOn"}},
     .errors = {"'$' is not a valid integer value"},
     .channels = 2},
    {.name = "ChannelStatesBadInterlockDigit", .lines = {"UCX24\r\n"}, .changes = {}, .errors = {"'X' is not a valid integer value"}},
    {.name = "ChannelStatesWithoutInterlockDigit", .lines = {"UC"}, .changes = {}, .errors = {"'' is not a valid integer value"}},

    // --- power limit ---
    {.name = "PowerLimitU", .lines = {"UL2A\r\n"}, .changes = {{"PowerLimit", "42"}}},
    {.name = "PowerLimitN", .lines = {"NL2a\r\n"}, .changes = {{"PowerLimit", "42"}}},
    {.name = "PowerLimitSRaisesEvent", .lines = {"SL2A\r\n"}, .changes = {{"PowerLimit", "42"}}, .events = {.powerLimit = 1}},
    {.name = "PowerLimitSInvalid", .lines = {"SLZZ\r\n"}, .changes = {}, .errors = {"'$ZZ' is not a valid integer value"}},
    {.name = "PowerLimitWithCarriageReturnInField", .lines = {"UL5\r\n"}, .changes = {}, .errors = {"'$5\r' is not a valid integer value"}},
    {.name = "PowerLimitCutShortByTheEndOfTheLine", .lines = {"UL5"}, .changes = {{"PowerLimit", "5"}}},
    {.name = "PowerLimitEmptyGroup", .lines = {"UL"}, .changes = {}, .errors = {"'$' is not a valid integer value"}},

    // --- monitor parameters ---
    {.name = "MonitorTecCurrentCarriesSign", .lines = {"UM110105\r\n"}, .changes = {{"Ch1.Monitor1", "-5"}}},
    {.name = "MonitorOtherRowsAreUnsigned", .lines = {"UM120105\r\n"}, .changes = {{"Ch1.Monitor2", "261"}}},
    {.name = "MonitorN", .lines = {"NM480FFF\r\n"}, .changes = {{"Ch4.Monitor8", "4095"}}},
    {.name = "MonitorCutShortByTheEndOfTheLine", .lines = {"UM2601"}, .changes = {{"Ch2.Monitor6", "1"}}},
    {.name = "MonitorBadChannelDigit", .lines = {"UMX1\r\n"}, .changes = {}, .log = {"ReadParametr UMX1\r\n"}},
    {.name = "MonitorChannelBeyondFour", .lines = {"UM510105\r\n"}, .changes = {}, .log = {"ReadParametr UM510105\r\n"}},
    {.name = "MonitorChannelZero", .lines = {"UM010105\r\n"}, .changes = {}, .log = {"ReadParametr UM010105\r\n"}},
    {.name = "MonitorRowNine", .lines = {"UM190105\r\n"}, .changes = {}, .log = {"ReadParametr UM190105\r\n"}},
    {.name = "MonitorRowZero", .lines = {"UM100105\r\n"}, .changes = {}, .log = {"ReadParametr UM100105\r\n"}},
    {.name = "MonitorValueMissing", .lines = {"UM11\r\n"}, .changes = {}, .log = {"ReadParametr UM11\r\n"}},
    {.name = "MonitorRowDigitMissing", .lines = {"UM1"}, .changes = {}, .log = {"ReadParametr UM1"}},

    // --- service parameters ---
    {.name = "ServiceOperatingTime", .lines = {"UP1900000E10\r\n"}, .changes = {{"Ch1.Service9", "3600"}}, .events = {.parametr = 1}},
    {.name = "ServiceOperatingTimeFullPattern", .lines = {"UP19FFFFFFFF\r\n"}, .changes = {{"Ch1.Service9", "-1"}}, .events = {.parametr = 1}},
    {.name = "ServiceRowsSevenAndEightStoreNothingButRaise",
     .lines = {"UP17anything\r\n", "UP28\r\n"},
     .changes = {},
     .events = {.parametr = 2}},
    {.name = "ServiceSerialText", .lines = {"UP20A12345\r\n"}, .changes = {{"Ch2.ServiceSerial", "A12345"}}, .events = {.parametr = 1}},
    {.name = "ServiceSerialCutShortKeepsTheLineEnd",
     .lines = {"UP20AB\r\n"},
     .changes = {{"Ch2.ServiceSerial", "AB\r\n"}},
     .events = {.parametr = 1}},
    {.name = "ServiceOperationMode", .lines = {"UP311\r\n"}, .changes = {{"Ch3.Service1", "1"}}, .events = {.parametr = 1}},
    {.name = "ServiceFourDigitRow", .lines = {"UP4203E8\r\n"}, .changes = {{"Ch4.Service2", "1000"}}, .events = {.parametr = 1}},
    {.name = "ServiceSetReply", .lines = {"SP1303e8\r\n"}, .changes = {{"Ch1.Service3", "1000"}}, .events = {.parametr = 1}},
    {.name = "ServiceN", .lines = {"NP160064\r\n"}, .changes = {{"Ch1.Service6", "100"}}, .events = {.parametr = 1}},
    {.name = "ServiceBadRowDigit", .lines = {"UP1X\r\n"}, .changes = {}, .log = {"ReadParametr UP1X\r\n"}},
    {.name = "ServiceChannelBeyondFour", .lines = {"UP5203E8\r\n"}, .changes = {}, .log = {"ReadParametr UP5203E8\r\n"}},
    {.name = "ServiceBadValue", .lines = {"UP12ZZZZ\r\n"}, .changes = {}, .log = {"ReadParametr UP12ZZZZ\r\n"}},
    {.name = "ServiceBadModeDigit", .lines = {"SP11A\r\n"}, .changes = {}, .log = {"ReadParametr SP11A\r\n"}},

    // --- optical unit ---
    {.name = "OpticalUnit",
     .lines = {"UO1F5412A12345\r\n"},
     .changes = {{"Ch1.Installed", "1"}, {"Ch2.Installed", "1"}, {"Ch3.Installed", "1"}, {"Ch4.Installed", "1"},
                 {"OU.Isolator", "1"}, {"OU.Wavelength", "840"}, {"OU.Firmware", "12"}, {"OU.Serial", "A12345"}},
     .events = {.optical = 1},
     .channels = 1},
    {.name = "OpticalUnitN",
     .lines = {"NO0232078XY9\r\n"},
     .changes = {{"Ch2.Installed", "1"}, {"OU.Wavelength", "500"}, {"OU.Firmware", "7"}, {"OU.Serial", "8XY9\r\n"}},
     .events = {.optical = 1}},
    {.name = "OpticalUnitSetReply",
     .lines = {"SOE0FF09XYZ123\r\n"},
     .changes = {{"OU.PowerMonitor", "1"}, {"OU.Attenuator", "1"}, {"OU.Modulator", "1"}, {"OU.Wavelength", "2550"},
                 {"OU.Firmware", "9"}, {"OU.Serial", "XYZ123"}},
     .events = {.optical = 1}},
    {.name = "OpticalUnitOfNineCharacters",
     .lines = {"UO0132070"},
     .changes = {{"Ch1.Installed", "1"}, {"OU.Wavelength", "500"}, {"OU.Firmware", "7"}, {"OU.Serial", "0"}},
     .events = {.optical = 1}},
    {.name = "OpticalUnitTooShortIsLogged", .lines = {"UO1F54\r\n"}, .changes = {}, .log = {"OpticalUnitInitialize UO1F54\r\n"}},
    {.name = "OpticalUnitFirmwareIsDecimal",
     .lines = {"UO1F541AA12345\r\n"},
     .changes = {{"Ch1.Installed", "1"}, {"Ch2.Installed", "1"}, {"Ch3.Installed", "1"}, {"Ch4.Installed", "1"},
                 {"OU.Isolator", "1"}, {"OU.Wavelength", "840"}},
     .errors = {"'1A' is not a valid integer value"}},
    {.name = "OpticalUnitBadFlags", .lines = {"UOZZ5412A12345\r\n"}, .changes = {}, .errors = {"'$ZZ' is not a valid integer value"}},

    // --- status ---
    {.name = "StatusSkipsBitFour", .lines = {"USFF\r\n"}, .changes = {{"Switches", "11110111"}}, .events = {.status = 1}},
    {.name = "StatusN", .lines = {"NS21\r\n"}, .changes = {{"Switches", "10000100"}}, .events = {.status = 1}},
    {.name = "StatusInvalid", .lines = {"USX\r\n"}, .changes = {}, .errors = {"'$X\r' is not a valid integer value"}},

    // --- temperature and output power ---
    {.name = "TemperatureVersion1", .lines = {"UT1977\r\n"}, .changes = {{"Temperature", "25"}, {"OutputPower", "11.9"}}},
    {.name = "TemperatureVersion1ReplyUnderVersion2KeepsTheTemperature",
     .lines = {"UT1977\r\n"},
     .changes = {{"Temperature", "25"}},
     .errors = {"'$77\r' is not a valid integer value"},
     .version = "2.0"},
    {.name = "TemperatureVersion2", .lines = {"UT19077\r\n"}, .changes = {{"Temperature", "25"}, {"OutputPower", "11.9"}}, .version = "2.0"},
    {.name = "TemperatureWithoutVersionIsNotVersion1",
     .lines = {"UT19077\r\n"},
     .changes = {{"Temperature", "25"}, {"OutputPower", "11.9"}},
     .version = ""},
    {.name = "TemperatureBelowZeroN", .lines = {"NTC8FF\r\n"}, .changes = {{"Temperature", "-56"}, {"OutputPower", "25.5"}}},
    {.name = "TemperatureInvalid", .lines = {"UTZZ77\r\n"}, .changes = {}, .errors = {"'$ZZ' is not a valid integer value"}},

    // --- service replies ---
    {.name = "ServiceReplyVersion1",
     .lines = {"SC1A2B3\r\n"},
     .changes = {{"ServiceReplyField", "26"}, {"ServiceReplyValue", "691"}}},
    {.name = "ServiceReplyVersion2",
     .lines = {"SC1A22B3\r\n"},
     .changes = {{"ServiceReplyField", "418"}, {"ServiceReplyValue", "691"}},
     .version = "2.3"},
    {.name = "ServiceReplyInvalidValueKeepsTheField",
     .lines = {"SC1A2ZZZ\r\n"},
     .changes = {{"ServiceReplyField", "418"}},
     .errors = {"'$ZZZ' is not a valid integer value"},
     .version = "2.3"},
    {.name = "ServiceValue", .lines = {"SM2B3\r\n"}, .changes = {{"ServiceReplyValue", "691"}}},
    {.name = "Saved", .lines = {"SE1\r\n"}, .changes = {{"SaveResult", "1"}}, .messages = {"Saved"}},
    {.name = "SavingError",
     .lines = {"SE0\r\n"},
     .changes = {{"SaveResult", "0"}},
     .messages = {"Saving error"},
     .setup = [](TSLDriver& d) { d.SaveResult = 1; }},
    {.name = "SaveWithoutDigitShowsNothing", .lines = {"SE\r\n"}, .changes = {}, .errors = {"'\r' is not a valid integer value"}},
    {.name = "SerialNumber", .lines = {"SN654321\r\n"}, .changes = {{"SerialNumber", "654321"}}},

    // --- simulation ---
    {.name = "SimulationHandsSecondCharacterZeroToIdentification",
     .lines = {"X0\r\n"},
     .changes = {{"ModelName", ""}, {"ChannelCount", "0"}, {"FirmwareVersion", "\r.\n"}, {"SerialNumber", "\r\n"},
                 {"DeviceValid", "0"}, {"RemoteMode", "0"}},
     .events = {.device = 1},
     .messages = {kUnsupported},
     .simulated = true},
    {.name = "SimulationIgnoresEverythingElse",
     .lines = {"UC1\r\n", "!\r\n", "\n", "SE1\r\n", "UT1977\r\n", "MX\r\n"},
     .changes = {},
     .simulated = true},
};

class DecodeTableTest : public ReplyDecodingTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(DecodeTableTest, LinesChangeTheModelRaiseEventsAndLog) {
    const DecodeCase& c = GetParam();
    Identified(c.version, c.channels);
    driver.Simulated = c.simulated;
    if (c.setup) c.setup(driver);
    // Taken after setup and then overlaid with the listed changes, so the later comparison covers
    // the fields a case does not mention as well.
    Model expected = Snapshot(driver);
    for (const auto& [field, value] : c.changes) {
        // Writing to expected below would silently add a misspelt name as a new field; the check
        // stops the case with the name instead.
        ASSERT_TRUE(expected.count(field)) << "no such field " << field;
        expected[field] = value;
    }

    std::vector<std::string> errors;
    for (const std::string& line : c.lines) {
        // Caught line by line, so the lines after a failing one are still decoded. Only conversion
        // errors are expected; another exception leaves the test body and fails the case.
        try {
            driver.HandleReply(line);
        } catch (const EConvertError& e) {
            errors.push_back(e.what());
        }
    }

    EXPECT_THAT(Differences(Snapshot(driver), expected), IsEmpty());
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(LogRecords(), c.log);
    EXPECT_EQ(host.messages, c.messages);
    // Compares texts as well as the number of errors, which pins down the exact characters the
    // decoder cut out, such as the carriage return in '$5\r' for UL5.
    EXPECT_EQ(errors, c.errors);
    EXPECT_TRUE(port.Written().empty()) << "decoding a line sends nothing";
}

INSTANTIATE_TEST_SUITE_P(Replies, DecodeTableTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Events run after the fields they announce are written.

TEST_F(ReplyDecodingTest, EventHandlersSeeTheNewValues) {
    Identified("1.2", 4);
    std::vector<std::string> seen;
    // Reads the switch inside the handler, at the moment of the event. If the decoder raised the
    // event before storing bit 7 of 0x80, this would record "status 0".
    driver.OnStatusChanged = [&](TSLDriver& d) { seen.push_back("status " + std::to_string(d.Switches[7])); };
    driver.OnOpticalUnitChanged = [&](TSLDriver& d) { seen.push_back("optical " + d.OpticalUnit.Serial); };
    driver.OnParametrChanged = [&](TSLDriver& d) {
        seen.push_back("parametr " + std::to_string(d.Channel(2).ServiceTable[4].Value));
    };
    driver.OnPowerLimitChanged = [&](TSLDriver& d) { seen.push_back("limit " + std::to_string(d.PowerLimit)); };
    driver.OnModeChanged = [&](TSLDriver& d) { seen.push_back("mode " + std::to_string(d.ServiceMode)); };
    // One line per event, so the order of seen is the order of the lines. 0064 and 64 are both
    // hexadecimal 100, and MS switches ServiceMode on.
    for (const char* line : {"US80\r\n", "UO1F5412A12345\r\n", "UP240064\r\n", "SL64\r\n", "MS\r\n"})
        driver.HandleReply(line);
    EXPECT_THAT(seen, ElementsAre("status 1", "optical A12345", "parametr 100", "limit 100", "mode 1"));
}

// ---------------------------------------------------------------------------
// The parameter decoder never raises.

TEST_F(ReplyDecodingTest, ParametrHandlerErrorIsLoggedAndGoesNoFurther) {
    Identified("1.2", 4);
    // The exception comes from the handler, not from the reply. The value 0x03E8 = 1000 is already
    // stored by then, and the failure is logged in the same form as a reply that cannot be read.
    driver.OnParametrChanged = [](TSLDriver&) { throw std::runtime_error("handler failed"); };
    EXPECT_NO_THROW(driver.HandleReply("UP1203E8\r\n"));
    EXPECT_EQ(driver.Channel(1).ServiceTable[2].Value, 1000);
    EXPECT_THAT(LogRecords(), ElementsAre("ReadParametr UP1203E8\r\n"));
}

TEST_F(ReplyDecodingTest, ParametrNeverRaisesEvenWhenTheTraceLogCannotBeWritten) {
    Identified("1.2", 4);
    // The directory does not exist, so opening the log fails. The decoder reports a bad reply
    // through this log, which makes the failed write a second error inside its own error handling.
    driver.LogFileName = (dir.path / "missing" / "quorvantidel.err").string();
    EXPECT_NO_THROW(driver.HandleReply("UMX1\r\n"));
    EXPECT_NO_THROW(driver.ReadParametr("UP5203E8\r\n", true));
    // Both replies fail before anything is stored, one on the channel digit X and the other on
    // channel 5, so the event must not be raised either.
    EXPECT_EQ(events.parametr, 0);
    EXPECT_NO_THROW(driver.HandleReply("MX\r\n"));
    // Three lines tried to write a record, the last through the mode decoder, yet only the first
    // failure reaches the operator.
    EXPECT_EQ(host.messages.size(), 1u) << "the broken trace log is told once";
}

TEST_F(ReplyDecodingTest, ParametrOfAnEmptyReplyChangesNothing) {
    Identified("1.2", 4);
    const Model before = Snapshot(driver);
    // Called directly because HandleReply would log an empty line as "Inint" before choosing a
    // decoder. Here the empty text leaves no record, unlike a cut one such as UM1.
    driver.ReadParametr("", true);
    EXPECT_THAT(Differences(Snapshot(driver), before), IsEmpty());
    EXPECT_EQ(events, Events{});
    EXPECT_THAT(LogRecords(), IsEmpty());
}

// ---------------------------------------------------------------------------
// Request and the decoders that fetch their own reply, on the fake port.

class RequestTest : public ReplyDecodingTest {
protected:
    void SetUp() override {
        OpenIdentified("I:QVM-D:12:123456\r\n");
        // Opening has its own exchange, which may log and raise events. Removing the log and
        // zeroing the counters afterwards leaves the tests with only what their own request
        // caused; remove does not complain if there is no log.
        std::filesystem::remove(driver.LogFileName);
        events = Events{};
    }
};

TEST_F(RequestTest, SendsTheCommandAndDecodesTheReply) {
    // QVM-D gives two channels, so the reply is read as interlock digit 1 (closed), 24 for channel
    // 1 and 01 for channel 2.
    port.Expect("UC?", "UC12401\r\n", 10);
    driver.Request("UC?");
    EXPECT_EQ(port.Written(), "UC?\r\n");
    EXPECT_THAT(port.UnusedExpectations(), IsEmpty());
    EXPECT_FALSE(driver.InterlockOpen);
    EXPECT_EQ(StateFlags(driver.Channel(1)), "TemperatureStable SldOn");
    EXPECT_EQ(StateFlags(driver.Channel(2)), "Enabled");
    EXPECT_TRUE(driver.DeviceValid);
}

TEST_F(RequestTest, ReplyWithoutLineEndIsDecodedAsFarAsItGoes) {
    // Version 1.2 expects two digits for the temperature and two for the power. 0x19 = 25 is
    // stored, then the power group is empty and only the "$" put before hexadecimal digits is left
    // to convert.
    port.Expect("UT", "UT19");
    try {
        driver.Request("UT");
        // Reached only if Request returns normally; without it the test would pass when no error
        // is raised at all.
        ADD_FAILURE() << "a power group beyond the end of the reply must raise";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'$' is not a valid integer value");
    }
    EXPECT_EQ(driver.Temperature, 25);
    EXPECT_FALSE(driver.DeviceValid);  // no line end within the waits: the instrument counts as lost
}

TEST_F(RequestTest, SilenceIsLoggedAsAShortLine) {
    driver.Request("UA?");
    EXPECT_FALSE(driver.DeviceValid);
    // The port has no reply prepared, so Request decodes an empty text and it ends up as the same
    // record as an empty line in the table. Only the last record is compared, since losing the
    // instrument may log more before it.
    const auto records = LogRecords();
    // back() on an empty vector is undefined, so the test has to stop here if nothing was logged.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back(), "Inint");
}

TEST_F(RequestTest, ServiceParameterReplyRaisesItsEvent) {
    port.Expect("UP19", "UP1900000E10\r\n", 150);
    driver.Request("UP19");
    EXPECT_EQ(driver.Channel(1).ServiceTable[9].Value, 3600);
    EXPECT_EQ(events.parametr, 1);
}

struct FetchCase {
    const char* name;
    // An empty text means "fetch it yourself" to these four decoders, so each call is a whole
    // exchange: command out, reply in, fields written.
    std::function<void(TSLDriver&)> decode;  // called with an empty text
    const char* command;
    const char* reply;
    std::function<bool(const TSLDriver&)> decoded;
};

class FetchTest : public RequestTest, public ::testing::WithParamInterface<FetchCase> {};

TEST_P(FetchTest, DecoderGivenNoTextAsksForItsReply) {
    const FetchCase& c = GetParam();
    // The reply has to be ready before the call, because the decoder sends its command and waits
    // for the answer within it.
    port.Expect(c.command, c.reply);
    c.decode(driver);
    // Compares all that was written, so a decoder that asked twice or sent a second command would
    // fail as well.
    EXPECT_EQ(port.Written(), std::string(c.command) + "\r\n");
    EXPECT_TRUE(c.decoded(driver));
}

// Each check looks at a field its reply sets: MS turns ServiceMode on, UC02020 opens the interlock
// with digit 0 and lights channel 2 with 0x20 (bit 5), US20 sets the switch at index 5, and the UO
// reply ends in the serial.
INSTANTIATE_TEST_SUITE_P(
    Decoders, FetchTest,
    ::testing::Values(
        FetchCase{"ReadRemote", [](TSLDriver& d) { d.ReadRemote(""); }, "M?", "MS\r\n",
                  [](const TSLDriver& d) { return d.ServiceMode; }},
        FetchCase{"ReadChannelStates", [](TSLDriver& d) { d.ReadChannelStates(""); }, "UC?", "UC02020\r\n",
                  [](const TSLDriver& d) { return d.InterlockOpen && d.Channel(2).SldOn; }},
        FetchCase{"ReadStatus", [](TSLDriver& d) { d.ReadStatus(""); }, "US?", "US20\r\n",
                  [](const TSLDriver& d) { return d.Switches[5]; }},
        FetchCase{"OpticalUnitInitialize", [](TSLDriver& d) { d.OpticalUnitInitialize(""); }, "UO",
                  "UO1F5412A12345\r\n", [](const TSLDriver& d) { return d.OpticalUnit.Serial == "A12345"; }}),
    [](const ::testing::TestParamInfo<FetchCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test
