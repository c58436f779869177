// Buttons that start exchanges of their own, pressed while a recording step holds
// the link (Query lets window messages run, so a press can come in the middle of
// the step): the press waits until the step is over, the window says that it
// waits, the poll cycle does not start under the step, and the line holds the
// values of the step's own exchanges. On the fake port and the virtual clock.
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "recording/record_line.h"
#include "platform/formatting.h"
#include "support/main_form_fixture.h"
#include "support/scripted_instrument.h"
#include "support/scripted_settings_form.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const std::vector<std::string> kStep = {"UM11", "UM15", "UM16", "UM17", "UM21", "UM25", "UM26", "UM27", "UT"};
// What the scripted instrument reports for them, two SLDs with their outputs off.
const char kValues[] = ";1.21;9001;0.00;000.0;1.22;9002;0.00;000.0;0.0;25;\r\n";

struct PressCase {
    const char* name;
    QPushButton* TMainForm::*button;
    const char* caption;                // as the window names the waiting press
    std::vector<std::string> afterStep;  // what the press sends once the step is over
    std::size_t boxes;                   // boxes the press opens (confirmation, serial number)
};

void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

class PressDuringStepTest : public MainFormFixture, public ::testing::WithParamInterface<PressCase> {
protected:
    void SetUp() override {
        WriteIni("[COMPORT]\nNAME=ttyUSB0\n");
        instrument.remote = true;
        instrument.Attach(port);
        CreateForm();
        form->SettingsForm = &settings;  // "Connection" closes its dialog by the close box
        dialogs.confirmAnswer = false;   // the self-test is not started
        form->FormShow();
        ASSERT_TRUE(form->Driver->DeviceValid);
        form->Driver->RemoteMode = true;
        form->PendingCommand.clear();
        form->RefreshDisplay();
        port.ClearWritten();
    }

    std::string RecordText() const {
        std::ifstream in(dir.path / kRecordFileName, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::size_t Boxes() const { return dialogs.confirmations.size() + dialogs.inputs.size(); }

    ScriptedInstrument instrument{clock, 2, true};
    ScriptedSettingsForm settings{context};
};

TEST_P(PressDuringStepTest, WaitsForTheStepAndRunsAfterIt) {
    const PressCase& c = GetParam();
    bool pressed = false, timerRanUnderTheStep = false;
    QString shown;
    host.onProcessMessages = [&] {
        if (!form->RecordingExchangesRunning) return;
        timerRanUnderTheStep |= form->Timer1->isActive();
        if (pressed || port.WrittenLines().size() != 2) return;
        pressed = true;
        (form.get()->*c.button)->click();
        if (form->WaitingLabel->isVisibleTo(form.get())) shown = form->WaitingLabel->text();
        EXPECT_EQ(form->cursor().shape(), Qt::BusyCursor) << "the window shows that work goes on";
    };
    const std::string time = DateTimeToStr(clock.Now(), context.locale);

    form->Timer3Timer();

    ASSERT_TRUE(pressed);
    EXPECT_THAT(port.WrittenLines(), ElementsAreArray(kStep)) << "nothing of the press inside the step";
    EXPECT_EQ(RecordText(), time + kValues);
    EXPECT_FALSE(timerRanUnderTheStep) << "the poll cycle stays stopped for the whole step";
    EXPECT_EQ(shown.toStdString(), std::string("\"") + c.caption + "\" waits for the recording step to end");
    EXPECT_EQ(settings.showings, 0) << "no dialog of the press inside the step";
    EXPECT_EQ(Boxes(), 0u);
    EXPECT_TRUE(form->Timer1->isActive());

    QCoreApplication::processEvents();  // the waiting press runs once the step is over
    Ticks(2);

    const auto lines = port.WrittenLines();
    ASSERT_GE(lines.size(), kStep.size() + c.afterStep.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(kStep.size()),
                                       lines.begin() + static_cast<std::ptrdiff_t>(kStep.size() + c.afterStep.size())),
              c.afterStep);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_FALSE(form->WaitingLabel->isVisibleTo(form.get()));
    EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
    EXPECT_THAT(host.messages, IsEmpty());
    EXPECT_THAT(dialogs.errors, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, PressDuringStepTest,
    ::testing::Values(
        // The link is closed with "ML" and opened again on the saved port.
        PressCase{"Connection", &TMainForm::SettingsButton, "Connection", {"ML", "I"}, 0},
        PressCase{"Service", &TMainForm::ServiceModeButton, "Service", {"MSH0H3"}, 0},
        PressCase{"SelfTest", &TMainForm::ReportButton, "Self Test", {}, 1},
        // The entry is cancelled: the present number goes back.
        PressCase{"SerialNumber", &TMainForm::BitBtn1, "Serial", {"SN123456"}, 1},
        PressCase{"LocalRemote", &TMainForm::RemoteBitBtn, "Local/Remote", {"ML"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Presses that wait run in their order, each once however often it was pressed,
// and a press while the link is free runs at once.
TEST_F(PressDuringStepTest, WaitingPressesRunInTheirOrderEachOnce) {
    host.onProcessMessages = [&] {
        if (!form->RecordingExchangesRunning || port.WrittenLines().size() != 3) return;
        form->ServiceModeButton->click();
        form->RemoteBitBtn->click();
        form->ServiceModeButton->click();
    };
    form->Timer3Timer();
    EXPECT_EQ(form->WaitingLabel->text().toStdString(),
              "\"Service\", \"Local/Remote\" wait for the recording step to end");
    EXPECT_FALSE(form->ServiceModeRequested || form->ModeToggleRequested);

    QCoreApplication::processEvents();
    Ticks(3);
    const auto lines = port.WrittenLines();
    ASSERT_GE(lines.size(), kStep.size() + 2);
    EXPECT_EQ(lines[kStep.size()], "ML") << "the mode request goes first, as the poll cycle orders them";
    EXPECT_EQ(lines[kStep.size() + 1], "MSH0H3");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "MSH0H3"), 1);

    port.ClearWritten();
    form->RemoteBitBtn->click();
    EXPECT_TRUE(form->ModeToggleRequested) << "nothing holds the link: the press is served at once";
    EXPECT_FALSE(form->WaitingLabel->isVisibleTo(form.get()));
}

// A close request while a press waits: the window closes the normal way and the
// press does not open the link again afterwards.
TEST_F(PressDuringStepTest, AWaitingPressIsDroppedWhenTheWindowCloses) {
    host.onProcessMessages = [&] {
        if (form->RecordingExchangesRunning && port.WrittenLines().size() == 1) form->SettingsButton->click();
    };
    form->Timer3Timer();
    ASSERT_TRUE(form->WaitingLabel->isVisibleTo(form.get()));
    port.ClearWritten();
    EXPECT_TRUE(form->close());
    QCoreApplication::processEvents();
    EXPECT_THAT(port.WrittenLines(), ElementsAre("ML"));
    EXPECT_EQ(settings.showings, 0);
    EXPECT_EQ(form->Driver->PortHandle, -1);
}

// A close request (a termination signal) while the port dialog of "Connection"
// is open: the window closes the normal way, the dialog goes with it, and its
// return neither opens a port nor starts the poll cycle on the closed window.
TEST_F(PressDuringStepTest, ThePortDialogOpenWhenTheWindowClosesOpensNoPortAfterwards) {
    settings.onShow = [&](ScriptedSettingsForm&) {
        port.ClearWritten();
        form->TerminationRequested();
    };
    form->SettingsButton->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(settings.showings, 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->Driver->PortHandle, -1) << "no port opened for a closed window";
    EXPECT_FALSE(form->Timer1->isActive()) << "no poll cycle on a closed window";
    EXPECT_THAT(port.WrittenLines(), IsEmpty()) << "the dialog's start closed the link already";
}

}  // namespace
}  // namespace qv::test
