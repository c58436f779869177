// What identify and status print, from a device model filled by decoded replies.
// The JSON is read back with a real parser.
#include <gmock/gmock.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "connection/instrument_report.h"
#include "connection/text_output.h"
#include "platform/formatting.h"
#include "platform/fakes/fake_serial_port.h"
#include "platform/fakes/recording_host.h"
#include "platform/fakes/virtual_clock.h"

namespace qv::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A parse error is recorded without stopping the test, and the object returned is then empty.
// Lookups in it give false, 0 or an empty string, so a check that expects false can still pass
// after such an error.
QJsonObject Parse(const std::string& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << json;
    return doc.object();
}

// The tests fill the driver through its reply handlers, as an instrument's answers would, and then
// print a snapshot of it. Only the status byte differs between calls of Decode, so a change in the
// output between two calls comes from the switches.
class InstrumentReportTest : public ::testing::Test {
protected:
    // Two SLDs: SLD 1 on, SLD 2 active and settling with its current limit.
    void Decode(const std::string& statusByte) {
        driver.Simulated = false;
        // The literal is split after \xC1 because a hex escape takes every hex digit that follows,
        // and 2345 would be read as part of it.
        driver.ReadIdentification("I:QVM-D:12:A\xC1" "2345\r\n");
        for (const std::string& reply : std::vector<std::string>{"UO7F5412OU0001\r\n", "US" + statusByte + "\r\n", "UC12542\r\n",
                                        "UT1977\r\n", "UA3\r\n"})
            driver.HandleReply(reply);
    }

    // Members are constructed in this order and destroyed in reverse. The port is built on the
    // clock and the driver on all three, so the driver has to stay last.
    VirtualClock clock;
    FakeSerialPort port{clock};
    RecordingHost host;
    TSLDriver driver{port, clock, host};
};

TEST_F(InstrumentReportTest, StatusJsonCarriesEveryValueAndParses) {
    Decode("A3");  // enable switches 1 and 2, remote control, power monitor
    // Mode and time are the caller's words and not decoded values: the mode reads "local" below
    // although the status byte has the remote control switch on.
    const QJsonObject status = Parse(StatusJson(SnapshotOf(driver, "local", "2026-12-15T10:01:00")));
    EXPECT_EQ(status["time"].toString(), "2026-12-15T10:01:00");
    EXPECT_EQ(status["model"].toString(), "QVM-D");
    EXPECT_EQ(status["serial_number"].toString(), QString::fromUtf8("A\xD0\x91" "2345")) << "code page 1251 as UTF-8";
    // The identification holds "12"; the point is put in after the first character.
    EXPECT_EQ(status["firmware"].toString(), "1.2");
    EXPECT_EQ(status["mode"].toString(), "local");
    EXPECT_FALSE(status["interlock_open"].toBool());
    EXPECT_TRUE(status["output_on"].toBool());
    EXPECT_DOUBLE_EQ(status["output_power_mw"].toDouble(), 11.9);
    EXPECT_EQ(status["temperature_c"].toInt(), 25);
    EXPECT_EQ(status["attenuation"].toInt(), 3);
    const QJsonObject switches = status["switches"].toObject();
    // QJsonObject returns its keys sorted, hence the alphabetical list. Comparing the whole list
    // also shows that a model with two SLDs gets no enable switch for a third.
    EXPECT_EQ(switches.keys(), (QStringList{"power_monitor", "remote_control", "sld1_enable", "sld2_enable"}));
    EXPECT_TRUE(switches["sld1_enable"].toBool());
    EXPECT_TRUE(switches["power_monitor"].toBool());

    const QJsonArray slds = status["slds"].toArray();
    // This has to stop the test, because the next line reads elements 0 and 1.
    ASSERT_EQ(slds.size(), 2);
    const QJsonObject sld1 = slds[0].toObject(), sld2 = slds[1].toObject();
    EXPECT_EQ(sld1["sld"].toInt(), 1);
    EXPECT_EQ(sld1["state"].toString(), "on");
    EXPECT_TRUE(sld1["on"].toBool());
    EXPECT_TRUE(sld1["temperature_stable"].toBool());
    EXPECT_EQ(sld2["state"].toString(), "waiting");
    EXPECT_TRUE(sld2["current_limit"].toBool());
    EXPECT_FALSE(sld2["on"].toBool());
    EXPECT_TRUE(sld2["installed"].toBool());
}

TEST_F(InstrumentReportTest, WithoutThePowerMonitorThePowerIsOnlyOnOrOff) {
    // 23 is A3 without bit 80 (hex), the power monitor; both enable switches and remote control
    // stay on.
    Decode("23");  // no power monitor switch
    driver.OpticalUnit.Attenuator = false;
    const StatusSnapshot snapshot = SnapshotOf(driver, "remote", "t");
    const QJsonObject status = Parse(StatusJson(snapshot));
    // isNull is false for a missing key, so this proves that the key is present with an explicit
    // null. Scripts find the same keys whatever the instrument is fitted with.
    EXPECT_TRUE(status["output_power_mw"].isNull());
    EXPECT_TRUE(status["attenuation"].isNull());
    const std::string text = StatusText(snapshot, Locale{',', "dd.MM.yyyy", "HH:mm:ss"});
    EXPECT_THAT(text, HasSubstr("Output power:  ON\n"));
    EXPECT_THAT(text, HasSubstr("Attenuation:   no attenuator\n"));

    Decode("A3");
    EXPECT_THAT(StatusText(SnapshotOf(driver, "remote", "t"), Locale{',', "dd.MM.yyyy", "HH:mm:ss"}),
                HasSubstr("Output power:  11,9 mW\n"))
        << "people read the system's decimal separator";
}

TEST_F(InstrumentReportTest, StatusTextNamesTheSwitchesAndEachSldsFlags) {
    // A1 is A3 without bit 02, the enable switch of SLD 2. SLD 2 still reads "waiting" below, as
    // it did with A3, so its state does not follow from that switch.
    Decode("A1");
    const std::string text = StatusText(SnapshotOf(driver, "remote", "2026-12-15T10:01:00"), Locale{});
    EXPECT_THAT(text, HasSubstr("QVM-D #A"));
    EXPECT_THAT(text, HasSubstr("Control:       remote\n"));
    EXPECT_THAT(text, HasSubstr("Interlock:     closed\n"));
    EXPECT_THAT(text, HasSubstr("Temperature:   25 C\n"));
    EXPECT_THAT(text, HasSubstr("Switches:      SLD1 ENABLE on, SLD2 ENABLE off, REMOTE CONTROL on, POWER MONITOR on\n"));
    EXPECT_THAT(text, HasSubstr("SLD 1:         on      (enabled, temperature stable)\n"));
    EXPECT_THAT(text, HasSubstr("SLD 2:         waiting (active, current limit)\n"));
}

struct SummaryCase {
    SldState sld;
    const char* summary;
};

class SldSummaryTest : public ::testing::TestWithParam<SummaryCase> {};

// The precedence of the window's lamp: red over yellow over lime.
TEST_P(SldSummaryTest, FollowsTheLamp) { EXPECT_EQ(SldSummary(GetParam().sld), GetParam().summary); }

// Members left out keep their defaults. Being on is not enough once an SLD is active: without a
// stable temperature it reads "waiting", with one it reads "on". A fault outranks both, and a TEC
// error gives "fault" even when the SLD is not on.
INSTANTIATE_TEST_SUITE_P(
    States, SldSummaryTest,
    ::testing::Values(SummaryCase{{1, true}, "off"}, SummaryCase{{.number = 1, .on = true}, "on"},
                      SummaryCase{{.number = 1, .active = true, .on = true}, "waiting"},
                      SummaryCase{{.number = 1, .active = true, .temperatureStable = true, .on = true}, "on"},
                      SummaryCase{{.number = 1, .active = true, .on = true, .fault = true}, "fault"},
                      SummaryCase{{.number = 1, .tecError = true}, "fault"}));

// The quote and the backslash in the serial number appear unchanged in the text, while the JSON
// must escape them and give the same characters back when parsed.
TEST(IdentityTest, TextAndJson) {
    const Identity id{"QVM-Q", 4, "1.2", "12\"45\\"};
    EXPECT_EQ(IdentityText(id), "Model:          QVM-Q\nSLDs:           4\nFirmware:       1.2\nSerial number:  12\"45\\\n");
    const QJsonObject json = Parse(IdentityJson(id));
    EXPECT_EQ(json["model"].toString(), "QVM-Q");
    EXPECT_EQ(json["slds"].toInt(), 4);
    EXPECT_EQ(json["serial_number"].toString(), "12\"45\\");
}

TEST(TextOutputTest, JsonStringsEscapeQuotesBackslashesAndControlCharacters) {
    EXPECT_EQ(JsonString("a\"b\\c\r\n\x01"), "\"a\\\"b\\\\c\\u000d\\u000a\\u0001\"");
    // One byte of code page 1251 can grow to two or three in UTF-8: C0 becomes D0 90, B9 becomes
    // E2 84 96, and ASCII stays as it is.
    EXPECT_EQ(Utf8FromCp1251("\xC0\xFF\xB9 A"), "\xD0\x90\xD1\x8F\xE2\x84\x96 A");
}

// Times for scripts carry their offset from UTC, so the hour a daylight-saving
// change repeats reads twice with two offsets, and half-hour zones and zones
// west of Greenwich keep their minutes and sign.
TEST(TextOutputTest, IsoTimesCarryTheirOffsetFromUtc) {
    struct Case {
        TDateTime local;
        // Minutes east of UTC, negative to the west.
        int offset;
        const char* iso;
    };
    // The offset is only appended and never shifts the clock time: 04:19:51 stays the same with 0,
    // 330 and -210. The sign covers hours and minutes together, so -210 is -03:30. Milliseconds
    // are cut off, not rounded: 02:30:00.999 prints as 02:30:00.
    for (const Case& c : {Case{EncodeDateTime(2026, 3, 1, 0, 0, 0, 0), 60, "2026-03-01T00:00:00+01:00"},
                          Case{EncodeDateTime(2026, 10, 25, 2, 30, 0, 999), 120, "2026-10-25T02:30:00+02:00"},
                          Case{EncodeDateTime(2026, 10, 25, 2, 30, 0, 0), 60, "2026-10-25T02:30:00+01:00"},
                          Case{EncodeDateTime(2026, 12, 16, 4, 19, 51, 0), 0, "2026-12-16T04:19:51+00:00"},
                          Case{EncodeDateTime(2026, 12, 16, 4, 19, 51, 0), 330, "2026-12-16T04:19:51+05:30"},
                          Case{EncodeDateTime(2026, 12, 16, 4, 19, 51, 0), -210, "2026-12-16T04:19:51-03:30"}})
        EXPECT_EQ(IsoDateTime(c.local, c.offset), c.iso);
    // With true as the last argument the milliseconds are kept, written before the offset.
    EXPECT_EQ(FormatIsoDateTime(EncodeDateTime(2026, 12, 16, 4, 19, 51, 250), -300, true),
              "2026-12-16T04:19:51.250-05:00");
}

// Text from the instrument with control characters in it (an escape sequence,
// a carriage return, a bell) is shown as `send` shows them, so the terminal does
// not act on them; JSON escapes them its own way.
TEST_F(InstrumentReportTest, ControlCharactersOfTheInstrumentsTextsAreEscapedForTheTerminal) {
    driver.Simulated = false;
    // The carriage return inside the serial number does not end the reply, and the escape sequence
    // before the model name does not keep the two SLDs from being recognised.
    driver.ReadIdentification("I:\x1B[2JQVM-D:1\x7F:1\r\a345\r\n");
    const Identity identity = IdentityOf(driver);
    // 7F (DEL) is escaped as well, although it lies above the printable ASCII characters and not
    // below them.
    EXPECT_EQ(IdentityText(identity),
              "Model:          \\x1B[2JQVM-D\nSLDs:           2\nFirmware:       1.\\x7F\n"
              "Serial number:  1\\x0D\\x07345\n");
    const std::string status = StatusText(SnapshotOf(driver, "local", "2026-12-15T10:01:00"), driver.FormatSettings);
    EXPECT_EQ(status.substr(0, status.find('\n')),
              "\\x1B[2JQVM-D #1\\x0D\\x07345 v. 1.\\x7F   2026-12-15T10:01:00");
    // The identity keeps the raw characters and escaping happens only on output. Were they escaped
    // earlier, a script would read a literal \x0D here instead of the carriage return.
    EXPECT_EQ(Parse(IdentityJson(identity))["serial_number"].toString(), "1\r\a345");
    // The bytes 91, 84 and 96 fall in the range of the C1 control codes when taken singly, but
    // here they are parts of UTF-8 characters and must pass unchanged.
    EXPECT_EQ(TerminalText("A\xD0\x91 \xE2\x84\x96"), "A\xD0\x91 \xE2\x84\x96") << "other characters stay";
}

}  // namespace
}  // namespace qv::cli
