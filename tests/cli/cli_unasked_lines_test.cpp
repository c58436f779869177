// The command line against an instrument that does not keep to one reply per
// command: lines it sends unasked, answers that come late, bytes that are no
// identification, silence in the middle of a self-test. The reply to a command
// is the line that answers it; everything else is left aside.
#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "support/cli_process.h"
#include "support/emulator_process.h"
#include "support/text_files.h"

namespace qv::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

struct UnaskedCase {
    const char* name;
    const char* flood;  // the emulator's control command
    std::vector<std::string> options;
};
void PrintTo(const UnaskedCase& c, std::ostream* os) { *os << c.name; }

class CliUnaskedLinesTest : public ::testing::TestWithParam<UnaskedCase> {
protected:
    CliProgram cli;
};

// Reply-like lines the instrument sends unasked, ten a second, look like the
// answers to other queries of the step: every query is still answered in time,
// so the recording neither pauses nor loses a line.
TEST_P(CliUnaskedLinesTest, RecordGoesOnWithoutAPause) {
    EmulatorProcess emu({"--model", "QVM-S", "--remote", "--noise", "no"});
    emu.Control(GetParam().flood);
    std::vector<std::string> args{"record", "--interval", "0.5", "--duration", "6", "--timeout", "3",
                                  "--port", emu.LinkPath()};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    const CliResult r = cli.Start(args)->Finish(std::chrono::seconds(40));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.err, Not(HasSubstr("Recording paused"))) << r.err;
    EXPECT_GE(Lines(r.out).size(), 4u) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Floods, CliUnaskedLinesTest,
    ::testing::Values(UnaskedCase{"SwitchesWithFixedWaits", "flood 10 US6F", {}},
                      UnaskedCase{"SwitchesWithFastReplies", "flood 10 US6F", {"--fast-replies"}},
                      UnaskedCase{"AnotherRowWithFastReplies", "flood 10 UM120123", {"--fast-replies"}}),
    [](const auto& info) { return std::string(info.param.name); });

class CliInstrumentTest : public ::testing::Test {
protected:
    CliProgram cli;
};

// A line that keeps sending bytes that are no identification: opening waits for
// them (or the time) between its attempts instead of spinning, and the trace
// log holds a record that repeats once, with its count.
TEST_F(CliInstrumentTest, ANoisyLineIsWaitedOnNotSpunOn) {
    EmulatorProcess emu({"--model", "QVM-D"});
    emu.Control("silent on");
    emu.Control("flood 1000 X");
    cli.WriteConfiguration("[SERVICE]\nERRLOG=1\n");
    const CliResult r = cli.Run({"identify", "--timeout", "3", "--port", emu.LinkPath()});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_THAT(r.err, HasSubstr("No supported instrument answers on " + emu.LinkPath()));
    // A record ends with " !EOL" and its line end; the bytes it shows hold line ends of their own.
    const std::string log = ReadWholeFile(cli.TraceLog());
    std::size_t records = 0;
    for (std::size_t at = log.find(" !EOL\r\n"); at != std::string::npos; at = log.find(" !EOL\r\n", at + 1)) ++records;
    // A look at the line every 20 ms at most, for 3 s (spinning wrote tens of thousands).
    EXPECT_LT(records, 400u);
    EXPECT_GT(records, 5u);
}

// Three silent seconds while SLD 1's temperature is to read stable: time
// without readings is not stable time, the report says the readings were
// missing, and the command line says the report was saved and ends with "no
// answer" (4).
TEST_F(CliInstrumentTest, ASelfTestAcrossASilenceSaysSoInItsReportAndItsStatus) {
    EmulatorProcess emu({"--model", "QVM-S", "--stabilise-ms", "200", "--noise", "no"});
    const auto report = cli.Folder() / "r.rtf";
    const auto text = cli.Folder() / "r.txt";
    auto child = cli.Start({"selftest", "--yes", "--report", report.string(), "--text", text.string(), "--port",
                            emu.LinkPath()});
    ASSERT_TRUE(child->WaitForError([](const std::string& err) { return err.find("Temperature of SLD 1") != std::string::npos; },
                                    std::chrono::seconds(60)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    emu.Control("silent on");
    std::this_thread::sleep_for(std::chrono::seconds(3));
    emu.Control("silent off");
    const CliResult r = child->Finish(std::chrono::seconds(60));

    EXPECT_EQ(r.exitCode, 4) << r.err;
    const auto out = Lines(r.out);
    EXPECT_THAT(out, Contains(StartsWith("Channel 1 temperature not read for ")));
    EXPECT_THAT(out, Contains(StartsWith("Readings missing: the instrument did not answer ")));
    EXPECT_THAT(out, Contains("Report saved to " + report.string() + " and " + text.string()));
    EXPECT_THAT(r.err, HasSubstr("of the self-test; the report says where"));
    const auto lines = Lines(ReadWholeFile(text));
    const auto notRead = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("Channel 1 temperature not read for ", 0) == 0;
    });
    ASSERT_NE(notRead, lines.end());
    // The span counts from the first answer after the silence: not from activation.
    const auto stabilised = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("Channel 1 temperature stabilized in ", 0) == 0;
    });
    ASSERT_NE(stabilised, lines.end()) << "it settles once the instrument answers again";
    const int seconds = std::stoi(stabilised->substr(std::string("Channel 1 temperature stabilized in ").size()));
    EXPECT_GE(seconds, 3) << *stabilised;
    EXPECT_THAT(lines.back().empty() ? *(lines.end() - 2) : lines.back(), StartsWith("Readings missing: "));
}

}  // namespace
}  // namespace qv::test
