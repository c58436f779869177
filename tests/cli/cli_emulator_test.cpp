// The command-line program against the emulated instrument over a real
// pseudo-terminal: each subcommand's output and exit status, the refusals, and
// the control mode it leaves the instrument in.
#include <gmock/gmock.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/cli_process.h"
#include "support/emulator_process.h"
#include "support/text_files.h"
#include "support/iso_time.h"

namespace qv::test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// A parse error is recorded but does not end the test: the caller then gets an empty object, so
// its own field checks fail as well.
QJsonObject ParseJson(const std::string& line) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << ": " << line;
    return doc.object();
}

// The value of one "name value" line of the emulator's state.
std::string StateOf(EmulatorProcess& emu, const std::string& name) {
    // The space after the name keeps a longer name with the same beginning from matching: "channel
    // 1" does not take the line of a "channel 10".
    for (const std::string& line : emu.Control("state"))
        if (line.rfind(name + " ", 0) == 0) return line.substr(name.size() + 1);
    // Empty when no line has that name; ChannelState would then throw from std::stoi, which
    // accepts no empty text.
    return std::string();
}

// The emulator's channel state byte as a number.
int ChannelState(EmulatorProcess& emu, int n) { return std::stoi(StateOf(emu, "channel " + std::to_string(n)), nullptr, 16); }
// Masks for the byte ChannelState returns. They are tested with &, as other bits may be set beside
// them: a state of "24", read as hexadecimal, is 36 and has both.
constexpr int kOutputOn = 0x20;
constexpr int kStable = 0x04;

// Tells whether channels 1 to slds came to have the stable bit. Tests call it first when a later
// step depends on settled temperatures.
bool Settled(EmulatorProcess& emu, int slds) {
    return EmulatorProcess::WaitFor([&] {
        // The state is read anew on each pass, and one channel without the bit fails the pass, so
        // all must be stable in the same one.
        for (int n = 1; n <= slds; ++n)
            if (!(ChannelState(emu, n) & kStable)) return false;
        return true;
    });
}

// GoogleTest makes a new fixture, and with it a new cli, for each test and calls SetUp before the
// body. A test that needs other settings writes its own configuration after that.
class CliEmulatorTest : public ::testing::Test {
protected:
    // The power-on delay of the window would make every switching-on test wait.
    void SetUp() override { cli.WriteConfiguration("[SETTINGS]\nPOWERONDELAY=0\n"); }

    // For commands that end by themselves. args is a copy, so adding the port leaves the caller's
    // list alone; tests that must act on a running command use cli.Start and give the port
    // themselves.
    CliResult Run(EmulatorProcess& emu, std::vector<std::string> args) {
        args.insert(args.end(), {"--port", emu.LinkPath()});
        return cli.Run(args);
    }

    CliProgram cli;
};

// The machine's own ports, whatever they are, as one JSON array a script reads.
TEST_F(CliEmulatorTest, PortsJsonIsOneArrayOfPortsWithTheirKeys) {
    const CliResult r = cli.Run({"ports", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A single newline means the whole array stands on one line, so a script can read it with one
    // line read.
    ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
    ASSERT_TRUE(doc.isArray()) << r.out;
    // A machine without ports gives an empty array, which passes: the loop then checks nothing.
    for (const QJsonValue port : doc.array()) {
        ASSERT_TRUE(port.isObject());
        // QJsonObject::keys() returns the names sorted, so this list has to be alphabetical
        // whatever order the program prints them in.
        EXPECT_EQ(port.toObject().keys(), QStringList({"by_id", "description", "manufacturer", "name", "path",
                                                       "product_id", "serial_number", "vendor_id"}));
    }
}

TEST_F(CliEmulatorTest, IdentifyPrintsTheIdentityAndSendsNothingElse) {
    EmulatorProcess emu({"--model", "QVM-D", "--serial", "654321", "--firmware", "2.3"});
    const CliResult text = Run(emu, {"identify"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    // The whole text is compared, so the column alignment and the order of the lines are fixed
    // here too.
    EXPECT_EQ(text.out, "Model:          QVM-D\nSLDs:           2\nFirmware:       2.3\nSerial number:  654321\n");
    EXPECT_EQ(text.err, "");

    const CliResult json = Run(emu, {"identify", "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const QJsonObject id = ParseJson(json.out);
    EXPECT_EQ(id["model"].toString(), "QVM-D");
    EXPECT_EQ(id["slds"].toInt(), 2);
    EXPECT_EQ(id["firmware"].toString(), "2.3");
    EXPECT_EQ(id["serial_number"].toString(), "654321");

    // The emulator served both runs, so this covers the text and the JSON form: an MU or ML from
    // either would break the match.
    EXPECT_THAT(emu.ReceivedTexts(), ::testing::Each("I")) << "no mode command, no hand-back";
}

TEST_F(CliEmulatorTest, StatusOfAnInstrumentUnderLocalControlReadsItUnderRemoteAndHandsItBack) {
    EmulatorProcess emu({"--model", "QVM-Q", "--stabilise-ms", "100"});
    // Without this wait the status could be read before the 100 ms are over, and
    // temperature_stable below would depend on timing.
    ASSERT_TRUE(Settled(emu, 4));
    emu.Control("current-limit 3 on");
    CliStartOptions westOfGreenwich;
    // A POSIX time zone counts hours west of Greenwich as positive, so +3:30 here means UTC-3:30,
    // and the offset expected below is -(3 * 60 + 30) = -210 minutes. The half hour also shows up
    // an offset cut to whole hours.
    westOfGreenwich.timeZone = "NST+3:30";
    const std::time_t started = std::time(nullptr);
    const CliResult r = cli.Run({"status", "--json", "--port", emu.LinkPath()}, westOfGreenwich);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonObject status = ParseJson(r.out);
    const auto time = ParseIsoTime(status["time"].toString().toStdString());
    ASSERT_TRUE(time) << "ISO 8601 with the offset: " << r.out;
    EXPECT_EQ(time->utcOffsetMinutes, -210);
    // std::time counts whole seconds, so a second of slack on each side keeps rounding from
    // failing the test.
    EXPECT_GE(time->utcSeconds, started - 1);
    EXPECT_LE(time->utcSeconds, std::time(nullptr) + 1);
    // The readings are taken after the command's own MU, so this value has to come from before it.
    EXPECT_EQ(status["mode"].toString(), "local") << "the mode found";
    EXPECT_EQ(status["model"].toString(), "QVM-Q");
    EXPECT_FALSE(status["interlock_open"].toBool());
    EXPECT_EQ(status["temperature_c"].toInt(), 25);
    EXPECT_EQ(status["attenuation"].toInt(), 0);
    EXPECT_DOUBLE_EQ(status["output_power_mw"].toDouble(), 0.0) << "power monitor switch on at start";
    EXPECT_TRUE(status["switches"].toObject()["remote_control"].toBool());
    const auto slds = status["slds"].toArray();
    // Fatal, because the lines below index into the array.
    ASSERT_EQ(slds.size(), 4);
    // The array counts from 0 and the instrument from 1: index 2 is SLD 3, the channel given the
    // current limit above.
    EXPECT_TRUE(slds[2].toObject()["current_limit"].toBool());
    EXPECT_TRUE(slds[0].toObject()["temperature_stable"].toBool());
    EXPECT_EQ(slds[0].toObject()["state"].toString(), "off");

    const auto sent = emu.ReceivedTexts();
    // The range up to begin() + 3 is valid only with at least three texts, so this check has to
    // stop the test.
    ASSERT_GE(sent.size(), 3u);
    // M? has to come before MU: once remote control is taken, the mode found can no longer be
    // asked for, and the command would not know whether to hand back.
    EXPECT_THAT(std::vector<std::string>(sent.begin(), sent.begin() + 3), ElementsAre("I", "M?", "MU"));
    EXPECT_EQ(sent.back(), "ML");
    EXPECT_EQ(StateOf(emu, "mode"), "local");
}

TEST_F(CliEmulatorTest, StatusOfAnInstrumentUnderRemoteControlLeavesItThere) {
    EmulatorProcess emu({"--model", "QVM-S", "--remote", "--attenuator", "no"});
    const CliResult r = Run(emu, {"status"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Control:       remote\n"));
    EXPECT_THAT(r.out, HasSubstr("Attenuation:   no attenuator\n"));
    EXPECT_THAT(r.out, HasSubstr("SLD 1:  "));
    // Already remote, the instrument needs neither the change nor the hand-back, and without an
    // attenuator the attenuation query UA? is left out.
    EXPECT_THAT(emu.ReceivedTexts(), AllOf(Not(Contains("MU")), Not(Contains("ML")), Not(Contains("UA?"))));
    EXPECT_EQ(StateOf(emu, "mode"), "remote");
}

TEST_F(CliEmulatorTest, StatusWatchRepeatsUntilCtrlCAndEndsCleanly) {
    EmulatorProcess emu({"--model", "QVM-D"});
    auto child = cli.Start({"status", "--json", "--watch", "0.2", "--port", emu.LinkPath()});
    // Three lines show the repetition itself. Waiting for them, not for a fixed time, keeps the
    // test independent of the machine's speed.
    ASSERT_TRUE(child->WaitForOutput([](const std::string& out) { return Lines(out).size() >= 3; }));
    child->Signal(SIGINT);
    const CliResult r = child->Finish();
    // Ctrl+C is the normal end of a watch, so the status is 0, unlike the 130 of an sld command
    // stopped before its work is done.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_GE(lines.size(), 3u);
    // Each record gives the mode found, not the remote control that status takes for its readings.
    for (const std::string& line : lines) EXPECT_EQ(ParseJson(line)["mode"].toString(), "local");
    EXPECT_EQ(emu.ReceivedTexts().back(), "ML") << "handed back after Ctrl+C";
    EXPECT_EQ(StateOf(emu, "mode"), "local");
}

// Taken out of remote control at its front panel while status watches it, the
// instrument refuses the next query: status ends there, by the rule every
// reading keeps (the record line's as well), naming the query refused.
TEST_F(CliEmulatorTest, StatusWatchEndsAtTheFirstQueryTheInstrumentRefuses) {
    EmulatorProcess emu({"--model", "QVM-D", "--remote"});
    auto child = cli.Start({"status", "--json", "--watch", "0.2", "--port", emu.LinkPath()});
    // The first record shows that the watch is past its start, so the change below meets a running
    // watch and not the opening of the connection.
    ASSERT_TRUE(child->WaitForOutput([](const std::string& out) { return !Lines(out).empty(); }));
    // In hexadecimal 03 lacks the bit 20, which the 83 of the LocalControlOnly case lacks too: the
    // REMOTE CONTROL switch goes off under the running command.
    emu.Control("switches 03");
    const CliResult r = child->Finish();
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // Which query comes next after the switch goes off depends on timing, so four are accepted.
    // MatchesRegex covers the whole text, so a second line on standard error would fail.
    EXPECT_THAT(r.err, ::testing::MatchesRegex("quorvantidel-cli: The instrument refused (US\\?|UC\\?|UT|UA\\?) "
                                               "\\(it is not under remote control\\)\n"));
    // Records printed before the refusal must still be whole JSON and show the mode found.
    for (const std::string& line : Lines(r.out)) EXPECT_EQ(ParseJson(line)["mode"].toString(), "remote");
}

// Output that cannot be written fails the command the normal way: exit status 5
// and the instrument handed back as it was found, with one line on standard
// error, or none when the reader has gone (a closed pipe).
struct LostOutput {
    // Becomes part of the test's name, so it must be unique within a suite and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<std::string> args;  // --port is added
    // False for a command such as identify, which sends no mode command; ExpectHandedBack then
    // demands that no MU was sent.
    bool takesRemoteControl;
};
// GoogleTest finds this by argument type and prints the name in its messages in place of the raw
// bytes of the struct.
void PrintTo(const LostOutput& lost, std::ostream* out) { *out << lost.name; }

// Common part of the two suites below. They are separate classes because each kind of lost output
// is instantiated with its own list of commands.
class CliLostOutputTest : public CliEmulatorTest, public ::testing::WithParamInterface<LostOutput> {
protected:
    // These tests use cli.Start, which takes the arguments as they are, so the port is added here
    // as Run does it.
    std::vector<std::string> Args(EmulatorProcess& emu) const {
        std::vector<std::string> args = GetParam().args;
        args.insert(args.end(), {"--port", emu.LinkPath()});
        return args;
    }

    // Call it after Finish: while the command still runs, its ML may not have been sent.
    void ExpectHandedBack(EmulatorProcess& emu) {
        const auto sent = emu.ReceivedTexts();
        // Exactly one MU also rules out a command that takes remote control again after its output
        // has failed.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "MU"), GetParam().takesRemoteControl ? 1 : 0);
        if (GetParam().takesRemoteControl) {
            // back() needs a text to return. A fatal failure here leaves this helper only, not the
            // test that called it.
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.back(), "ML");
        }
        EXPECT_EQ(StateOf(emu, "mode"), "local");
    }
};

class CliFullDiskTest : public CliLostOutputTest {};

TEST_P(CliFullDiskTest, EndsTheCommandWithOneLine) {
    EmulatorProcess emu({"--model", "QVM-D"});
    CliStartOptions full;
    // Opening this Linux device succeeds, but every write to it fails with ENOSPC, which gives the
    // reason expected in the message below.
    full.output = "/dev/full";
    const CliResult r = cli.Start(Args(emu), full)->Finish(std::chrono::seconds(20));
    EXPECT_EQ(r.exitCode, 5);
    // Equality, not a search: a watching command must stop at the failed write and not repeat the
    // message for each record.
    EXPECT_EQ(r.err, std::string("quorvantidel-cli: cannot write standard output: ") + std::strerror(ENOSPC) + "\n");
    ExpectHandedBack(emu);
}

// `... | head`: the reader ends while the command goes on writing.
class CliClosedPipeTest : public CliLostOutputTest {};

TEST_P(CliClosedPipeTest, EndsTheCommandQuietly) {
    EmulatorProcess emu({"--model", "QVM-D"});
    auto child = cli.Start(Args(emu));
    // The pipe is closed only after some output has come, so the failure falls on a later write,
    // with the instrument already under remote control.
    ASSERT_TRUE(child->WaitForOutput([](const std::string& out) { return !out.empty(); }));
    child->CloseOutput();
    const CliResult r = child->Finish(std::chrono::seconds(20));
    // The command has to outlive the failed write: SIGPIPE, left to its default action, would kill
    // it before it could send ML and return a status.
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_EQ(WithoutPaceNotice(r.err), "");
    ExpectHandedBack(emu);
}

// These commands go on writing until they are stopped, so they serve both suites.
const LostOutput kStatusWatch{"StatusWatch", {"status", "--json", "--watch", "0.2"}, true};
const LostOutput kRecord{"Record", {"record", "--interval", "0.2"}, true};
const LostOutput kRecordCsv{"RecordCsv", {"record", "--csv", "--interval", "0.2"}, true};
// Gives readable names, such as Commands/CliFullDiskTest.EndsTheCommandWithOneLine/Record, where
// GoogleTest would otherwise number the cases.
std::string LostOutputName(const ::testing::TestParamInfo<LostOutput>& info) { return info.param.name; }

// On a full disk even the first write fails, so commands that print once and end belong here as
// well.
INSTANTIATE_TEST_SUITE_P(Commands, CliFullDiskTest,
                         ::testing::Values(LostOutput{"Identify", {"identify", "--json"}, false},
                                           LostOutput{"Status", {"status"}, true}, kStatusWatch, kRecord, kRecordCsv),
                         LostOutputName);
// Identify and a single status are left out: they write once and end, so no later write would meet
// the closed pipe.
INSTANTIATE_TEST_SUITE_P(Commands, CliClosedPipeTest, ::testing::Values(kStatusWatch, kRecord, kRecordCsv),
                         LostOutputName);

// One command that must be refused: how the emulator is set up, what is run, and the exit status
// and reason expected.
struct Refusal {
    const char* name;
    std::vector<std::string> emulator;  // options
    std::vector<std::string> args;      // --port is added
    int exitCode;
    // Searched for within standard error, so a case can stop before a part that changes from run
    // to run, as SilentInstrument does before the port's name.
    const char* complaint;
};

class CliRefusalTest : public CliEmulatorTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CliRefusalTest, ExitsWithItsStatusAndReasonAndLeavesTheInstrumentAsFound) {
    EmulatorProcess emu(GetParam().emulator);
    ASSERT_TRUE(emu.Running());
    // Joined into one text, so that a change of either value fails the comparison after the run.
    const std::string before = StateOf(emu, "switches") + " " + StateOf(emu, "attenuation");
    const CliResult r = Run(emu, GetParam().args);
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
    EXPECT_THAT(r.err, HasSubstr(GetParam().complaint));
    EXPECT_EQ(r.out, "");
    // The emulators here start under local control, so a command that got as far as taking remote
    // control must have given it back.
    EXPECT_EQ(StateOf(emu, "mode"), "local");
    EXPECT_EQ(StateOf(emu, "switches") + " " + StateOf(emu, "attenuation"), before);
    // UC? only asks, while UC with a number, such as UC1, acts on an output. So of the texts that
    // begin with UC, only the query may appear.
    for (const std::string& sent : emu.ReceivedTexts())
        EXPECT_TRUE(sent.rfind("UC", 0) != 0 || sent == "UC?") << "no output was toggled: " << sent;
}

// The status tells the kinds of refusal apart: 1 for the instrument's state, 2 for a wrong
// argument, 3 for an unsupported instrument, 4 for no answer. SLD 3 passes the command line's own
// range of 1 to 4 and is refused only once the instrument is known to have 2; SLD 5 is refused
// without touching the port, as UsageErrorsTouchNoPort shows.
INSTANTIATE_TEST_SUITE_P(
    Refusals, CliRefusalTest,
    ::testing::Values(
        Refusal{"InterlockOpen", {"--model", "QVM-D", "--stabilise-ms", "0", "--interlock-open"}, {"sld", "1", "on"}, 1,
                "SLD 1 cannot go on: the interlock is open"},
        Refusal{"EnableSwitchOff",
                {"--model", "QVM-D", "--stabilise-ms", "0", "--control-command", "switches A2"},
                {"sld", "1", "on"},
                1,
                "SLD 1 is not enabled (switch SLD1 ENABLE is off)"},
        Refusal{"TecError", {"--model", "QVM-D", "--tec-error", "2"}, {"sld", "all", "on"}, 1,
                "SLD 2 reports a TEC error"},
        Refusal{"LocalControlOnly", {"--model", "QVM-D", "--control-command", "switches 83"}, {"status"}, 1,
                "refused remote control (is its REMOTE CONTROL switch off?)"},
        Refusal{"NoAttenuator", {"--model", "QVM-D", "--attenuator", "no"}, {"attenuation", "3"}, 1,
                "The optical unit has no attenuator"},
        Refusal{"NoSuchSld", {"--model", "QVM-D"}, {"sld", "3", "on"}, 2, "There is no SLD 3: the instrument has 2 SLDs"},
        Refusal{"SilentInstrument", {"--model", "QVM-D", "--silent"}, {"status", "--timeout", "0"}, 4,
                "No answer from an instrument on "},
        Refusal{"UnsupportedInstrument", {"--model", "QVM-X"}, {"identify"}, 3, "(QVM-X) is not supported"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

TEST_F(CliEmulatorTest, MissingPortIsAPortError) {
    // Nothing creates this name in the test's folder, so opening it fails with ENOENT whatever
    // ports the machine has.
    const CliResult r = cli.Run({"status", "--port", (cli.Folder() / "no-such-port").string()});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_THAT(r.err, HasSubstr("Cannot open port " + (cli.Folder() / "no-such-port").string() + ": " +
                                 std::strerror(ENOENT)));
}

TEST_F(CliEmulatorTest, InstrumentThatFallsSilentGivesNoAnswerAndOneThatHangsUpAPortError) {
    EmulatorProcess emu({"--model", "QVM-S"});
    auto silent = cli.Start({"status", "--watch", "0.2", "--port", emu.LinkPath()});
    // Output shows that the instrument answered first. The message then speaks of "the
    // instrument", where one silent from the start is "an instrument" in the SilentInstrument
    // case.
    ASSERT_TRUE(silent->WaitForOutput([](const std::string& out) { return !out.empty(); }));
    emu.Control("silent on");
    const CliResult quiet = silent->Finish();
    EXPECT_EQ(quiet.exitCode, 4) << quiet.err;
    EXPECT_THAT(quiet.err, HasSubstr("No answer from the instrument on " + emu.LinkPath()));

    // The second half uses the same emulator, which must answer again before another status can
    // begin its watch.
    emu.Control("silent off");
    auto unplugged = cli.Start({"status", "--watch", "0.2", "--port", emu.LinkPath()});
    ASSERT_TRUE(unplugged->WaitForOutput([](const std::string& out) { return !out.empty(); }));
    // Comes last because it takes the port away: nothing after it may talk to this emulator.
    emu.Control("unplug");
    const CliResult gone = unplugged->Finish();
    EXPECT_EQ(gone.exitCode, 3) << gone.err;
    EXPECT_THAT(gone.err, HasSubstr("The port " + emu.LinkPath() + " failed: "));
}

TEST_F(CliEmulatorTest, SldsGoOnAndOffAndStayAsTheScriptLeftThem) {
    EmulatorProcess emu({"--model", "QVM-T", "--remote", "--stabilise-ms", "100"});
    ASSERT_TRUE(Settled(emu, 3));
    CliResult r = Run(emu, {"sld", "2", "on"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "SLD 2 on\n");
    EXPECT_TRUE(ChannelState(emu, 2) & kOutputOn);
    EXPECT_FALSE(ChannelState(emu, 1) & kOutputOn);
    EXPECT_EQ(StateOf(emu, "mode"), "remote") << "found under remote control, left there";

    // A UC command toggles, so sending it again for an SLD that is on would put it off; the
    // program has to look at the state first.
    r = Run(emu, {"sld", "2", "on"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "SLD 2 is already on\n");

    // Some on: each one that is off is toggled alone, so none goes off.
    r = Run(emu, {"sld", "all", "on"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "All SLDs on\n");
    for (int n = 1; n <= 3; ++n) EXPECT_TRUE(ChannelState(emu, n) & kOutputOn) << n;

    // Drops the texts of the earlier runs, so the UC9 looked for below can come only from
    // switching all off.
    emu.ClearReceived();
    r = Run(emu, {"sld", "all", "off"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "All SLDs off\n");
    for (int n = 1; n <= 3; ++n) EXPECT_FALSE(ChannelState(emu, n) & kOutputOn) << n;
    // With all three on, a single UC9 does for all of them. In the mixed state before, it would
    // not have done, since SLD 2 was on already.
    EXPECT_THAT(emu.ReceivedTexts(), Contains("UC9"));

    r = Run(emu, {"sld", "1", "off"});
    EXPECT_EQ(r.out, "SLD 1 is already off\n");
}

TEST_F(CliEmulatorTest, SldSwitchedOnUnderLocalControlStaysOnAfterTheHandBack) {
    EmulatorProcess emu({"--model", "QVM-D", "--stabilise-ms", "100"});
    ASSERT_TRUE(Settled(emu, 2));
    const CliResult r = Run(emu, {"sld", "all", "on"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Read after the command has ended and ML has gone out, so the outputs have outlasted the
    // change of mode.
    EXPECT_TRUE(ChannelState(emu, 1) & kOutputOn);
    EXPECT_TRUE(ChannelState(emu, 2) & kOutputOn);
    EXPECT_EQ(StateOf(emu, "mode"), "local");
    EXPECT_EQ(emu.ReceivedTexts().back(), "ML");
}

TEST_F(CliEmulatorTest, SwitchingOnWaitsForTheTemperatureToSettle) {
    // There is no call of Settled here on purpose: the emulator needs 4 s to stabilise, so the
    // command meets an unsettled channel and must wait itself.
    EmulatorProcess emu({"--model", "QVM-S", "--remote", "--stabilise-ms", "4000"});
    const CliResult r = Run(emu, {"sld", "1", "on"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(ChannelState(emu, 1) & kOutputOn);

    EmulatorProcess unstable({"--model", "QVM-S", "--remote", "--unstable", "1"});
    // Channel 1 never settles here, so the command can end only through its limit. The 0.5 given
    // comes back in the message.
    const CliResult never = Run(unstable, {"sld", "1", "on", "--timeout", "0.5"});
    EXPECT_EQ(never.exitCode, 1);
    EXPECT_THAT(never.err, HasSubstr("SLD 1 cannot go on: the temperature has not settled within 0.5 s"));
    // The limit has to be noticed before the output is touched, so no toggle may have been sent.
    EXPECT_THAT(unstable.ReceivedTexts(), Not(Contains("UC1")));
}

TEST_F(CliEmulatorTest, PowerOnDelayIsAnnouncedAndCtrlCLeavesTheSldsOff) {
    // Replaces the 0 from SetUp. The value is in milliseconds: 20000 gives the 20 s announced
    // below, ample time for the signal to arrive during the delay.
    cli.WriteConfiguration("[SETTINGS]\nPOWERONDELAY=20000\n");
    EmulatorProcess emu({"--model", "QVM-D", "--remote", "--stabilise-ms", "0"});
    auto child = cli.Start({"sld", "1", "on", "--port", emu.LinkPath()});
    // The announcement goes out before the delay runs, so once it is seen the signal meets the
    // command while it waits.
    ASSERT_TRUE(child->WaitForError([](const std::string& err) { return err.find("(Ctrl+C stops it)") != std::string::npos; }));
    child->Signal(SIGINT);
    const CliResult r = child->Finish();
    // 128 plus the number of the signal, as shells report it: SIGINT is 2, so 130.
    EXPECT_EQ(r.exitCode, 130);
    EXPECT_THAT(r.err, HasSubstr("SLD 1 goes on in 20 s (Ctrl+C stops it)\n"));
    EXPECT_THAT(r.err, HasSubstr("Stopped: SLD 1 stays off"));
    EXPECT_THAT(emu.ReceivedTexts(), Not(Contains("UC1")));
    EXPECT_FALSE(ChannelState(emu, 1) & kOutputOn);
}

// Every way a command can be asked to end stops it at a safe point and hands the
// instrument back as it was found. A hang-up comes twice (from the terminal and
// from the shell that passes its own on) and still ends the command the normal way.
struct StopSignalCase {
    const char* name;
    int signal;
    // How many times the signal is sent, one directly after the other.
    int times;
};
void PrintTo(const StopSignalCase& c, std::ostream* out) { *out << c.name; }

class CliStopSignalTest : public CliEmulatorTest, public ::testing::WithParamInterface<StopSignalCase> {};

TEST_P(CliStopSignalTest, StopsTheCommandAndHandsTheInstrumentBack) {
    cli.WriteConfiguration("[SETTINGS]\nPOWERONDELAY=20000\n");
    // Without --remote, so that the command takes remote control itself and has something to hand
    // back.
    EmulatorProcess emu({"--model", "QVM-D", "--stabilise-ms", "0"});
    auto child = cli.Start({"sld", "1", "on", "--port", emu.LinkPath()});
    ASSERT_TRUE(child->WaitForError([](const std::string& err) { return err.find("(Ctrl+C stops it)") != std::string::npos; }));
    // A second signal can arrive while the first is being dealt with, and must not cut the
    // hand-back short.
    for (int i = 0; i < GetParam().times; ++i) child->Signal(GetParam().signal);
    const CliResult r = child->Finish();
    // SIGTERM is 15 and gives 143; SIGHUP is 1 and gives 129, however often it was sent.
    EXPECT_EQ(r.exitCode, 128 + GetParam().signal);
    EXPECT_THAT(r.err, HasSubstr("Stopped: SLD 1 stays off"));
    const auto sent = emu.ReceivedTexts();
    // MU shows that remote control had been taken, without which the ML checked below would prove
    // nothing.
    EXPECT_THAT(sent, AllOf(Contains("MU"), Not(Contains("UC1"))));
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "ML");
    EXPECT_EQ(StateOf(emu, "mode"), "local");
}

INSTANTIATE_TEST_SUITE_P(Signals, CliStopSignalTest,
                         ::testing::Values(StopSignalCase{"CtrlC", SIGINT, 1}, StopSignalCase{"Term", SIGTERM, 1},
                                           StopSignalCase{"Quit", SIGQUIT, 1}, StopSignalCase{"HangUp", SIGHUP, 2}),
                         [](const ::testing::TestParamInfo<StopSignalCase>& info) { return info.param.name; });

TEST_F(CliEmulatorTest, AttenuationAndSwitchesAreSetAndReported) {
    EmulatorProcess emu({"--model", "QVM-D", "--stabilise-ms", "0"});
    CliResult r = Run(emu, {"attenuation", "5"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Attenuation 5\n");
    EXPECT_EQ(StateOf(emu, "attenuation"), "5");

    r = Run(emu, {"switch", "2", "off"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "SLD2 ENABLE off\n");
    // The switches are a hexadecimal byte. A1 is 1010 0001, with the bit 02 of SLD2 ENABLE clear.
    EXPECT_EQ(StateOf(emu, "switches"), "A1");
    r = Run(emu, {"switch", "2", "off"});
    EXPECT_EQ(r.out, "SLD2 ENABLE is already off\n");
    r = Run(emu, {"switch", "7", "off"});
    EXPECT_EQ(r.out, "POWER MONITOR off\n");
    // Switch 7 is the bit 80: A1 without it is 21, and the other switches stay as they were.
    EXPECT_EQ(StateOf(emu, "switches"), "21");
    EXPECT_EQ(StateOf(emu, "mode"), "local");

    // The 21 above still has the bit 01 of SLD1 ENABLE, so SLD 1 may go on. The check is fatal
    // because the refusal below needs an SLD that is on.
    ASSERT_EQ(Run(emu, {"sld", "1", "on"}).exitCode, 0);
    r = Run(emu, {"switch", "2", "on"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("The switches can be changed only while all SLDs are off"));
    // Unchanged: the refusal must come before the switches are written.
    EXPECT_EQ(StateOf(emu, "switches"), "21");
}

TEST_F(CliEmulatorTest, RemoteAndLocalLeaveTheModeAsAsked) {
    EmulatorProcess emu({"--model", "QVM-D"});
    // Unlike status or sld, this command must not hand the instrument back: the mode is its result
    // and has to last into the next run, which is a new process.
    CliResult r = Run(emu, {"remote"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Under remote control\n");
    EXPECT_EQ(StateOf(emu, "mode"), "remote");
    EXPECT_EQ(Run(emu, {"remote"}).out, "Already under remote control\n");
    r = Run(emu, {"local"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Under local control\n");
    EXPECT_EQ(StateOf(emu, "mode"), "local");
    EXPECT_EQ(Run(emu, {"local"}).out, "Already under local control\n");
}

TEST_F(CliEmulatorTest, SendPrintsTheRawReplyAndKeepsTheAccessCodeOutOfEveryLog) {
    // ERRLOG=1 turns on the trace log read at the end. The code set here is the one the emulator
    // accepts, so that MS can succeed.
    cli.WriteConfiguration("[SERVICE]\nERRLOG=1\nSERVICECODE=K9K9\n");
    EmulatorProcess emu({"--model", "QVM-D", "--access-code", "K9K9"});
    CliResult r = Run(emu, {"send", "UC?"});
    EXPECT_EQ(r.exitCode, 1) << "under local control the instrument answers !";
    EXPECT_EQ(r.out, "!\n");
    EXPECT_THAT(r.err, HasSubstr("The instrument refused UC?"));

    // MS is given without a code: the program adds the configured one to what it sends, and the
    // reply it prints does not contain it.
    r = Run(emu, {"send", "MS"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "MS\n") << "service mode";
    EXPECT_THAT(emu.ReceivedTexts(), Contains("MSK9K9")) << "the configured code went out";

    // The query refused above is answered now, because the service mode entered by the run before
    // has lasted beyond it.
    r = Run(emu, {"send", "UC?"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_THAT(r.out, ::testing::MatchesRegex("UC1[0-9A-F]{4}\n"));
    EXPECT_EQ(StateOf(emu, "mode"), "service") << "send changes no mode of its own";

    // This time the code is typed in the command itself, the second way it could reach the log.
    r = Run(emu, {"send", "MSK9K9"});
    EXPECT_EQ(r.exitCode, 0);
    const std::string log = ReadWholeFile(cli.TraceLog());
    EXPECT_THAT(log, HasSubstr("SendLine MS****"));
    // One search covers the log and both outputs of the last run, the one with the code among its
    // arguments.
    EXPECT_THAT(log + r.out + r.err, Not(HasSubstr("K9K9")));
}

// What the window program shows in a box is told once on standard error; the
// trace log is a diagnostic aid, so the command still succeeds.
TEST_F(CliEmulatorTest, TheDriversMessagesAreToldOnStandardError) {
    cli.WriteConfiguration("[SERVICE]\nERRLOG=1\n");
    // A folder where the log file should be makes opening it fail with EISDIR, also for a
    // superuser, whom file permissions would not stop.
    std::filesystem::create_directory(cli.TraceLog());
    EmulatorProcess emu({"--model", "QVM-D"});
    const CliResult r = Run(emu, {"identify"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Model:          QVM-D\n"));
    // Equality shows that the message comes once, although the log is off for all that follows it.
    EXPECT_EQ(r.err, "quorvantidel-cli: Cannot write the trace log " + cli.TraceLog().string() + ": " +
                         std::strerror(EISDIR) + ". The trace log is off until the program is started again.\n");
}

// Text from the instrument reaches a terminal with its control characters
// escaped, as `send` shows them.
TEST_F(CliEmulatorTest, TheInstrumentsTextsReachTheTerminalEscaped) {
    // ESC ] 0 ; begins the sequence that sets a terminal's window title, so printed raw it would
    // act on the terminal instead of being shown.
    EmulatorProcess emu({"--model", "\x1b]0;QVM-D", "--serial", "1\r\a456"});
    const CliResult r = Run(emu, {"identify"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // A control character becomes a backslash, x and two hexadecimal digits: the carriage return
    // gives \x0D, the bell \x07, and the 456 after them stays. The firmware is the emulator's own
    // default, as none is given.
    EXPECT_EQ(r.out, "Model:          \\x1B]0;QVM-D\nSLDs:           2\nFirmware:       1.2\n"
                     "Serial number:  1\\x0D\\x07456\n");
    const CliResult json = Run(emu, {"identify", "--json"});
    EXPECT_EQ(ParseJson(json.out)["serial_number"].toString(), "1\r\a456") << "JSON keeps them, escaped its own way";
}

// --config as the window program takes it: another configuration file for this
// run, a relative name taken from the current folder.
TEST_F(CliEmulatorTest, ConfigNamesTheConfigurationFileAsForTheWindowProgram) {
    EmulatorProcess emu({"--model", "QVM-S"});
    std::filesystem::create_directory(cli.Folder() / "lab");
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the command reads it.
    std::ofstream(cli.Folder() / "lab" / "other.ini") << "[COMPORT]\nNAME=" << emu.LinkPath() << "\n";
    CliStartOptions inFolder;
    // Without it, lab/other.ini would be looked for in the folder the tests were started from.
    inFolder.workingDirectory = cli.Folder();

    CliResult r = cli.Start({"identify", "--config", "lab/other.ini"}, inFolder)->Finish();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Model:          QVM-S\n")) << "the port saved in that file";

    const std::string missing = (cli.Folder() / "lab" / "missing.ini").string();
    // Checks the form with = as well, and that the path is told in full and tidied:
    // lab/../lab/missing.ini comes out as lab/missing.ini below the test's folder.
    r = cli.Start({"identify", "--config=lab/../lab/missing.ini"}, inFolder)->Finish();
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, HasSubstr("none is saved in " + missing + ";"));
    // Help names the file that would be used, even though it does not exist.
    r = cli.Start({"--help", "--config", "lab/missing.ini"}, inFolder)->Finish();
    EXPECT_THAT(r.out, HasSubstr("\nConfiguration file: " + missing + "\n"));
}

TEST_F(CliEmulatorTest, PortDefaultsToTheOneSavedInTheConfigurationFile) {
    EmulatorProcess emu({"--model", "QVM-S"});
    // The configuration from SetUp has no COMPORT section, so with no --port there is nothing to
    // open.
    CliResult r = cli.Run({"identify"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, HasSubstr("no port given, and none is saved in " + cli.ConfigurationFile().string()));
    EXPECT_THAT(emu.ReceivedTexts(), IsEmpty());

    cli.WriteConfiguration("[COMPORT]\nNAME=" + emu.LinkPath() + "\n");
    r = cli.Run({"identify"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Model:          QVM-S\n"));
}

TEST_F(CliEmulatorTest, UsageErrorsTouchNoPort) {
    EmulatorProcess emu({"--model", "QVM-S"});
    // The range 1 to 4 holds for every model, so 5 can be refused from the arguments alone, before
    // the instrument is asked how many SLDs it has.
    const CliResult r = Run(emu, {"sld", "5", "on"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "quorvantidel-cli: sld needs an SLD number 1 to 4 or all, not '5'\nTry 'quorvantidel-cli --help'.\n");
    // The self-test asks before it starts. With no terminal to ask at, it must refuse and name
    // --yes, not wait for an answer.
    const CliResult prompt = Run(emu, {"selftest", "--report", (cli.Folder() / "r.rtf").string()});
    EXPECT_EQ(prompt.exitCode, 2) << "no one at a terminal to answer the prompt";
    EXPECT_THAT(prompt.err, HasSubstr("--yes"));
    // Checked after both refused commands, so it stands for the two of them.
    EXPECT_THAT(emu.ReceivedTexts(), IsEmpty());

    const CliResult help = cli.Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_THAT(help.out, HasSubstr("Exit status:"));
}

}  // namespace
}  // namespace qv::test
