// Each button that starts exchanges of its own, pressed in the middle of a
// recording step against the emulated instrument answering 150 ms late, over a
// real pseudo-terminal with the real event loop: the press waits for the step,
// the record line holds exactly what the instrument answered to the step's own
// queries, and the press runs once the step is over.
#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/MainUnit.h"
#include "recording/record_line.h"
#include "platform/fakes/fake_serial_port.h"
#include "platform/fakes/recording_host.h"
#include "platform/fakes/virtual_clock.h"
#include "support/emulator_process.h"
#include "support/pump_until.h"
#include "support/real_link_context.h"
#include "support/scripted_settings_form.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

#ifdef QV_EMULATOR_PATH

using ::testing::IsEmpty;

const std::vector<std::string> kStep = {"UM11", "UM15", "UM16", "UM17", "UT"};  // one SLD

// The commands the instrument received, in order, from its log.
std::vector<std::string> LoggedCommands(const std::vector<EmulatorProcess::LogRecord>& log) {
    std::vector<std::string> commands;
    for (const EmulatorProcess::LogRecord& r : log)
        if (r.mark == '<') commands.push_back(r.text);
    return commands;
}

// What the instrument wrote in answer to each of the step's queries: for each, the
// first reply written after it that carries its letters (a refusal carries none:
// no value was read for that query). Empty when one of them got no such reply.
std::vector<std::string> StepReplies(const std::vector<EmulatorProcess::LogRecord>& log) {
    std::vector<std::string> replies;
    std::size_t at = 0;
    for (const std::string& query : kStep) {
        while (at < log.size() && !(log[at].mark == '<' && log[at].text == query)) ++at;
        while (at < log.size() && !(log[at].mark == '>' && log[at].text.rfind(query, 0) == 0)) ++at;
        if (at == log.size()) {
            ADD_FAILURE() << "no answer to " << query;
            return {};
        }
        replies.push_back(log[at].text);
    }
    return replies;
}

// The values, after the time, of the line a recording step writes when the
// instrument answers its queries with these replies: the step played again on the
// fake port, so the line the window wrote can be compared with what the emulator sent.
std::string ValuesFromReplies(const std::string& identification, const std::vector<std::string>& replies) {
    VirtualClock clock;
    FakeSerialPort port(clock);
    RecordingHost host;
    TSLDriver driver(port, clock, host);
    port.Arrive(identification);
    driver.Open("replay");
    for (std::size_t i = 0; i < kStep.size(); ++i) port.Expect(kStep[i], replies[i]);
    const std::string line = ReadRecordLine(driver, clock.Now());
    return line.substr(line.find(';'));
}

struct PressCase {
    const char* name;
    QPushButton* TMainForm::*button;
    const char* caption;  // as the window names the waiting press
    const char* sends;    // the press's command once the step is over; nullptr: none
    std::size_t boxes;    // boxes it opens (confirmation, serial number)
    int dialogs;          // showings of the port dialog
};

void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

class PressDuringStepE2E : public ::testing::TestWithParam<PressCase> {
protected:
    PressDuringStepE2E() {
        real.host.onProcessMessages = [this] {
            QCoreApplication::processEvents();
            if (onExchange) onExchange();
        };
        form.SettingsForm = &settings;  // its dialog is closed by its close box: the saved port again
        real.dialogs.confirmAnswer = false;
    }

    std::vector<std::string> Received() { return emu.ReceivedTexts(); }
    std::size_t Boxes() const { return real.dialogs.confirmations.size() + real.dialogs.inputs.size(); }

    TempDir logDir;
    const std::string logPath = (logDir.path / "emulator.log").string();
    EmulatorProcess emu{{"--model", "QVM-S", "--remote", "--stabilise-ms", "0", "--delay", "150", "--log", logPath}};
    RealLinkContext<RecordingHost> real;
    TMainForm form{real.context};
    ScriptedSettingsForm settings{real.context};
    std::function<void()> onExchange;
};

TEST_P(PressDuringStepE2E, WaitsForTheStepWhoseLineHoldsWhatTheInstrumentSent) {
    const PressCase& c = GetParam();
    ASSERT_TRUE(emu.Running());
    std::ofstream(real.dir.path / "quorvantidel.ini") << "[COMPORT]\nNAME=" << emu.LinkPath() << "\n";
    form.FormShow();
    ASSERT_TRUE(form.Driver->DeviceValid);
    form.RemoteBitBtn->click();
    ASSERT_TRUE(PumpUntil([&] { return form.Driver->RemoteMode && !form.OpticalUnitUnread; }));
    ASSERT_TRUE(PumpUntil([&] {
        const auto texts = Received();
        return std::find(texts.begin(), texts.end(), "UC?") != texts.end();
    })) << "the poll cycle runs under remote control";

    bool pressed = false;
    int exchanges = 0;
    QString shown;
    onExchange = [&] {
        if (pressed || !form.RecordingExchangesRunning || ++exchanges < 2) return;
        pressed = true;
        (form.*c.button)->click();
        if (form.WaitingLabel->isVisibleTo(&form)) shown = form.WaitingLabel->text();
    };
    form.Timer3Timer();
    onExchange = nullptr;
    ASSERT_TRUE(pressed);

    auto pressRan = [&] {
        const auto texts = Received();
        const bool sent = !c.sends || std::find(texts.begin(), texts.end(), c.sends) != texts.end();
        return sent && Boxes() == c.boxes && settings.showings == c.dialogs && form.Driver->DeviceValid;
    };
    ASSERT_TRUE(PumpUntil(pressRan, std::chrono::seconds(20))) << "the press runs after the step";
    // Its exchanges (the reopened port's identification, the routine queries) settle.
    PumpUntil([] { return false; }, std::chrono::milliseconds(500));

    EXPECT_EQ(shown.toStdString(), std::string("\"") + c.caption + "\" waits for the recording step to end");

    // The step's queries went out one after the other, nothing of the press among them.
    const auto log = EmulatorProcess::ReadLog(logPath);
    const std::vector<std::string> commands = LoggedCommands(log);
    const auto step = std::find(commands.begin(), commands.end(), kStep.front());
    ASSERT_NE(step, commands.end());
    const auto stepAt = step - commands.begin();
    ASSERT_GE(commands.end() - step, static_cast<std::ptrdiff_t>(kStep.size()));
    EXPECT_EQ(std::vector<std::string>(step, step + static_cast<std::ptrdiff_t>(kStep.size())), kStep);
    if (c.sends) {
        const auto press = std::find(commands.begin(), commands.end(), c.sends);
        EXPECT_GE(press - commands.begin(), stepAt + static_cast<std::ptrdiff_t>(kStep.size()))
            << c.sends << " goes out after the step";
    }

    // The line holds the instrument's answers to the step's own queries.
    const std::vector<std::string> stepReplies = StepReplies(log);
    ASSERT_EQ(stepReplies.size(), kStep.size());
    const auto identification =
        std::find_if(log.begin(), log.end(), [](const auto& r) { return r.mark == '>' && r.text.rfind("I:", 0) == 0; });
    ASSERT_NE(identification, log.end());
    std::ifstream record(real.context.files.recordFile, std::ios::binary);
    std::string line;
    ASSERT_TRUE(std::getline(record, line)) << "the step wrote its line";
    ASSERT_FALSE(line.empty());
    if (line.back() == '\r') line.pop_back();
    EXPECT_EQ(line.substr(line.find(';')), ValuesFromReplies(identification->text, stepReplies));

    EXPECT_THAT(real.host.messages, IsEmpty()) << "no Unsupported device";
    EXPECT_THAT(real.dialogs.errors, IsEmpty());
    EXPECT_EQ(form.Driver->ChannelCount, 1);
    EXPECT_FALSE(form.WaitingLabel->isVisibleTo(&form));
    form.FormClose();
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, PressDuringStepE2E,
    ::testing::Values(
        // The link is closed ("ML") and the saved port opened again and identified.
        PressCase{"Connection", &TMainForm::SettingsButton, "Connection", "ML", 0, 1},
        PressCase{"Service", &TMainForm::ServiceModeButton, "Service", "MSH0H3", 0, 0},
        PressCase{"SelfTest", &TMainForm::ReportButton, "Self Test", nullptr, 1, 0},
        PressCase{"SerialNumber", &TMainForm::BitBtn1, "Serial", "SN123456", 1, 0},
        PressCase{"LocalRemote", &TMainForm::RemoteBitBtn, "Local/Remote", "ML", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

#endif

}  // namespace
}  // namespace qv::test
