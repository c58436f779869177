// The two long-running subcommands against the emulated instrument: the
// self-test with its report files, and the recording with its lines, which are
// whole or absent also when the disk is full.
#include <gmock/gmock.h>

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

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

std::size_t Count(const std::string& text, char c) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), c)); }

std::vector<std::string> State(EmulatorProcess& emu) { return emu.Control("state"); }

// Every fitted channel settled ("07": enabled, active, temperature stable).
bool Settled(EmulatorProcess& emu, int slds) {
    return EmulatorProcess::WaitFor([&] {
        const auto state = State(emu);
        for (int n = 1; n <= slds; ++n)
            if (std::find(state.begin(), state.end(), "channel " + std::to_string(n) + " 07") == state.end()) return false;
        return true;
    });
}

class CliSelfTestTest : public ::testing::Test {
protected:
    CliProgram cli;
};

TEST_F(CliSelfTestTest, RunsTheSequenceSavesBothReportsAndLeavesTheInstrumentAsFound) {
    EmulatorProcess emu({"--model", "QVM-S", "--stabilise-ms", "200", "--noise", "no"});
    ASSERT_TRUE(Settled(emu, 1));
    const auto found = State(emu);
    const std::string report = (cli.Folder() / "report").string();  // the name without extension
    const std::string text = (cli.Folder() / "report.txt").string();
    const CliResult r = cli.Run({"selftest", "--yes", "--report", report, "--text", text, "--port", emu.LinkPath()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Channel 1 temperature stabilized in 0 seconds\nReport saved to " + report + ".rtf and " + text + "\n");

    // Not a terminal: one plain line per stage on standard error.
    const auto progress = Lines(r.err);
    ASSERT_FALSE(progress.empty());
    EXPECT_THAT(progress.front(), ::testing::StartsWith("Self-test step 1 of 10: Identification (about "));
    EXPECT_THAT(progress, Contains(::testing::StartsWith("Self-test step 7 of 10: Temperature of SLD 1 (about ")));
    EXPECT_THAT(progress.back(), ::testing::StartsWith("Self-test step 10 of 10: Putting the instrument back"));

    // The text report holds the RTF report's lines.
    const std::string rtf = ReadWholeFile(report + ".rtf");
    ASSERT_FALSE(rtf.empty());
    const auto lines = Lines(ReadWholeFile(text));
    ASSERT_GT(lines.size(), 40u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[2], "QVM-S #123456 v. 1.2");
    // Besides the paragraphs, the RTF has a line of fonts, one of the page and the closing brace.
    EXPECT_EQ(Count(rtf, '\n') - 3, lines.size()) << "one RTF paragraph per text line";
    for (const std::string& line : lines) {
        std::string escaped;
        for (const char c : line) escaped += c == '\t' ? std::string("\\tab ") : std::string(1, c);
        EXPECT_THAT(rtf, HasSubstr(escaped + "\\par\r\n"));
    }

    const auto sent = emu.ReceivedTexts();
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 3), (std::vector<std::string>{"I", "M?", "I"}));
    EXPECT_EQ(sent.back(), "ML");
    EXPECT_TRUE(EmulatorProcess::WaitFor([&] { return State(emu) == found; }))
        << ::testing::PrintToString(State(emu)) << "\nfound\n" << ::testing::PrintToString(found);
}

TEST_F(CliSelfTestTest, AFindingGivesExitStatusOne) {
    EmulatorProcess emu({"--model", "QVM-D", "--stabilise-ms", "200", "--tec-error", "1", "--remote"});
    const CliResult r = cli.Run(
        {"selftest", "--yes", "--report", (cli.Folder() / "r.rtf").string(), "--port", emu.LinkPath()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_THAT(Lines(r.out), Contains("Channel 1 TEC error"));
    EXPECT_THAT(Lines(r.out), Contains("Channel 2 temperature stabilized in 0 seconds"));
    EXPECT_TRUE(std::filesystem::exists(cli.Folder() / "r.rtf")) << "the report is saved all the same";
    EXPECT_THAT(emu.ReceivedTexts(), Not(Contains("ML"))) << "found under remote control";
}

TEST_F(CliSelfTestTest, ReportThatCannotBeWrittenStopsItBeforeTheInstrumentIsTouched) {
    EmulatorProcess emu({"--model", "QVM-S"});
    const std::string report = (cli.Folder() / "no-folder" / "r.rtf").string();
    const CliResult r = cli.Run({"selftest", "--yes", "--report", report, "--port", emu.LinkPath()});
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_THAT(r.err, HasSubstr("cannot write " + report + ": " + std::strerror(ENOENT)));
    EXPECT_THAT(emu.ReceivedTexts(), ::testing::IsEmpty());
}

// Ctrl+C, or a hang-up (the terminal or the SSH connection gone: it comes twice,
// from the terminal and from the shell).
struct StopCase {
    const char* name;
    int signal;
    int times;
};
void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class CliSelfTestStopTest : public CliSelfTestTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(CliSelfTestStopTest, StopsTheRunAndPutsTheInstrumentBack) {
    // Found: local control, SLD 2 disabled, attenuation 4.
    EmulatorProcess emu({"--model", "QVM-D", "--stabilise-ms", "300", "--control-command", "switches A1"});
    ASSERT_EQ(cli.Run({"attenuation", "4", "--port", emu.LinkPath()}).exitCode, 0);
    ASSERT_TRUE(Settled(emu, 1));
    const auto found = State(emu);
    ASSERT_THAT(found, Contains("attenuation 4"));

    // Stopped while SLD 1's output is measured alone: the output may be on, the
    // attenuation is at 0 and SLD 2 was activated by the test; all goes back.
    const auto report = cli.Folder() / "r.rtf";
    auto child = cli.Start({"selftest", "--yes", "--report", report.string(), "--port", emu.LinkPath()});
    ASSERT_TRUE(child->WaitForError(
        [](const std::string& err) { return err.find("Output of SLD 1") != std::string::npos; }, std::chrono::seconds(60)));
    for (int i = 0; i < GetParam().times; ++i) child->Signal(GetParam().signal);
    const CliResult r = child->Finish();
    EXPECT_EQ(r.exitCode, 128 + GetParam().signal) << r.err;
    EXPECT_THAT(r.err, HasSubstr("Self-test stopped; the instrument was put back, no report saved"));
    EXPECT_FALSE(std::filesystem::exists(report));
    const auto sent = emu.ReceivedTexts();
    EXPECT_THAT(sent, Contains("UA0")) << "stopped with the attenuation changed";
    EXPECT_EQ(sent.back(), "ML");
    EXPECT_TRUE(EmulatorProcess::WaitFor([&] { return State(emu) == found; }))
        << ::testing::PrintToString(State(emu)) << "\nfound\n" << ::testing::PrintToString(found);
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSelfTestStopTest,
                         ::testing::Values(StopCase{"CtrlC", SIGINT, 1}, StopCase{"HangUp", SIGHUP, 2}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

class CliRecordTest : public ::testing::Test {
protected:
    CliProgram cli;
};

// The record file's layout: the time, four values per SLD, power and temperature,
// every field followed by ";".
void ExpectRecordLine(const std::string& line, int slds) {
    EXPECT_EQ(Count(line, ';'), static_cast<std::size_t>(3 + 4 * slds)) << line;
    EXPECT_EQ(line.back(), ';') << line;
}

TEST_F(CliRecordTest, WritesTheRecordFilesLineAndHandsTheInstrumentBack) {
    EmulatorProcess emu({"--model", "QVM-D"});
    // A line asks nine questions of at least 50 ms each, so this run has one line.
    const CliResult r = cli.Run({"record", "--interval", "0.1", "--duration", "0.1", "--port", emu.LinkPath()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    ExpectRecordLine(lines[0], 2);
    const auto sent = emu.ReceivedTexts();
    EXPECT_THAT(sent, Contains("UM21"));
    EXPECT_THAT(sent, Contains("UT"));
    EXPECT_EQ(sent.back(), "ML");
}

// The CSV's times carry the offset of the machine's time zone (here one half an
// hour off the hour) and stand for the moment each line was read.
TEST_F(CliRecordTest, CsvHasAHeaderTimesWithTheirZoneAndEndsCleanlyOnCtrlC) {
    EmulatorProcess emu({"--model", "QVM-S", "--remote"});
    CliStartOptions indiaTime;
    indiaTime.timeZone = "IST-5:30";
    const std::time_t started = std::time(nullptr);
    auto child = cli.Start({"record", "--csv", "--interval", "0.2", "--port", emu.LinkPath()}, indiaTime);
    ASSERT_TRUE(child->WaitForOutput([](const std::string& out) { return Lines(out).size() >= 3; }));
    child->Signal(SIGINT);
    const CliResult r = child->Finish();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(r.out.back(), '\n') << "the last line is whole";
    const auto lines = Lines(r.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "time,SLD1 I_TEC [A],SLD1 T_REAL [Ohm],SLD1 I_REAL [mA],SLD1 IPD_REAL [uA],output power [mW],temperature [C]");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_THAT(lines[i], ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\+05:30"
                                                      "(,-?[0-9]+(\\.[0-9]+)?){6}"));
        const auto time = ParseIsoTime(lines[i].substr(0, lines[i].find(',')));
        ASSERT_TRUE(time) << lines[i];
        EXPECT_GE(time->utcSeconds, started - 1);
        EXPECT_LE(time->utcSeconds, std::time(nullptr) + 1) << "the moment the line was read: " << lines[i];
    }
    EXPECT_THAT(emu.ReceivedTexts(), Not(Contains("ML")));
}

TEST_F(CliRecordTest, LinesAreWholeOrAbsentWhenTheDiskFills) {
    EmulatorProcess emu({"--model", "QVM-S", "--noise", "no"});
    const auto out = cli.Folder() / "values.dat";
    CliResult r = cli.Run({"record", "--interval", "0.1", "--duration", "0.1", "--out", out.string(), "--port", emu.LinkPath()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string first = ReadWholeFile(out);
    ASSERT_EQ(Count(first, '\n'), 1u);
    ASSERT_EQ(first.substr(first.size() - 2), "\r\n");

    // Room for one more line and a half: the next line fits, the one after is cut
    // short by the system and must be taken back.
    CliStartOptions full;
    full.fileSizeLimit = first.size() * 2 + first.size() / 2;
    r = cli.Start({"record", "--interval", "0.1", "--duration", "5", "--out", out.string(), "--port", emu.LinkPath()}, full)
            ->Finish();
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_THAT(r.err, HasSubstr(std::strerror(EFBIG)));
    EXPECT_THAT(r.err, HasSubstr("could not be written"));
    const std::string after = ReadWholeFile(out);
    ASSERT_EQ(after.substr(0, first.size()), first);
    const auto lines = Lines(after);
    EXPECT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
        ASSERT_EQ(line.back(), '\r');
        ExpectRecordLine(line.substr(0, line.size() - 1), 1);
    }
}

// Unplugged in the middle of a recording: the program says so, writes nothing
// while the instrument is away, finds it again, takes it back under remote
// control and goes on.
TEST_F(CliRecordTest, WaitsForAnUnpluggedInstrumentAndGoesOnWithoutALineForTheTimeAway) {
    EmulatorProcess emu({"--model", "QVM-S", "--remote"});
    auto child = cli.Start({"record", "--interval", "0.2", "--port", emu.LinkPath()});
    ASSERT_TRUE(child->WaitForOutput([](const std::string& out) { return Lines(out).size() >= 2; }));

    emu.Control("unplug");
    ASSERT_TRUE(child->WaitForError([&](const std::string& err) {
        return err.find("Instrument disconnected - waiting for it on " + emu.LinkPath() + "\n") != std::string::npos;
    }));
    const auto collectFor = [&](std::chrono::milliseconds time) {
        child->WaitForOutput([](const std::string&) { return false; }, time);
    };
    collectFor(std::chrono::milliseconds(300));
    const std::size_t linesAtLoss = Lines(child->Out()).size();
    collectFor(std::chrono::milliseconds(1500));
    EXPECT_EQ(Lines(child->Out()).size(), linesAtLoss) << "no line while the instrument is away";

    emu.ClearReceived();
    emu.Control("replug");
    ASSERT_TRUE(child->WaitForError([&](const std::string& err) {
        return err.find("Instrument back on " + emu.LinkPath() + "\n") != std::string::npos;
    }));
    ASSERT_TRUE(child->WaitForOutput([&](const std::string& out) { return Lines(out).size() >= linesAtLoss + 2; }));
    child->Signal(SIGINT);
    const CliResult r = child->Finish();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(r.out.back(), '\n') << "the last line is whole";
    for (const std::string& line : Lines(r.out)) ExpectRecordLine(line, 1);
    const auto sent = emu.ReceivedTexts();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "I") << "identified before anything else";
    EXPECT_THAT(sent, Contains("MU")) << "taken back under remote control";
}

// Put under local control at its front panel (or by another program), the
// instrument answers every query with "!": the recording says so once on
// standard error, writes no line of old values for the time, and goes on with
// new ones once the instrument answers again.
TEST_F(CliRecordTest, PausesWhileTheInstrumentRefusesAndGoesOnWhenItAnswersAgain) {
    EmulatorProcess emu({"--model", "QVM-S", "--remote"});
    auto child = cli.Start({"record", "--interval", "0.2", "--timeout", "60", "--port", emu.LinkPath()});
    ASSERT_TRUE(child->WaitForOutput([](const std::string& out) { return Lines(out).size() >= 2; }));

    emu.Control("switches 01");
    emu.Control("temperature 30");
    ASSERT_TRUE(child->WaitForError(
        [](const std::string& err) { return err.find("(it is not under remote control)") != std::string::npos; }));
    const auto collectFor = [&](std::chrono::milliseconds time) {
        child->WaitForOutput([](const std::string&) { return false; }, time);
    };
    collectFor(std::chrono::milliseconds(300));
    const std::size_t linesAtPause = Lines(child->Out()).size();
    collectFor(std::chrono::milliseconds(1500));
    EXPECT_EQ(Lines(child->Out()).size(), linesAtPause) << "no line while the instrument refuses";

    emu.Control("switches A1");
    emu.Control("mode remote");
    ASSERT_TRUE(child->WaitForOutput([&](const std::string& out) { return Lines(out).size() >= linesAtPause + 2; }));
    child->Signal(SIGINT);
    const CliResult r = child->Finish();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto lines = Lines(r.out);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ExpectRecordLine(lines[i], 1);
        EXPECT_THAT(lines[i], ::testing::EndsWith(i < linesAtPause ? ";25;" : ";30;")) << "line " << i;
    }
    const auto complaints = Lines(WithoutPaceNotice(r.err));
    ASSERT_EQ(complaints.size(), 2u) << r.err;
    EXPECT_THAT(complaints[0], ::testing::MatchesRegex("Recording paused: the instrument refused (UM1[1567]|UT) \\(it is "
                                                       "not under remote control\\); lines go on when it answers again"));
    EXPECT_EQ(complaints[1], "Recording goes on");
}

TEST_F(CliRecordTest, ARefusalLongerThanTheTimeoutEndsItWithTheRefusalsStatus) {
    EmulatorProcess emu({"--model", "QVM-S", "--remote"});
    auto child = cli.Start({"record", "--interval", "0.2", "--timeout", "1", "--port", emu.LinkPath()});
    ASSERT_TRUE(child->WaitForOutput([](const std::string& out) { return !Lines(out).empty(); }));
    emu.Control("switches 01");
    emu.Control("temperature 30");

    const CliResult r = child->Finish();

    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("No line for 1 s: the instrument refused "));
    EXPECT_EQ(Count(WithoutPaceNotice(r.err), '\n'), 2u) << "the pause once, then the end: " << r.err;
    for (const std::string& line : Lines(r.out)) EXPECT_THAT(line, ::testing::EndsWith(";25;"));
}

}  // namespace
}  // namespace qv::test
