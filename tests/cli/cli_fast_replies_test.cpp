// Fast replies in the command-line program against the emulated instrument: the
// option and the configuration key both turn them on, and record tells the
// interval it cannot keep with what would shorten the steps. The instruments here
// answer slowly enough that no step can keep the interval, fast replies or not.
#include <gmock/gmock.h>

#include <csignal>

#include "support/cli_process.h"
#include "support/emulator_process.h"

namespace qv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct NoticeCase {
    const char* name;
    const char* answerMs;      // the instrument's answer time
    const char* configuration;
    std::vector<std::string> options;
    const char* notice;
};

class CliFastRepliesTest : public ::testing::TestWithParam<NoticeCase> {
protected:
    CliProgram cli;
};

TEST_P(CliFastRepliesTest, RecordTellsTheIntervalItCannotKeepOnceAndGoesOn) {
    const NoticeCase& c = GetParam();
    // Four SLDs: a step asks 17 queries, each of them answered after answerMs.
    EmulatorProcess emu({"--model", "QVM-Q", "--remote", "--answer-ms", c.answerMs});
    cli.WriteConfiguration(c.configuration);
    std::vector<std::string> args{"record", "--interval", "1", "--port", emu.LinkPath()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto child = cli.Start(args);
    ASSERT_TRUE(child->WaitForError([](const std::string& err) { return err.find("a line every ") != std::string::npos; },
                                    std::chrono::seconds(40)))
        << child->Err();
    // It is said once: the next step says nothing more.
    const std::size_t lines = std::count(child->Out().begin(), child->Out().end(), '\n');
    ASSERT_TRUE(child->WaitForOutput([&](const std::string& out) {
        return static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')) > lines;
    }, std::chrono::seconds(40)));
    child->Signal(SIGINT);
    const CliResult r = child->Finish();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.err, ::testing::MatchesRegex(std::string("a line every [0-9]+\\.[0-9] s: ") + c.notice + "\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CliFastRepliesTest,
    ::testing::Values(
        NoticeCase{"FixedWaits", "5", "", {},
                   "the instrument's waits take longer than the 1 s interval; --fast-replies shortens them"},
        NoticeCase{"FastRepliesOption", "100", "", {"--fast-replies"},
                   "the instrument's answers take longer than the 1 s interval"},
        NoticeCase{"FastRepliesKey", "100", "[SETTINGS]\nFASTREPLIES=1\n", {},
                   "the instrument's answers take longer than the 1 s interval"},
        NoticeCase{"KeyOff", "5", "[SETTINGS]\nFASTREPLIES=0\n", {},
                   "the instrument's waits take longer than the 1 s interval; --fast-replies shortens them"}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test
