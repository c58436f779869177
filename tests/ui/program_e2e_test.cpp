// The program against the emulated instrument over a real pseudo-terminal: first
// the main window in this process with the real serial port and clock, then the
// program file itself, started and ended by a signal.
#include <gmock/gmock.h>

#include <QApplication>
#include <QFrame>
#include <QPushButton>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "console/MainUnit.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "platform/posix_serial_port.h"
#include "support/emulator_process.h"
#include "support/real_link_context.h"
#include "support/fake_dialogs.h"
#include "support/temp_dir.h"
#include "support/pump_until.h"

namespace qv::test {
namespace {

using ::testing::Each;
using ::testing::Eq;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ProgramEndToEnd, IdentifiesWaitsUnderLocalControlThenPollsInRemoteMode) {
    EmulatorProcess emu({"--model", "QVM-Q"});
    ASSERT_TRUE(emu.Running());
    RealLinkContext<EventLoopHost> real;
    auto& dir = real.dir;
    auto& host = real.host;
    auto& dialogs = real.dialogs;
    auto& context = real.context;
    std::ofstream(dir.path / "quorvantidel.ini") << "[COMPORT]\nNAME=" << emu.LinkPath() << "\n";

    TMainForm form(context);
    form.FormShow();
    ASSERT_TRUE(form.Driver->DeviceValid) << (host.messages.empty() ? "" : host.messages.front());
    EXPECT_EQ(form.Driver->ModelName, "QVM-Q");
    EXPECT_EQ(form.Driver->ChannelCount, 4);
    EXPECT_EQ(form.windowTitle(), "Quorvantidel-M   S/N 123456  v.1.2");

    // Under local control the program only listens.
    PumpUntil([] { return false; }, std::chrono::milliseconds(600));
    EXPECT_THAT(emu.ReceivedTexts(), Each(Eq("I")));
    EXPECT_FALSE(form.Driver->RemoteMode);

    form.RemoteBitBtn->click();
    ASSERT_TRUE(PumpUntil([&] { return form.Driver->RemoteMode; })) << "the instrument takes remote control";
    ASSERT_TRUE(PumpUntil([&] {
        const auto texts = emu.ReceivedTexts();
        return std::count(texts.begin(), texts.end(), "UC?") >= 2 && std::count(texts.begin(), texts.end(), "UT") >= 2;
    })) << "the routine rotation runs";

    std::vector<std::string> sent = emu.ReceivedTexts();
    sent.erase(sent.begin(), std::find(sent.begin(), sent.end(), "MU"));
    ASSERT_GE(sent.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 5),
              (std::vector<std::string>{"MU", "UO", "UL", "UA", "US?"}));
    const std::vector<std::string> routine(sent.begin() + 5, sent.end());
    for (std::size_t i = 0; i + 1 < routine.size(); ++i)
        EXPECT_NE(routine[i], routine[i + 1]) << "UC? and UT take turns";
    EXPECT_THAT(routine, Each(testing::AnyOf("UC?", "UT")));
    EXPECT_TRUE(form.RemotePanel->isVisibleTo(&form)) << "remote mode shows the control column";
    EXPECT_EQ(form.WindowWidth(), 778) << "the attenuator widens the window";
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front();

    emu.ClearReceived();
    form.FormClose();
    EXPECT_TRUE(emu.WaitForReceived("ML"));
    EXPECT_TRUE(IniFile((dir.path / "quorvantidel.ini").string()).ValueExists("MainForm", "Top"));
}

// The program file from a folder of its own, so that its configuration file and
// trace log lie there.
class ProgramProcess {
public:
    explicit ProgramProcess(const TempDir& dir) : program_(dir.path / "quorvantidel") {
        std::filesystem::copy_file(QV_PROGRAM_PATH, program_);
    }
    ~ProgramProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    void Start() {
        const std::string path = program_.string();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    // The program has installed its handler for the signal: from then on the signal
    // closes the window instead of killing the process.
    bool Catches(int signal) const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1u;
        return false;
    }
    // Still running; an ended program is left to Stop to collect.
    bool Running() const {
        siginfo_t info{};
        return pid_ > 0 && ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }
    // Sends the signal and waits for the end; the exit status, or -1.
    int Stop(int signal) {
        ::kill(pid_, signal);
        int status = 0;
        const bool ended = EmulatorProcess::WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; },
                                                    std::chrono::seconds(20));
        if (!ended) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::filesystem::path program_;
    pid_t pid_ = -1;
};

// SIGTERM, Ctrl+C, and a hang-up (the terminal closed, the SSH connection
// dropped) each close the window the normal way.
class TerminationSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(TerminationSignalTest, TheProgramIdentifiesAndTheSignalClosesItTheNormalWay) {
    EmulatorProcess emu({"--model", "QVM-D"});
    ASSERT_TRUE(emu.Running());
    TempDir dir;
    std::ofstream(dir.path / "quorvantidel.ini") << "[SERVICE]\nERRLOG=1\n[COMPORT]\nNAME=" << emu.LinkPath() << "\n";
    ProgramProcess program(dir);
    program.Start();

    const auto log = dir.path / "quorvantidel.err";
    ASSERT_TRUE(EmulatorProcess::WaitFor([&] { return ReadFile(log).find("Open_End") != std::string::npos; },
                                         std::chrono::seconds(20)))
        << "the program opened the port and identified the instrument";
    EXPECT_NE(ReadFile(log).find("I:QVM-D:"), std::string::npos) << ReadFile(log);
    ASSERT_TRUE(EmulatorProcess::WaitFor([&] { return program.Catches(GetParam()); }, std::chrono::seconds(20)));

    ASSERT_EQ(program.Stop(GetParam()), 0);
    EXPECT_TRUE(emu.WaitForReceived("ML")) << "local control again before the end";
    const IniFile ini((dir.path / "quorvantidel.ini").string());
    EXPECT_EQ(ini.ReadInteger("MainForm", "WindowState", -1), 0);
    EXPECT_EQ(ini.ReadInteger("MainForm", "Top", -1), 263);
    EXPECT_EQ(ini.ReadInteger("MainForm", "Left", -1), 540);
    EXPECT_EQ(ini.ReadString("MainForm", "Edit1_Text", ""), "1");
}

INSTANTIATE_TEST_SUITE_P(ProgramEndToEnd, TerminationSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// A termination signal ends the program while the start-up waits for the
// operator: in the port dialog (no port saved, and a configuration file that
// cannot be written, so "OK" cannot end it either), or in the box of an open
// error. The first event loop the program runs is that dialog's or box's, so
// the signal is handled there whenever it comes after the handler is in place.
TEST(ProgramEndToEnd, ATerminationSignalEndsTheStartUpDialogAndBox) {
    struct Case {
        const char* waitingIn;
        std::function<void(const std::filesystem::path& ini)> configure;
    } cases[] = {
        {"the port dialog", [](const std::filesystem::path& ini) { std::filesystem::create_directory(ini); }},
        {"the open error box",
         [](const std::filesystem::path& ini) { std::ofstream(ini) << "[COMPORT]\nNAME=" << ini.parent_path().string() << "/gone\n"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waitingIn);
        TempDir dir;
        c.configure(dir.path / "quorvantidel.ini");
        ProgramProcess program(dir);
        program.Start();
        ASSERT_TRUE(EmulatorProcess::WaitFor([&] { return program.Catches(SIGTERM); }, std::chrono::seconds(20)));
        ASSERT_TRUE(program.Running()) << "waits for the operator";
        EXPECT_EQ(program.Stop(SIGTERM), 0);
    }
}

}  // namespace
}  // namespace qv::test
