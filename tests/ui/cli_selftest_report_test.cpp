// The command-line self-test writes the same report as the window's self-test for
// the same instrument: both run against emulated instruments started alike, and
// their RTF files agree paragraph by paragraph except for the date and the
// instrument's operating time, which run on.
#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QLocale>

#include <fstream>
#include <iterator>
#include <regex>

#include "console/MainUnit.h"
#include "system_locale/system_locale.h"
#include "platform/fakes/fake_port_lister.h"
#include "platform/fakes/recording_host.h"
#include "platform/posix_serial_port.h"
#include "selftest/SelfTestUnit.h"
#include "support/cli_process.h"
#include "support/emulator_process.h"
#include "support/fake_dialogs.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

// Produces two self-test reports, one by driving the main form inside this process and one by
// running the command-line program, then compares them. Each run has its own block and a fresh
// emulator started with the arguments below, so the first emulator is gone before the second
// starts and no state carries over. Both runs wait for the same settled state before they connect.
// The reports go to a temporary folder and are read back, masked and split into paragraphs.
const std::vector<std::string> kInstrument{"--model", "QVM-D", "--stabilise-ms", "300", "--noise", "no",
                                           "--control-command", "switches A2"};

// Binary mode keeps the CR LF pairs that the paragraph split searches for. A file that cannot be
// opened gives an empty string, which later fails the paragraph count.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The report's paragraphs, with the operating time masked.
std::vector<std::string> Paragraphs(const std::string& rtf) {
    const std::string masked = std::regex_replace(rtf, std::regex("TIME = [0-9:]+"), "TIME = *");
    std::vector<std::string> paragraphs;
    std::size_t from = 0;
    // The mark is six characters long, four for \par and two for CR LF, hence the step of 6. The
    // line end in the mark keeps \pard from matching. Text after the last mark is dropped.
    for (std::size_t at; (at = masked.find("\\par\r\n", from)) != std::string::npos; from = at + 6)
        paragraphs.push_back(masked.substr(from, at - from));
    return paragraphs;
}

// Found: local control, SLD 1 disabled at the front panel, SLD 2 settled.
void WaitUntilSettled(EmulatorProcess& emu) {
    ASSERT_TRUE(EmulatorProcess::WaitFor([&] {
        const auto state = emu.Control("state");
        // Matches a whole line of the state reply, and each evaluation asks the emulator again.
        return std::find(state.begin(), state.end(), "channel 2 07") != state.end();
    }));
}

TEST(CliSelfTestReportTest, IsTheWindowsReportForTheSameInstrument) {
#if !defined(QV_EMULATOR_PATH) || !defined(QV_CLI_PATH)
    GTEST_SKIP() << "no emulator or command-line program in this build";
#else
    TempDir dir;
    const auto windowReport = dir.path / "window.rtf";
    {
        EmulatorProcess emu(kInstrument);
        WaitUntilSettled(emu);
        PosixSerialPort port;
        SystemClock clock;
        RecordingHost host;
        // No Qt event loop runs in this test, so events are delivered during the self-test only
        // through this hook.
        host.onProcessMessages = [] { QCoreApplication::processEvents(); };
        FakeDialogs dialogs;
        // The dialog's answer must be in place before the self-test runs, as nobody is there to
        // choose a file.
        dialogs.saveAnswer = windowReport.string();
        FakePortLister portList;
        AppContext context{port,  clock, host, dialogs, BesideProgram((dir.path / "quorvantidel").string()),
                           LocaleFrom(QLocale::system()), portList};
        TMainForm main(context);
        TSelfTestForm selfTest(context);
        main.SelfTestForm = &selfTest;
        main.Driver->Open(emu.LinkPath());
        ASSERT_TRUE(main.Driver->DeviceValid);
        main.SelfTestRequested = true;
        // The timer handler is called by hand and runs the requested self-test to its end before
        // it returns, so the result can be checked at once.
        main.Timer1Timer();
        ASSERT_TRUE(selfTest.TestFinished);
        main.Driver->Close();
    }
    const auto cliReport = dir.path / "cli.rtf";
    {
        EmulatorProcess emu(kInstrument);
        WaitUntilSettled(emu);
        CliProgram cli;
        const CliResult r = cli.Run({"selftest", "--yes", "--report", cliReport.string(), "--port", emu.LinkPath()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }

    const auto window = Paragraphs(ReadFile(windowReport));
    const auto cli = Paragraphs(ReadFile(cliReport));
    // Two empty or broken-off reports could agree with each other, so a minimum length comes
    // first.
    ASSERT_GT(window.size(), 50u);
    ASSERT_EQ(cli.size(), window.size());
    EXPECT_EQ(cli.front(), window.front()) << "the header and the empty first line";
    // Paragraph 1 is passed over because the reports may differ in the date; the operating time is
    // already masked.
    for (std::size_t i = 2; i < window.size(); ++i) EXPECT_EQ(cli[i], window[i]) << "paragraph " << i;
    // Agreement alone would also hold if both reports lacked the SLD columns, so one expected
    // paragraph is spelled out with its tab stops.
    EXPECT_THAT(window, ::testing::Contains("\\pard\\tx2300\\tx4600 SLD1 activated\\tab SLD2 activated\\tab "));
#endif
}

}  // namespace
}  // namespace qv::test
