// The service mode window: what it shows of the device model, what it queues for
// each entry, the "Get Data" sequence and how closing it hands the device back.
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <set>

#include "shared_ui/radio_group.h"
#include "platform/posix_serial_port.h"
#include "service/ServiceModeUnit.h"
#include "service/value_list_editor.h"
#include "support/emulator_process.h"
#include "support/real_link_context.h"
#include "support/main_form_fixture.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr int kCaptionedRows = 8;

class ServiceModeTest : public MainFormFixture {
protected:
    void SetUp() override { CreateWindows(); }

    void CreateWindows() {
        CreateForm();
        service = std::make_unique<TServiceModeForm>(*form);
        form->ServiceModeForm = service.get();
        form->setWindowTitle("Quorvantidel-M   S/N 123456  v.1.2");
    }

    TSLDriver& Driver() { return *form->Driver; }
    TValueListEditor& Grid() { return *service->ValueListEditor1; }
    std::string Value(int row) { return Grid().Value(row).toStdString(); }
    void Decode(const std::string& line) { Driver().HandleReply(line + "\r\n"); }
    void ChooseSld(int n) { service->RadioGroup1->setItemIndex(n - 1); }

    // Presses the "..." button of the row and answers its input box.
    void EditRow(int row, const std::string& answer) {
        Grid().setCurrentCell(row, TValueListEditor::kValueColumn);
        dialogs.inputAnswers.push_back(answer);
        emit Grid().editButtonClicked();
    }

    void Tick(int item, bool ticked) {
        service->OpticalUnitTypeCheckListBox->item(item)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }

    // Declared after the fixture's window, so it goes first: the driver outlives it.
    std::unique_ptr<TServiceModeForm> service;
};

TEST_F(ServiceModeTest, HasTheDesignedControlsAndGridRows) {
    EXPECT_EQ(service->windowTitle(), "Service Mode");
    EXPECT_EQ(service->size(), QSize(554, 411));
    for (const char* name : {"BitBtn1", "OpticalUnitGroupBox", "OpticalUnitTypeCheckListBox", "ouWavelengthEdit",
                             "ouFvEdit", "OuSerialEdit", "SetOUConfigurationButton", "ValueListEditor1",
                             "GetParamDataButton", "RadioGroup1", "GroupBox1", "PowerLimitLabel", "Button1",
                             "SaveButton", "LocalButton"})
        EXPECT_NE(service->findChild<QWidget*>(name), nullptr) << name;
    EXPECT_FALSE(service->ouFvEdit->isEnabled());

    QStringList items;
    for (int i = 0; i < service->OpticalUnitTypeCheckListBox->count(); ++i)
        items << service->OpticalUnitTypeCheckListBox->item(i)->text();
    EXPECT_EQ(items, QStringList({"SLD1 installed", "SLD2 installed", "SLD3 installed", "SLD4 installed",
                                  "Isolator installed", "Power monitor installed", "Attenuator installed",
                                  "Modulator installed"}));

    ASSERT_EQ(Grid().rowCount(), kCaptionedRows);
    QStringList keys;
    for (int row = 0; row < kCaptionedRows; ++row) keys << Grid().Key(row);
    EXPECT_EQ(keys, QStringList({"Serial", "Operation mode", "Temperature", "Limit", "Current", "Ipd HP", "Ipd LP",
                                 "Operating time"}));
    for (int row = 0; row < kCaptionedRows; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Grid().ItemProps(row).EditButton, row <= 6);
        EXPECT_EQ(Grid().ItemProps(row).ReadOnly, row != 1);
        EXPECT_EQ(Value(row), "");  // nothing shown before "Get Data"
    }
    EXPECT_EQ(Grid().ItemProps(0).MaxLength, 6);
    EXPECT_EQ(Grid().ItemProps(1).PickList, QStringList({"APC", "ACC"}));
    EXPECT_EQ(service->RadioGroup1->ItemIndex(), 0);
    EXPECT_EQ(service->RadioGroup1->item(3)->text(), "SLD4");
}

// --- what the entries queue ---

struct EntryCase {
    int sld;
    int row;
    std::string typed;
    std::string command;
};

TEST_F(ServiceModeTest, EachEntryQueuesItsServiceParameterCommand) {
    const EntryCase cases[] = {
        {1, 3, "150.5", "SP1305E1"}, {1, 4, "0.7", "SP140007"},  {3, 5, "500", "SP3501F4"},
        {1, 2, "10000", "SP122710"}, {2, 6, "12", "SP26000C"},   {4, 1, "1", "SP411"},
        {4, 1, "ACC", "SP41ACC"},    {2, 0, "Z12345", "SP20Z12345"},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.typed);
        ChooseSld(c.sld);
        form->PendingServiceCommand.clear();
        EditRow(c.row, c.typed);
        EXPECT_EQ(form->PendingServiceCommand, c.command);
    }
    EXPECT_THAT(dialogs.errors, IsEmpty());
}

TEST_F(ServiceModeTest, InputBoxIsCaptionedAfterTheMainWindowAndStartsWithTheShownValue) {
    Driver().Channel(4).ServiceTable[1].Value = 1;
    Driver().Channel(4).ServiceTable[3].Value = 1505;
    ChooseSld(4);  // shows SLD 4: "ACC", "150.5"
    EditRow(1, "ACC");
    EditRow(3, "150.5");
    ASSERT_EQ(dialogs.inputs.size(), 2u);
    EXPECT_EQ(dialogs.inputs[0].caption, "Quorvantidel-M   S/N 123456  v.1.2 Service mode");
    EXPECT_EQ(dialogs.inputs[0].prompt, "Enter 1 for ACC mode, 0 for APC mode");
    EXPECT_EQ(dialogs.inputs[0].initial, "ACC");
    EXPECT_EQ(dialogs.inputs[1].prompt, "Enter new value of Limit");
    EXPECT_EQ(dialogs.inputs[1].initial, "150.5");
    // leaving the proposed texts as they are
    EXPECT_EQ(form->PendingServiceCommand, "SP4305E1");
}

TEST_F(ServiceModeTest, PowerLimitAndOpticalUnitEntries) {
    struct Limit {
        std::string typed, command;
    };
    for (const Limit& l : {Limit{"100", "SL64"}, Limit{"5", "SL05"}, Limit{"300", "SL12C"}}) {
        dialogs.inputAnswers.push_back(l.typed);
        service->Button1->click();
        EXPECT_EQ(form->PendingServiceCommand, l.command);
    }
    EXPECT_EQ(dialogs.inputs.back().prompt, "Enter new value of power limit");
    EXPECT_EQ(dialogs.inputs.back().caption, "Quorvantidel-M   S/N 123456  v.1.2 Service mode");

    for (int item : {0, 1, 4, 5}) Tick(item, true);  // SLD1, SLD2, isolator, power monitor
    service->OuSerialEdit->setText("AB1234XY");
    service->ouFvEdit->setText("99");  // shown, never sent
    for (const char* wavelength : {"1550", "1555"}) {
        service->ouWavelengthEdit->setText(wavelength);
        form->PendingServiceCommand.clear();
        service->SetOUConfigurationButton->click();
        EXPECT_EQ(form->PendingServiceCommand, "SO339BAB1234") << wavelength;
    }
    service->SaveButton->click();
    EXPECT_EQ(form->PendingServiceCommand, "SE");
    EXPECT_THAT(dialogs.errors, IsEmpty());
}

TEST_F(ServiceModeTest, EntriesAreReadWithTheLocalesDecimalSeparator) {
    service.reset();
    form.reset();
    context.locale.decimalSeparator = ',';
    CreateWindows();
    Driver().Channel(1).ServiceTable[4].Value = 7;
    service->RadioGroup1Click();
    EXPECT_EQ(Value(4), "0,7");  // the grid shows the comma ...
    EditRow(4, Value(4));        // ... and takes it back
    EXPECT_EQ(form->PendingServiceCommand, "SP140007");
    EditRow(3, "150,5");
    EXPECT_EQ(form->PendingServiceCommand, "SP1305E1");
    EXPECT_THAT(dialogs.errors, IsEmpty());
}

TEST_F(ServiceModeTest, AFailedEntryShowsItsMessageAndQueuesNothing) {
    struct Failure {
        std::function<void()> enter;
        std::string message;
    };
    const Failure failures[] = {
        {[&] { EditRow(3, "abc"); }, "'abc' is not a valid floating point value"},
        {[&] { EditRow(2, "-5"); }, "'-5' is out of range for Temperature: 0 to 65535"},
        {[&] { EditRow(3, "6553.6"); }, "'6553.6' is out of range for Limit: 0 to 6553.5"},
        {[&] {
             dialogs.inputAnswers.push_back("12.5");
             service->Button1->click();
         },
         "'12.5' is not a valid integer value"},
        {[&] {
             dialogs.inputAnswers.push_back("-1");
             service->Button1->click();
         },
         "'-1' is out of range for the power limit: it cannot be negative"},
        {[&] {
             service->ouWavelengthEdit->setText("2560");
             service->SetOUConfigurationButton->click();
         },
         "'2560' is out of range for the wavelength: 0 to 2559"},
        {[&] {
             service->ouWavelengthEdit->setText("");
             service->SetOUConfigurationButton->click();
         },
         "'' is not a valid integer value"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.message);
        form->PendingServiceCommand = "UP10";  // an earlier command still waiting
        dialogs.errors.clear();
        f.enter();
        EXPECT_THAT(dialogs.errors, ElementsAre(f.message));
        EXPECT_EQ(form->PendingServiceCommand, "UP10");
    }
}

TEST_F(ServiceModeTest, CancelOrTheOperatingTimeRowQueuesNothing) {
    Grid().setCurrentCell(3, TValueListEditor::kValueColumn);
    emit Grid().editButtonClicked();  // no answer scripted: Cancel
    service->Button1->click();
    EditRow(7, "100");
    EXPECT_EQ(dialogs.inputs.size(), 3u);
    EXPECT_EQ(dialogs.inputs.back().prompt, "Enter new value of Operating time");
    EXPECT_EQ(form->PendingServiceCommand, "");
}

// Enter inside a value cell's editor acts as its "..." button; elsewhere it does not.
TEST_F(ServiceModeTest, EnterInAValueCellEditorActsAsItsButton) {
    service->show();
    auto pressEnter = [](QWidget* target) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(target, &press);
        // The editor is committed and closed from the event queue.
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    auto openEditor = [&](int row) -> QLineEdit* {
        Grid().setCurrentCell(row, TValueListEditor::kValueColumn);  // closes an editor still open
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Grid().editItem(Grid().item(row, TValueListEditor::kValueColumn));
        return Grid().findChild<QLineEdit*>("InplaceEditor");
    };

    QLineEdit* editor = openEditor(4);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isReadOnly());
    dialogs.inputAnswers.push_back("0.7");
    pressEnter(editor);
    EXPECT_EQ(form->PendingServiceCommand, "SP140007");
    EXPECT_FALSE(Grid().EditorMode());  // the key went on to the editor, which closed

    editor = openEditor(7);
    ASSERT_NE(editor, nullptr);
    form->PendingServiceCommand.clear();
    dialogs.inputAnswers.push_back("100");
    pressEnter(editor);
    EXPECT_EQ(dialogs.inputs.size(), 2u);
    EXPECT_EQ(form->PendingServiceCommand, "");  // the operating time is never written

    // Enter on the grid itself only opens the editor; typing into row 0's editor stops at six characters.
    pressEnter(&Grid());
    EXPECT_EQ(dialogs.inputs.size(), 2u);
    editor = openEditor(0);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->maxLength(), 6);
    editor = openEditor(1);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->isReadOnly());
    service->hide();
}

// --- what the window shows ---

TEST_F(ServiceModeTest, ShowsTheChosenSldsStoredParametersWithoutAskingTheDevice) {
    TSLDChannel& sld3 = Driver().Channel(3);
    sld3.ServiceTable[0].DisplayFormat = "SN3003";
    sld3.ServiceTable[1].Value = 0;
    sld3.ServiceTable[2].Value = 10000;
    sld3.ServiceTable[3].Value = 1505;
    sld3.ServiceTable[4].Value = 7;
    sld3.ServiceTable[5].Value = 500;
    sld3.ServiceTable[6].Value = 12;
    sld3.ServiceTable[9].Value = 3600;
    Driver().ChannelCount = 2;  // the choice is not limited to the SLDs present
    ChooseSld(3);
    std::vector<std::string> shown;
    for (int row = 0; row < kCaptionedRows; ++row) shown.push_back(Value(row));
    EXPECT_THAT(shown, ElementsAreArray({"SN3003", "APC", "10000", "150.5", "0.7", "500", "012", "3600"}));
    EXPECT_EQ(form->PendingServiceCommand, "");

    sld3.ServiceTable[1].Value = 1;
    ChooseSld(1);
    ChooseSld(3);
    EXPECT_EQ(Value(1), "ACC");
    // A mode without a text keeps its number rather than failing.
    sld3.ServiceTable[1].Value = 7;
    service->RadioGroup1Click();
    EXPECT_EQ(Value(1), "7");
    EXPECT_THAT(dialogs.errors, IsEmpty());
}

TEST_F(ServiceModeTest, ShowingFillsTheOpticalUnitAndFollowsThePowerLimitReplies) {
    Decode("UO5354" "12" "QX0042");  // SLD1, SLD2, isolator, attenuator; 840 nm
    Decode("UL64");
    service->show();
    std::vector<bool> ticks;
    for (int i = 0; i < 8; ++i) ticks.push_back(service->OpticalUnitTypeCheckListBox->item(i)->checkState() == Qt::Checked);
    EXPECT_THAT(ticks, ElementsAre(true, true, false, false, true, false, true, false));
    EXPECT_EQ(service->ouWavelengthEdit->text(), "840");
    EXPECT_EQ(service->ouFvEdit->text(), "12");
    EXPECT_EQ(service->OuSerialEdit->text(), "QX0042");
    EXPECT_EQ(service->PowerLimitLabel->text(), "100");

    Decode("SL96");
    EXPECT_EQ(service->PowerLimitLabel->text(), "150");
    Decode("UL32");  // only "SL" replies are announced
    EXPECT_EQ(service->PowerLimitLabel->text(), "150");
    service->hide();
    Decode("SL0A");  // the event stays hooked while hidden
    EXPECT_EQ(service->PowerLimitLabel->text(), "10");
}

// --- "Get Data" without the poll cycle: the driver's events alone ---

TEST_F(ServiceModeTest, ParameterRepliesRedrawTheGridOnlyOnceGetDataHasRun) {
    Decode("SP1305E1");
    EXPECT_EQ(Value(3), "");  // stored, not shown
    EXPECT_EQ(Driver().Channel(1).ServiceTable[3].Value, 1505);

    service->GetParamDataButton->click();
    const char* replies[] = {"UP10AB1234", "UP111", "UP122710", "UP1305E1", "UP140007", "UP1501F4", "UP16000C",
                             "UP1900000E10"};
    for (const char* reply : replies) Decode(reply);
    EXPECT_EQ(Value(0), "AB1234");
    EXPECT_EQ(Value(1), "ACC");
    EXPECT_EQ(Value(7), "3600");
    form->PendingServiceCommand.clear();
    Decode("SP1305DC");
    EXPECT_EQ(Value(3), "150.0");
    EXPECT_EQ(form->PendingServiceCommand, "");  // the sequence is over: only the redraw
}

// --- closing ---

TEST_F(ServiceModeTest, ClosingHandsTheDeviceBackButBeingHiddenDoesNot) {
    Driver().RemoteMode = true;
    Driver().ServiceMode = true;
    service->show();
    service->hide();  // the main window's doing after a mode reply
    EXPECT_FALSE(form->ModeToggleRequested);

    service->show();
    service->LocalButton->click();
    EXPECT_TRUE(form->ModeToggleRequested);
    EXPECT_EQ(form->PendingSwitchArgument, "");  // under remote control: only "ML"
    EXPECT_FALSE(service->isVisible());

    form->ModeToggleRequested = false;
    service->show();
    service->close();  // the close box
    EXPECT_TRUE(form->ModeToggleRequested);
    EXPECT_FALSE(service->isVisible());
}

TEST_F(ServiceModeTest, SerialButtonAsksTheMainWindowForTheSerialEntry) {
    service->BitBtn1->click();
    EXPECT_TRUE(form->SerialEntryRequested);
    EXPECT_EQ(form->PendingServiceCommand, "");
}

// --- "Get Data" through the poll cycle, on the fake port ---

// A four-SLD instrument in service mode whose every "UP" query is answered after
// a delay; lines in `silent` get no answer at all.
class GetDataChainTest : public ServiceModeTest {
protected:
    static constexpr int kReplyDelayMs = 50;  // two and a half ticks

    void SetUp() override {
        CreateWindows();
        port.SetResponder([this](const std::string& line) -> FakeSerialPort::Reply {
            if (silent.count(line)) return {};
            if (line == "I") return {"I:QVM-Q:12:123456\r\n", 0};
            if (line.rfind("UP", 0) == 0 && line.size() == 4) return {line + ParameterValue(line[3]) + "\r\n", kReplyDelayMs};
            return {"Zz\r\n", 0};  // routine queries: a line the decoder ignores
        });
        Driver().Open("ttyUSB0");
        ASSERT_TRUE(Driver().DeviceValid);
        Driver().RemoteMode = true;
        Driver().ServiceMode = true;
        form->PendingCommand.clear();
        form->OpticalUnitRefreshRequested = false;
        port.ClearWritten();
    }

    static std::string ParameterValue(char row) {
        switch (row) {
            case '0': return "SN0001";
            case '1': return "1";
            case '9': return "00000E10";
            default: return "05E1";
        }
    }

    // The "UP" queries written during n ticks, each with the number of its tick.
    std::vector<std::pair<int, std::string>> QueriesDuring(int n) {
        std::vector<std::pair<int, std::string>> queries;
        for (int i = 0; i < n; ++i) {
            const std::size_t before = port.WrittenLines().size();
            Ticks(1);
            ++tick;
            const auto lines = port.WrittenLines();
            for (std::size_t k = before; k < lines.size(); ++k)
                if (lines[k].rfind("UP", 0) == 0) queries.emplace_back(tick, lines[k]);
        }
        return queries;
    }

    static std::vector<std::string> Texts(const std::vector<std::pair<int, std::string>>& queries) {
        std::vector<std::string> out;
        for (const auto& q : queries) out.push_back(q.second);
        return out;
    }

    std::set<std::string> silent;
    int tick = 0;
};

TEST_F(GetDataChainTest, AsksForEachParameterAfterTheReplyToTheOneBeforeAndStopsAfterTheOperatingTime) {
    ChooseSld(2);
    service->GetParamDataButton->click();
    EXPECT_EQ(form->PendingServiceCommand, "UP20");
    const auto queries = QueriesDuring(300);
    EXPECT_THAT(Texts(queries), ElementsAre("UP20", "UP21", "UP22", "UP23", "UP24", "UP25", "UP26", "UP29"));
    // one command in flight: the next query waits for the reply, which takes three ticks to come
    for (std::size_t i = 1; i < queries.size(); ++i) EXPECT_GE(queries[i].first - queries[i - 1].first, 3) << i;
    EXPECT_EQ(form->PendingServiceCommand, "");
    EXPECT_EQ(Value(0), "SN0001");
    EXPECT_EQ(Value(1), "ACC");
    EXPECT_EQ(Value(3), "150.5");
    EXPECT_EQ(Value(7), "3600");
    EXPECT_THAT(dialogs.errors, IsEmpty());
}

TEST_F(GetDataChainTest, AChangeOfSldCarriesOnWithTheNewSldAtTheNextNumber) {
    service->GetParamDataButton->click();
    std::vector<std::string> sent;
    while (tick < 300 && std::find(sent.begin(), sent.end(), "UP12") == sent.end())
        for (const std::string& q : Texts(QueriesDuring(1))) sent.push_back(q);
    ASSERT_THAT(sent, ElementsAre("UP10", "UP11", "UP12"));
    ChooseSld(3);  // while the reply to UP12 is on its way
    EXPECT_EQ(Value(3), "0.0");  // SLD 3's stored values, nothing asked yet
    for (const std::string& q : Texts(QueriesDuring(300))) sent.push_back(q);
    EXPECT_THAT(sent, ElementsAre("UP10", "UP11", "UP12", "UP33", "UP34", "UP35", "UP36", "UP39"));
}

TEST_F(GetDataChainTest, ATimedOutQueryEndsTheSequence) {
    silent.insert("UP13");
    service->GetParamDataButton->click();
    const auto queries = Texts(QueriesDuring(400));  // the time-out takes 101 ticks
    EXPECT_THAT(queries, ElementsAre("UP10", "UP11", "UP12", "UP13"));
    EXPECT_EQ(form->PendingServiceCommand, "");
    EXPECT_EQ(Value(2), "1505");  // what came before the time-out is shown
}

// --- against the emulated instrument, on a real serial line ---

TEST(ServiceModeEmulatorTest, ServiceModeGetDataChangeReadBackAndLocal) {
#ifndef QV_EMULATOR_PATH
    GTEST_SKIP() << "no emulator in this build";
#else
    EmulatorProcess emulator({"--model", "QVM-D", "--stabilise-ms", "0", "--noise", "no"});
    ASSERT_TRUE(emulator.Running());
    RealLinkContext<> real;
    auto& dir = real.dir;
    auto& host = real.host;
    auto& dialogs = real.dialogs;
    auto& context = real.context;
    std::ofstream(dir.path / "quorvantidel.ini")
        << "[SERVICE]\nSERVICEVIEW=1\n[COMPORT]\nNAME=" << emulator.LinkPath() << "\n";
    TMainForm form(context);
    TServiceModeForm service(form);
    form.ServiceModeForm = &service;
    const auto tickUntil = [&form](const std::function<bool()>& condition) {
        return EmulatorProcess::WaitFor([&] {
            form.Timer1Timer();
            return condition();
        });
    };
    const auto value = [&service](int row) { return service.ValueListEditor1->Value(row).toStdString(); };

    form.FormShow();  // reads the service view switch and opens the port
    ASSERT_TRUE(form.ServiceView);
    ASSERT_TRUE(form.Driver->DeviceValid) << (host.messages.empty() ? "" : host.messages.back());
    ASSERT_FALSE(service.isVisible());

    // "Service" is for a device under remote control.
    form.RemoteBitBtn->click();
    // The first remote mode reply brings the optical unit and the power limit ("UO", "UL").
    ASSERT_TRUE(tickUntil([&] { return form.Driver->RemoteMode && form.Driver->PowerLimit == 25; }));
    form.ServiceModeButton->click();
    ASSERT_TRUE(tickUntil([&] { return service.isVisible() && form.Driver->ServiceMode; }));
    EXPECT_EQ(service.ouWavelengthEdit->text(), "840");
    EXPECT_EQ(service.OuSerialEdit->text(), "OU0001");
    EXPECT_EQ(service.PowerLimitLabel->text(), "25");

    service.RadioGroup1->setItemIndex(1);
    service.GetParamDataButton->click();
    ASSERT_TRUE(tickUntil([&] { return emulator.WaitForReceived("UP29", std::chrono::milliseconds(0)) && !form.AwaitingReply; }));
    EXPECT_EQ(value(0), "SLD102");
    EXPECT_EQ(value(1), "ACC");
    EXPECT_EQ(value(2), "12000");
    EXPECT_EQ(value(3), "150.0");
    EXPECT_EQ(value(4), "122.0");
    EXPECT_EQ(value(5), "500");
    EXPECT_EQ(value(6), "050");

    // A new limit: stored by the instrument, redrawn from its answer, read back by a fresh "Get Data".
    service.ValueListEditor1->setCurrentCell(3, TValueListEditor::kValueColumn);
    dialogs.inputAnswers.push_back("160.5");
    emit service.ValueListEditor1->editButtonClicked();
    ASSERT_TRUE(tickUntil([&] { return value(3) == "160.5"; }));
    EXPECT_TRUE(emulator.WaitForReceived("SP230645"));
    service.ValueListEditor1->SetValue(3, "");
    emulator.ClearReceived();
    service.GetParamDataButton->click();
    ASSERT_TRUE(tickUntil([&] { return emulator.WaitForReceived("UP29", std::chrono::milliseconds(0)) && !form.AwaitingReply; }));
    EXPECT_EQ(value(3), "160.5");

    service.SaveButton->click();
    ASSERT_TRUE(tickUntil([&] { return !host.messages.empty(); }));
    EXPECT_EQ(host.messages.back(), "Saved");

    service.LocalButton->click();
    EXPECT_FALSE(service.isVisible());
    ASSERT_TRUE(tickUntil([&] { return !form.Driver->RemoteMode && !form.Driver->ServiceMode; }));
    EXPECT_TRUE(emulator.WaitForReceived("ML"));
    EXPECT_FALSE(service.isVisible());
    EXPECT_THAT(dialogs.errors, IsEmpty());
    form.Driver->Close();
#endif
}

}  // namespace
}  // namespace qv::test
