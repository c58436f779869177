// Start-up and shutdown of the main window with a temporary program folder: the
// configuration file, the view, the port name, the window state at exit.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <iterator>
#include <stdexcept>

#include "console/Usful.h"
#include "shared_ui/radio_group.h"
#include "shared_ui/shape.h"
#include "platform/ini_file.h"
#include "support/main_form_fixture.h"
#include "support/scripted_settings_form.h"

namespace qv::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Start() takes the window through a start-up with an answering instrument, and Ini() and
// IniPath() show what it left on disk. Tests that need a silent port, a port that cannot be opened
// or no start-up at all call CreateForm themselves.
class StartupTest : public MainFormFixture {
protected:
    std::string IniPath() const { return (dir.path / "quorvantidel.ini").string(); }

    // Creates the window with its settings dialog and shows it the way the
    // program does at start-up, with an instrument answering on the port.
    void Start() {
        CreateForm();
        // The dialog has to be attached before FormShow, which brings it up when no port is saved.
        form->SettingsForm = &settings;
        // The answer is put in place before the window is shown, so the identification made during
        // the start-up finds it and the device is valid when Start returns.
        port.Arrive("I:QVM-Q:12:123456\r\n");
        form->FormShow();
    }

    // Reads the bytes unchanged, so tests can compare line ends and comments too. A file that
    // cannot be opened gives an empty string.
    std::string Ini() const {
        std::ifstream in(IniPath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    ScriptedSettingsForm settings{context};
};

TEST_F(StartupTest, TheDesignedLayoutNamesEveryControl) {
    CreateForm();
    const char* const names[] = {
        "ServicePanel", "Panel3", "ParametersTabSet", "Label1", "Label2", "CheckBox1", "Label16", "Edit1", "Panel2",
        "BitBtn1", "RadioGroup1", "UserPanel", "Panel1", "PowerLabel", "TemperatureLabel", "Panel4",
        "ServiceModeButton", "SettingsButton", "ReportButton", "CloseButton", "Panel6", "RemoteShape",
        "RemoteBitBtn", "StateLabel", "Panel7", "InterlockShape", "RemotePanel", "LimitPanel", "Label5",
        "SLDsBitBtn", "SLD1BitBtn", "SLD2BitBtn", "SLD3BitBtn", "SLD4BitBtn", "Shape3", "Shape4", "Shape5", "Shape6",
        "Label6", "Label7", "Label8", "Label9", "SwitchesPanel", "SwitchesCheckListBox", "SwitchesButton",
        "AttenuationPanel", "TrackBar1", "Button2"};
    // findChild also searches nested panels, so this checks that a control exists under its name,
    // not where it stands.
    for (const char* name : names) EXPECT_NE(form->findChild<QWidget*>(name), nullptr) << name;

    struct Size {
        QWidget* panel;
        int w, h;
    } sizes[] = {{form->Panel3, 639, 261},     {form->Panel2, 135, 261},        {form->UserPanel, 774, 226},
                 {form->Panel1, 129, 72},      {form->Panel4, 129, 129},        {form->Panel6, 105, 102},
                 {form->Panel7, 105, 99},      {form->RemotePanel, 226, 203},   {form->SwitchesPanel, 185, 203},
                 {form->AttenuationPanel, 113, 203}};
    for (const Size& s : sizes) EXPECT_EQ(s.panel->size(), QSize(s.w, s.h)) << s.panel->objectName().toStdString();

    // The common button carries 9, apart from the tags 1 to 4 of the single buttons checked below.
    EXPECT_EQ(TMainForm::Tag(form->SLDsBitBtn), 9);
    for (int n = 1; n <= 4; ++n) {
        // These arrays are used with the number on the label as index, so SLD 1 is in slot 1. The
        // object names run with an offset: number 1 goes with Shape3 and Label6, number 4 with
        // Shape6 and Label9.
        const auto i = static_cast<std::size_t>(n);
        EXPECT_EQ(TMainForm::Tag(form->SldButtons[i]), n);
        EXPECT_EQ(form->SldButtons[i]->objectName(), QString("SLD%1BitBtn").arg(n));
        EXPECT_EQ(form->LimitShapes[i]->objectName(), QString("Shape%1").arg(n + 2));
        EXPECT_EQ(form->SldLabels[i]->objectName(), QString("Label%1").arg(n + 5));
        EXPECT_EQ(form->SldLabels[i]->text(), QString("SLD %1").arg(n));
    }
    for (TArrow* arrow : form->Arrows) {
        // Stops the test on a null pointer, since the next lines use the arrow.
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(arrow->parentWidget(), form->RemotePanel);
        EXPECT_EQ(arrow->size(), QSize(25, 9));
    }

    ASSERT_EQ(form->ParametersTabSet->count(), 8);
    EXPECT_EQ(form->ParametersTabSet->tabText(0), "I_TEC");
    EXPECT_EQ(form->ParametersTabSet->tabText(7), "T_SET");
    // Parameters are counted from 1 and tabs from 0, hence the added 1.
    EXPECT_EQ(form->ActiveParameter, form->ParametersTabSet->currentIndex() + 1);

    EXPECT_EQ(form->Timer1->interval(), 20);
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer2->interval(), 1000);
    EXPECT_TRUE(form->Timer2->isActive());
    // The interval matches the "1" in Edit1: seconds in the field, milliseconds in the timer.
    EXPECT_EQ(form->Timer3->interval(), 1000);
    EXPECT_FALSE(form->Timer3->isActive());
    EXPECT_EQ(form->Edit1->text(), "1");
    EXPECT_EQ(form->RadioGroup1->ItemIndex(), 0);
    // The window has not been shown here, so isVisible() would be false for everything.
    // isVisibleTo tells whether the panel would appear together with the form.
    EXPECT_FALSE(form->ServicePanel->isVisibleTo(form.get()));
    EXPECT_EQ(form->PollKind, 1);
    EXPECT_EQ(form->pos(), QPoint(540, 263));
}

TEST_F(StartupTest, OnlyTheOperatorsTickOfASwitchQueuesIt) {
    CreateForm();
    port.Arrive("I:QVM-Q:12:123456\r\n");
    form->Driver->Open("ttyUSB0");
    QListWidgetItem* item = form->SwitchesCheckListBox->item(1);
    ASSERT_NE(item, nullptr);
    // Drops whatever the identification may have left, so the checks below see the effect of their
    // own steps.
    form->PendingSwitchArgument.clear();
    // Qt reports a changed flag with the same itemChanged signal as a changed tick. Switching the
    // item off and on again must therefore not be taken for the operator's tick.
    item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    item->setFlags(item->flags() | Qt::ItemIsEnabled);
    form->RefreshSwitches();
    EXPECT_EQ(form->PendingSwitchArgument, "") << "enabling items and setting ticks from the model";
    // Turns the tick over from whatever it is, because setting the state it already has would
    // change nothing and send no signal.
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    // Row 1 gives "2": rows count from 0, the queued argument from 1.
    EXPECT_EQ(form->PendingSwitchArgument, "2");
}

// What the configuration file holds, and what the window makes of it.
struct ConfigCase {
    // Becomes the end of the test's name, so it has to be unique and may hold just letters, digits
    // and underscores.
    const char* name;
    const char* ini;  // besides the saved port
    bool serviceView, errLog;
    const char* serviceCode;
    int powerOnDelay;
    QSize outerSize;
    int pollKindCount;
    QPoint position;
    const char* edit1;
};

// WithParamInterface adds GetParam() alone. TestWithParam would bring in a second ::testing::Test
// base beside the one StartupTest already has.
class ConfigurationTest : public StartupTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigurationTest, IsReadAtStartUp) {
    const ConfigCase& c = GetParam();
    // The saved port comes first in the file, so a case's text has to open its own section before
    // its keys.
    WriteIni(std::string("[COMPORT]\nNAME=ttyUSB0\n") + c.ini);
    Start();
    EXPECT_EQ(form->ServiceView, c.serviceView);
    EXPECT_EQ(form->Driver->ErrorLogEnabled, c.errLog);
    EXPECT_EQ(form->ServiceAccessCode, c.serviceCode);
    EXPECT_EQ(form->PowerOnDelay, c.powerOnDelay);
    EXPECT_EQ(QSize(form->WindowWidth(), form->WindowHeight()), c.outerSize);
    EXPECT_EQ(form->PollKindCount, c.pollKindCount);
    EXPECT_EQ(form->ServicePanel->isVisibleTo(form.get()), c.serviceView);
    EXPECT_EQ(form->pos(), c.position);
    EXPECT_EQ(form->Edit1->text().toStdString(), c.edit1);
    // Derived from the text expected in the field: "5" gives 5000 ms. In the case with letters the
    // field falls back to "1" and the timer to 1000.
    EXPECT_EQ(form->Timer3->interval(), std::stoi(c.edit1) * 1000);
    EXPECT_FALSE(form->RemotePanel->isVisibleTo(form.get())) << "shown when the device reports remote mode";
    EXPECT_EQ(settings.showings, 0) << "a saved port needs no dialog";
    EXPECT_TRUE(form->Driver->DeviceValid);
}

// The ServiceView case writes "[service]" and "ServiceView" where another case has capitals, so
// names must be found without regard to case. Words in place of numbers give the defaults.
// Top=-2000 and Left=17 are taken as they are, which makes the position (17, -2000).
INSTANTIATE_TEST_SUITE_P(
    Startup, ConfigurationTest,
    ::testing::Values(
        ConfigCase{"Defaults", "", false, false, "H0H3", 3000, QSize(660, 235), 2, QPoint(540, 263), "1"},
        ConfigCase{"ServiceView",
                   "[service]\nServiceView=1\nERRLOG=1\nSERVICECODE=Q1W2\n[SETTINGS]\nPOWERONDELAY=0\n",
                   true, true, "Q1W2", 0, QSize(784, 497), 3, QPoint(540, 263), "1"},
        ConfigCase{"WordsReadAsDefaults", "[SERVICE]\nSERVICEVIEW=yes\nERRLOG=on\n[SETTINGS]\nPOWERONDELAY=soon\n",
                   false, false, "H0H3", 3000, QSize(660, 235), 2, QPoint(540, 263), "1"},
        ConfigCase{"SavedStateOffTheScreen", "[MainForm]\nTop=-2000\nLeft=17\nEdit1_Text=5\n", false, false, "H0H3",
                   3000, QSize(660, 235), 2, QPoint(17, -2000), "5"},
        ConfigCase{"LettersAsTheInterval", "[MainForm]\nEdit1_Text=abc\n", false, false, "H0H3", 3000,
                   QSize(660, 235), 2, QPoint(540, 263), "1"}),
    [](const ::testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

TEST_F(StartupTest, ATraceLogThatCannotBeWrittenIsToldOnceAndTheStartGoesOn) {
    WriteIni("[COMPORT]\nNAME=ttyUSB0\n[SERVICE]\nERRLOG=1\n");
    // Made before Start, because ERRLOG=1 switches the log on during the start-up.
    std::filesystem::create_directory(context.files.traceLog);  // a folder where the file should be
    EXPECT_NO_THROW(Start());
    EXPECT_EQ(port.OpenedDevice(), "/dev/ttyUSB0");
    EXPECT_TRUE(form->Driver->DeviceValid);
    EXPECT_EQ(QSize(form->WindowWidth(), form->WindowHeight()), QSize(660, 235)) << "the window is laid out";
    // Exactly one message is allowed. The middle part is the system's own text for opening a
    // folder as a file.
    EXPECT_THAT(host.messages, ElementsAre("Cannot write the trace log " + context.files.traceLog +
                                           ": Is a directory. The trace log is off until the program is started again."));
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(StartupTest, TheArrowsStandBesideTheirLabels) {
    WriteIni("[COMPORT]\nNAME=ttyUSB0\n");
    Start();
    for (int n = 1; n <= 4; ++n) {
        const QLabel* label = form->SldLabels[static_cast<std::size_t>(n)];
        const TArrow* left = form->Arrows[static_cast<std::size_t>(n)];
        // Slots 1 to 4 hold the left arrows and 5 to 8 the right ones, so SLD 2 has Arrows[2] and
        // Arrows[6]. Slot 0 is the single arrow beside Label5, checked after the loop.
        const TArrow* right = form->Arrows[static_cast<std::size_t>(n + 4)];
        EXPECT_EQ(left->ArrowDir(), TArrowDir::atLeft);
        // QRect::right() is the last pixel inside the rectangle, so 1 more is the first free one,
        // and 3 is the gap. An arrow 25 wide at x = 10 has right() = 34, and its label starts at
        // 38.
        EXPECT_EQ(left->geometry().right() + 1 + 3, label->x()) << n;
        EXPECT_EQ(right->ArrowDir(), TArrowDir::atRight);
        EXPECT_EQ(right->x(), label->geometry().right() + 1 + 3) << n;
        // Centred on the label's height, with the half rounded by integer division.
        EXPECT_EQ(left->y(), label->y() + (label->height() - left->height()) / 2);
    }
    EXPECT_EQ(form->Arrows[0]->ArrowDir(), TArrowDir::atRight);
    EXPECT_EQ(form->Arrows[0]->x(), form->Label5->geometry().right() + 1 + 3);
}

// Before any device is identified (the port cannot be opened, or nothing answers
// yet) the window offers nothing that acts on a device, and a press that reaches
// it all the same is not kept for the device identified later.
TEST_F(StartupTest, NothingActsOnADeviceBeforeTheFirstIdentification) {
    struct Case {
        const char* name;
        bool portOpens, serviceView;
    };
    const Case cases[] = {
        {"port cannot be opened, user view", false, false},
        {"port cannot be opened, service view", false, true},
        {"no answer yet, user view", true, false},
        {"no answer yet, service view", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIni(std::string("[COMPORT]\nNAME=ttyUSB0\n[SERVICE]\nSERVICEVIEW=") + (c.serviceView ? "1" : "0") + "\n");
        // An empty text lets the port open. It is set in each round because the port object is
        // shared by the cases.
        port.failOpen = c.portOpens ? "" : "No such file or directory";
        // Removes the responder that the round before installed, which would otherwise identify
        // the instrument too early.
        port.SetResponder(nullptr);
        // Start() cannot be used here, since it puts an identification on the port.
        CreateForm();
        form->SettingsForm = &settings;
        form->FormShow();
        Ticks(3);
        ASSERT_FALSE(form->Driver->DeviceValid);

        // In the service view the button is to be seen but is disabled until a device is known. In
        // the user view it is hidden as well.
        EXPECT_EQ(form->ServiceModeButton->isVisibleTo(form.get()), c.serviceView);
        EXPECT_FALSE(form->ServiceModeButton->isEnabled());
        for (QWidget* control : {static_cast<QWidget*>(form->BitBtn1), static_cast<QWidget*>(form->ReportButton),
                                 static_cast<QWidget*>(form->RemotePanel), static_cast<QWidget*>(form->SwitchesPanel),
                                 static_cast<QWidget*>(form->AttenuationPanel), static_cast<QWidget*>(form->Panel6)})
            EXPECT_FALSE(control->isVisibleTo(form.get())) << control->objectName().toStdString();

        // Presses that get through: "Service", "Serial" (the service window has one
        // too), "Self Test", the switch list's "Save".
        port.ClearWritten();
        // The handlers are called directly, past the hidden or disabled buttons. They must neither
        // act now nor leave a request behind that is carried out after the identification.
        form->ServiceModeButtonClick();
        form->BitBtn1Click();
        form->ReportButtonClick();
        form->SwitchesButtonClick();

        // Then an instrument answers, on the port opened at start-up or on the one
        // chosen through "Connection".
        port.failOpen.clear();
        port.SetResponder([](const std::string& line) {
            return FakeSerialPort::Reply{line == "I" ? "I:QVM-Q:12:123456\r\n" : "", 0};
        });
        // With the port already open one tick is enough to take in the answer. With a port that
        // failed to open, the link has to come through the dialog instead.
        if (c.portOpens) {
            Ticks(1);
        } else {
            settings.onShow = [](ScriptedSettingsForm& dialog) { dialog.Confirm("ttyUSB0"); };
            form->SettingsButtonClick();
        }
        ASSERT_TRUE(form->Driver->DeviceValid);
        // Gives a press that was kept by mistake time to show itself as a command, a question or
        // an input box.
        Ticks(30);
        EXPECT_THAT(port.WrittenLines(), Each(Eq("I"))) << "nothing but the identification goes out";
        EXPECT_THAT(dialogs.confirmations, IsEmpty()) << "no self-test starts";
        EXPECT_THAT(dialogs.inputs, IsEmpty()) << "no serial number is asked for";
        // Destroys this window before the next round changes the file and the port that it uses.
        form.reset();
    }
}

TEST_F(StartupTest, TheSettingsDialogComesBackUntilAPortIsSaved) {
    settings.onShow = [](ScriptedSettingsForm& dialog) {
        // The first showing ends without a saved port, so the start-up must ask again; the second
        // showing supplies one.
        if (dialog.showings == 2) dialog.Confirm("ttyUSB0");  // the first one is closed by its close box
    };
    Start();
    EXPECT_EQ(settings.showings, 2);
    EXPECT_EQ(IniFile(IniPath()).ReadString("COMPORT", "NAME", "?"), "ttyUSB0");
    EXPECT_EQ(port.OpenedDevice(), "/dev/ttyUSB0");
    EXPECT_TRUE(form->Driver->DeviceValid);
}

TEST_F(StartupTest, AnEmptyPortNameConfirmedOnceCountsAsSaved) {
    settings.onShow = [](ScriptedSettingsForm& dialog) { dialog.Confirm(""); };
    Start();
    EXPECT_EQ(settings.showings, 1);
    // The key exists although its value is empty. That is how an empty name once confirmed differs
    // from no choice at all, and why the dialog does not come back.
    EXPECT_TRUE(IniFile(IniPath()).ValueExists("COMPORT", "NAME"));
    EXPECT_EQ(form->Driver->PortName, "") << "the empty name is handed to Open as it is";
    EXPECT_EQ(settings.GetPortName(), "");
    // Asked again after GetPortName, which must accept the empty name without showing the dialog.
    EXPECT_EQ(settings.showings, 1);
}

// The start-up dialog always has a way out, even when the configuration file
// cannot be written (here a folder stands where the file should be).
class UnwritableConfigurationTest : public StartupTest {
protected:
    // The folder stands in place before a test calls Start, so saving fails from the beginning.
    void SetUp() override {
        std::filesystem::create_directory(IniPath());
        settings.onShow = [this](ScriptedSettingsForm& dialog) {
            // Turns a dialog that keeps coming back into a failed test. Without it the test could
            // go round without end.
            if (dialog.showings > 1) throw std::runtime_error("the dialog came back");
            onShow(dialog);
        };
    }
    // Tests set this function and leave settings.onShow alone, or the guard against a second
    // showing would be lost. It has to be set before Start, since calling an empty std::function
    // throws.
    std::function<void(ScriptedSettingsForm&)> onShow;
};

TEST_F(UnwritableConfigurationTest, OkGoesOnWithTheChosenPort) {
    onShow = [](ScriptedSettingsForm& dialog) { dialog.Confirm("ttyUSB0"); };
    Start();
    // Stops the test if there is no error, because the next line reads the first one.
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_THAT(dialogs.errors[0], HasSubstr("Unable to write"));
    EXPECT_EQ(port.OpenedDevice(), "/dev/ttyUSB0");
    EXPECT_TRUE(form->Driver->DeviceValid);
}

// What a termination signal does during the start-up dialog: it closes the main
// window, and the start-up ends with no port opened, nothing sent and nothing
// written, so no box can hold the program up.
TEST_F(UnwritableConfigurationTest, ClosingTheWindowWhileThePortIsChosenEndsTheStartUp) {
    // Closes the main window from inside the dialog's showing, while FormShow is still running.
    // Start must then return without going on to open the port.
    onShow = [this](ScriptedSettingsForm&) { form->close(); };
    Start();
    EXPECT_EQ(settings.showings, 1);
    EXPECT_TRUE(port.Calls().empty()) << "no port opened";
    EXPECT_EQ(port.Written(), "");
    // The text after << is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front();
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Timer1->isActive());
}

TEST_F(StartupTest, ClosingReturnsTheInstrumentToLocalControlAndSavesTheNormalWindowsState) {
    // The comment line at the top is there to be found again after saving.
    WriteIni("; kept\n[COMPORT]\nNAME=ttyUSB0\n");
    Start();
    form->Edit1->setText("7");
    // Moved before it is minimized, so 100 and 200 are the normal position that has to reach the
    // file.
    form->move(100, 200);
    form->setWindowState(Qt::WindowMinimized);
    // Drops what the start-up sent, so that "ML" can be required as the one line written on
    // closing.
    port.ClearWritten();
    form->FormClose();

    EXPECT_THAT(port.WrittenLines(), ElementsAre("ML"));
    EXPECT_FALSE(port.IsOpen());
    const IniFile ini(IniPath());
    // The stored 1 stands for the minimized window, while Top and Left still hold the normal
    // place: Top is the y value 200, Left the x value 100.
    EXPECT_EQ(ini.ReadInteger("MainForm", "WindowState", -1), 1);
    EXPECT_EQ(ini.ReadInteger("MainForm", "Top", -1), 200);
    EXPECT_EQ(ini.ReadInteger("MainForm", "Left", -1), 100);
    EXPECT_EQ(ini.ReadString("MainForm", "Edit1_Text", ""), "7");
    // Saving must leave the earlier text as it was, byte for byte, and put its own section behind
    // it.
    EXPECT_THAT(Ini(), ::testing::StartsWith("; kept\n[COMPORT]\nNAME=ttyUSB0\n"));
    EXPECT_FALSE(form->Timer1->isActive()) << "no tick after the link has gone";
}

TEST_F(StartupTest, AFailedSaveIsShownAndTheWindowClosesAllTheSame) {
    CreateForm();
    port.Arrive("I:QVM-Q:12:123456\r\n");
    form->Driver->Open("ttyUSB0");
    port.ClearWritten();
    // Made after the port is open, so the failure falls on the save at closing.
    std::filesystem::create_directory(IniPath());  // the file cannot be written

    // close() returns false when the window refuses to close, so true shows that the failed save
    // did not hold it back.
    EXPECT_TRUE(form->close());
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_THAT(dialogs.errors[0], HasSubstr("Unable to write"));
    // The instrument is returned to local control even though the state could not be saved.
    EXPECT_THAT(port.WrittenLines(), ElementsAre("ML"));
    EXPECT_FALSE(form->isVisible());
}

}  // namespace
}  // namespace qv::test
