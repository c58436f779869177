// The settings dialog: the port list, the saved choice, and changing the port.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

#include "platform/ini_file.h"
#include "platform/posix_serial_port.h"
#include "portlist/system_port_lister.h"
#include "support/emulator_process.h"
#include "support/main_form_fixture.h"
#include "support/scripted_settings_form.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The tests compare saved names and list lines with this same constant that UsbInstrument puts in
// byIdPath, so a change here moves both sides together.
const std::string kUsbById = "/dev/serial/by-id/usb-QV_Quorvantidel_123456-if00-port0";

// Fills in description, maker, serial number, both ids and the by-id path, so the line shown for
// this port has all those parts. Changing a field here changes the lines expected in the tests
// below.
PortEntry UsbInstrument() {
    PortEntry e{"ttyUSB0", "/dev/ttyUSB0"};
    e.description = "Quorvantidel";
    e.manufacturer = "QV";
    e.serialNumber = "123456";
    e.vendorId = 0x0403;
    e.productId = 0x6015;
    e.byIdPath = kUsbById;
    return e;
}

// The tests feed the dialog through portList and the INI file, act on its widgets, and read back
// three things that can differ: the line shown in the list, the text in the edit field and the
// name in the file. For the USB instrument the line starts with "ttyUSB0: ", while the field and
// the file hold the by-id path.
class SettingsTest : public MainFormFixture {
protected:
    std::string IniPath() const { return (dir.path / "quorvantidel.ini").string(); }
    // Builds a new IniFile at each call, so a check after "OK" does not reuse values read before
    // it. The default "(none)" tells a missing key from a key saved with an empty value.
    std::string Saved() const { return IniFile(IniPath()).ReadString("COMPORT", "NAME", "(none)"); }
    std::vector<std::string> Entries() const {
        std::vector<std::string> out;
        for (int i = 0; i < settings.ComboBox1->count(); ++i) out.push_back(Line(i));
        return out;
    }
    // A combo box has index -1 when no entry is selected, for instance after a name was typed.
    // That becomes an empty string here, so an expected "" means that no entry is chosen.
    std::string Chosen() const {
        const int i = settings.ComboBox1->currentIndex();
        return i < 0 ? std::string() : Line(i);
    }
    // The line the list shows for an entry.
    std::string Line(int i) const { return settings.ComboBox1->itemData(i, Qt::DisplayRole).toString().toStdString(); }
    // What the edit field holds: what "OK" saves.
    std::string EditText() const { return settings.ComboBox1->currentText().toStdString(); }
    // findText without flags looks for the whole displayed line, not for its beginning. A text
    // that matches nothing gives -1, which leaves the box with no entry chosen instead of failing
    // at once.
    void Choose(const std::string& entryText) {
        settings.ComboBox1->setCurrentIndex(settings.ComboBox1->findText(QString::fromStdString(entryText)));
    }
    // sendEvent hands the key straight to the widget and returns after it was handled, so the
    // caller can check the result on its next line. It does not take ownership, which is why the
    // event may live on the stack.
    void PressEnter(QWidget* widget) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(widget, &enter);
    }
    // Members of the base class are constructed first, so the inherited context is ready when the
    // dialog is built from it.
    ScriptedSettingsForm settings{context};
};

TEST_F(SettingsTest, TheDialogAsDesigned) {
    EXPECT_EQ(settings.windowTitle(), "Settings");
    EXPECT_EQ(settings.ComboBox1->objectName(), "ComboBox1");
    EXPECT_TRUE(settings.ComboBox1->isEditable()) << "a path can be typed";
    // With another policy the combo box itself would add typed text to the list on Enter. The
    // entry count in the Enter test below depends on this setting.
    EXPECT_EQ(settings.ComboBox1->insertPolicy(), QComboBox::NoInsert);
    EXPECT_EQ(settings.OKButton->objectName(), "OKButton");
    EXPECT_EQ(settings.OKButton->text(), "OK");
    EXPECT_EQ(settings.RefreshButton->objectName(), "RefreshButton");
    EXPECT_EQ(settings.RefreshButton->text(), "Refresh");
    EXPECT_EQ(settings.size(), QSize(560, 114));
    // geometry() is given in the parent's coordinates, so it can be compared directly with the
    // dialog's own rectangle. The casts give the braced list one element type.
    for (QWidget* w : {static_cast<QWidget*>(settings.ComboBox1), static_cast<QWidget*>(settings.OKButton),
                       static_cast<QWidget*>(settings.RefreshButton)})
        EXPECT_TRUE(settings.rect().contains(w->geometry())) << w->objectName().toStdString();
}

TEST_F(SettingsTest, EachPortIsShownWithWhatIdentifiesItAndAUsbDeviceIsSavedByItsStableName) {
    // This entry has ids but no by-id path, so its short name "ttyACM0" is what gets saved, unlike
    // the USB instrument's.
    PortEntry acm{"ttyACM0", "/dev/ttyACM0"};
    acm.description = "USB serial";
    acm.vendorId = 0x2341;
    acm.productId = 0x0043;
    // The ports are handed over as ttyUSB0, ttyS0, ttyACM0 and expected back as ttyACM0, ttyS0,
    // ttyUSB0, so the check covers the sorting too.
    portList.entries = {UsbInstrument(), PortEntry{"ttyS0", "/dev/ttyS0"}, acm};
    settings.FormShow();
    // The ids appear as four hexadecimal digits with leading zeros: 0x0043 becomes "0043". A port
    // with nothing but a name is shown without a colon.
    EXPECT_THAT(Entries(), ElementsAre("ttyACM0: USB serial, USB 2341:0043", "ttyS0",
                                       "ttyUSB0: Quorvantidel, QV, S/N 123456, USB 0403:6015, " + kUsbById));

    struct Case {
        const char* entry;
        std::string saved;
    } cases[] = {{"ttyS0", "ttyS0"}, {"ttyACM0: USB serial, USB 2341:0043", "ttyACM0"}, {"ttyUSB0: ", kUsbById}};
    for (const Case& c : cases) {
        // Matching by the start lets the short "ttyUSB0: " find the long line of the USB
        // instrument.
        settings.ComboBox1->setCurrentIndex(settings.ComboBox1->findText(c.entry, Qt::MatchStartsWith));
        EXPECT_EQ(EditText(), c.saved) << "the edit field shows the name that is saved";
        settings.OKButton->click();
        EXPECT_EQ(Saved(), c.saved);
    }
}

// The saved name is always in the list and chosen; ports the system does not
// report (a pseudo-terminal, a link, a device unplugged now) are added, marked so.
TEST_F(SettingsTest, TheSavedPortIsAlwaysListedAndChosen) {
    const std::string link = (dir.path / "instrument-link").string();
    std::ofstream(link) << "";  // stands for a link to a pseudo-terminal: present, but no serial device to the system
    const std::string unplugged = "/dev/serial/by-id/usb-QV_Quorvantidel_999999-if00-port0";
    // "com3" finds COM3 in spite of the case, and both the device path and the by-id path find the
    // USB entry, so the list stays at the 4 reported ports. The link and the unplugged device
    // match none of them and add a fifth entry. An empty or missing name adds and chooses nothing.
    struct Case {
        const char* saved;  // nullptr: no key
        std::string chosen, edit;
        std::size_t entries;
    } cases[] = {
        {"com3", "COM3", "COM3", 4},
        {"/dev/ttyUSB0", "ttyUSB0: Quorvantidel, QV, S/N 123456, USB 0403:6015, " + kUsbById, kUsbById, 4},
        {kUsbById.c_str(), "ttyUSB0: Quorvantidel, QV, S/N 123456, USB 0403:6015, " + kUsbById, kUsbById, 4},
        {link.c_str(), link + ": the saved port", link, 5},
        {unplugged.c_str(), unplugged + ": the saved port, not present now", unplugged, 5},
        {"", "", "", 4},
        {nullptr, "", "", 4},
    };
    // Given out of order and in mixed case. Sorted by number, com10 comes after COM3; sorted as
    // plain text, "10" would come before "3".
    portList.entries = {PortEntry{"COM3", "/dev/COM3"}, PortEntry{"com10", "/dev/com10"}, PortEntry{"COM1", "/dev/COM1"},
                        UsbInstrument()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved ? c.saved : "(no key)");
        // A null case leaves out section and key, an empty one writes the key without a value.
        // Both must end with nothing chosen.
        WriteIni(c.saved ? std::string("[COMPORT]\nNAME=") + c.saved + "\n" : std::string());
        // The same dialog is shown again for each case, so an entry left over from the case before
        // would show up in the count.
        settings.FormShow();
        EXPECT_EQ(Chosen(), c.chosen);
        EXPECT_EQ(EditText(), c.edit);
        const std::vector<std::string> entries = Entries();
        // Has to stop the test on a mismatch, because the next check steps back four places from
        // the end of the vector.
        ASSERT_EQ(entries.size(), c.entries);
        // Looks at the last four entries, so in the cases with five the added saved port has to
        // stand first.
        EXPECT_THAT(std::vector<std::string>(entries.end() - 4, entries.end()),
                    ElementsAre("COM1", "COM3", "com10", ::testing::StartsWith("ttyUSB0: ")))
            << "the order of the command line's ports: numbers as numbers, letters without case";
    }
}

TEST_F(SettingsTest, ATypedPathIsSavedAndEnterActsAsOk) {
    settings.FormShow();
    settings.ComboBox1->setEditText(QStringLiteral(" /tmp/qv-emulator/port "));
    settings.OKButton->click();
    EXPECT_EQ(Saved(), "/tmp/qv-emulator/port") << "blanks around a typed name are no part of it";
    EXPECT_EQ(settings.result(), QDialog::Accepted);

    // The key is sent once to the inner edit field and once to the combo box itself, and must
    // confirm the dialog from both.
    for (QWidget* typedInto : {static_cast<QWidget*>(settings.ComboBox1->lineEdit()), static_cast<QWidget*>(settings.ComboBox1)}) {
        // The click on "OK" above and the first round leave the result at Accepted. Without this
        // reset the check below would pass even if Enter did nothing.
        settings.setResult(QDialog::Rejected);
        settings.FormShow();
        settings.ComboBox1->setEditText(QStringLiteral("/dev/pts/7"));
        PressEnter(typedInto);
        EXPECT_EQ(Saved(), "/dev/pts/7");
        EXPECT_EQ(settings.result(), QDialog::Accepted);
        EXPECT_EQ(settings.ComboBox1->count(), 3) << "Enter adds nothing to the list: ttyS0, ttyUSB0, the saved port";
    }
}

TEST_F(SettingsTest, RefreshFillsTheListAgainAndKeepsWhatTheOperatorChoseOrTyped) {
    WriteIni("[COMPORT]\nNAME=/dev/pts/9\n");
    settings.FormShow();
    Choose("ttyS0");
    portList.entries.push_back(PortEntry{"ttyACM0", "/dev/ttyACM0"});  // plugged in while the dialog is open
    settings.RefreshButton->click();
    // One listing comes from FormShow and one from the button.
    EXPECT_EQ(portList.calls, 2);
    // The two ports of the fixture, the new ttyACM0 and the saved /dev/pts/9, which is not
    // reported and so has to be added again on refreshing.
    EXPECT_EQ(Entries().size(), 4u);
    EXPECT_THAT(Entries(), ::testing::Contains(::testing::StartsWith("/dev/pts/9: the saved port")));
    EXPECT_EQ(Chosen(), "ttyS0");

    settings.ComboBox1->setEditText(QStringLiteral("/dev/ttyACM3"));
    // One reported port goes away, so the list shrinks from 4 to 3, while the typed name stays in
    // the edit field without becoming an entry.
    portList.entries.erase(portList.entries.begin());
    settings.RefreshButton->click();
    EXPECT_EQ(Entries().size(), 3u);
    EXPECT_EQ(EditText(), "/dev/ttyACM3");
    EXPECT_EQ(Chosen(), "") << "a typed name is no entry";
    EXPECT_EQ(Saved(), "/dev/pts/9") << "refreshing saves nothing";
}

// A configuration that cannot be written: the error is shown once, and the chosen
// port serves this run, for the start-up as for "Connection".
TEST_F(SettingsTest, AFailedSaveIsShownOnceAndTheChosenPortServesThisRun) {
    // A folder at the file's path makes writing fail whatever rights the test runs with, which
    // removing write permission would not do for root.
    std::filesystem::create_directory(IniPath());
    settings.FormShow();
    Choose("ttyUSB0");
    settings.OKButton->click();
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_THAT(dialogs.errors[0], HasSubstr("Unable to write"));
    EXPECT_THAT(dialogs.errors[0], HasSubstr("The port ttyUSB0 is used until the program ends, but it is not saved."));
    EXPECT_EQ(settings.result(), QDialog::Accepted);
    EXPECT_EQ(settings.GetPortName(), "ttyUSB0");
    // FormShow was called directly above, so a count of 0 means that GetPortName answered without
    // putting the dialog up.
    EXPECT_EQ(settings.showings, 0);

    CreateForm();
    settings.onShow = [](ScriptedSettingsForm&) {};  // closed by its close box
    settings.SelectPort(*form->Driver);
    EXPECT_EQ(port.OpenedDevice(), "/dev/ttyUSB0") << "the port chosen in this run";
    EXPECT_EQ(Chosen(), "ttyUSB0");
    // Still the one error from the "OK" above: opening the port for this run must not report the
    // failed save a second time.
    EXPECT_EQ(dialogs.errors.size(), 1u);
}

// "Connection": the link is closed, the dialog shown, and the saved port opened
// again, whether the operator confirmed a port or closed the dialog.
TEST_F(SettingsTest, ChangingThePortClosesAndReopensTheLink) {
    // The cases share one window and one file, so each starts from the port left by the one
    // before. The first keeps ttyS0, the second changes to ttyUSB0, and the third confirms the
    // port already in use, which still has to be closed and opened again.
    struct Case {
        const char* confirm;  // nullptr: closed by its close box
        const char* opened;
    } cases[] = {{nullptr, "/dev/ttyS0"}, {"ttyUSB0", "/dev/ttyUSB0"}, {"ttyUSB0", "/dev/ttyUSB0"}};
    WriteIni("[COMPORT]\nNAME=ttyS0\n");
    CreateForm();
    // Answers the identification request and gives an empty reply to other lines, so the device
    // can become valid again after each reopening.
    port.SetResponder([](const std::string& line) {
        return FakeSerialPort::Reply{line == "I" ? "I:QVM-Q:12:123456\r\n" : "", 0};
    });
    // The first case needs an open link, or there would be nothing to close.
    form->Driver->Open("ttyS0");
    ASSERT_TRUE(form->Driver->DeviceValid);
    for (const Case& c : cases) {
        port.ClearWritten();
        // The list of calls keeps growing over the cases. Remembering its length lets the checks
        // look at this round's calls alone, so that an earlier "Close" or "Open" cannot satisfy
        // them.
        const std::size_t callsBefore = port.Calls().size();
        settings.onShow = [&](ScriptedSettingsForm& dialog) {
            if (c.confirm) dialog.Confirm(c.confirm);
        };
        settings.SelectPort(*form->Driver);
        const std::vector<std::string> calls(port.Calls().begin() + static_cast<std::ptrdiff_t>(callsBefore),
                                             port.Calls().end());
        EXPECT_THAT(port.WrittenLines(), ::testing::Contains("ML")) << "the instrument goes back to local control";
        EXPECT_THAT(calls, ::testing::Contains("Close"));
        EXPECT_THAT(calls, ::testing::Contains(std::string("Open ") + c.opened));
        EXPECT_TRUE(form->Driver->DeviceValid);
    }
}

// The open error is the answer to the operator's choice: shown once, not again on
// each of the poll cycle's retries.
TEST_F(SettingsTest, AnOpenErrorIsShownOncePerChoice) {
    WriteIni("[COMPORT]\nNAME=ttyS0\n");
    CreateForm();
    // A text in failOpen makes the fake port refuse to open with that reason. The reason and the
    // advice both come back in the message checked below.
    port.failOpen = "Permission denied";
    port.failOpenAdvice = "Join the group 'dialout'.";
    settings.onShow = [](ScriptedSettingsForm& dialog) { dialog.Confirm("ttyUSB0"); };
    settings.SelectPort(*form->Driver);
    Ticks(300);
    // ElementsAre demands exactly one message, so a repeat during the 300 ticks fails the test.
    // The line breaks are bare "\r" characters and part of the expected text.
    EXPECT_THAT(host.messages, ElementsAre("Can't open ttyUSB0  \rPermission denied\r\rJoin the group 'dialout'."));
}

// The system's own list, once: whatever the machine reports, and a pseudo-terminal
// (the emulator's port) that the system does not report as a serial device, saved
// and chosen, confirmed with "OK" and identified.
TEST(SettingsWithTheSystemsList, TheEmulatorsPortIsListedChosenAndOpened) {
#ifndef QV_EMULATOR_PATH
    // The test is then reported as skipped and not as passed, and the part that needs the emulator
    // is not compiled.
    GTEST_SKIP() << "no emulator in this build";
#else
    EmulatorProcess emu({"--model", "QVM-D"});
    ASSERT_TRUE(emu.Running());
    TempDir dir;
    PosixSerialPort port;
    SystemClock clock;
    RecordingHost host;
    // Keeps Qt's events running whenever the program calls this hook, since this test uses a real
    // port and clock.
    host.onProcessMessages = [] { QCoreApplication::processEvents(); };
    FakeDialogs dialogs;
    SystemPortLister portList;
    // The objects handed over here are declared before the context, and the two windows after it.
    // C++ destroys them in reverse order, so the windows go first.
    AppContext context{port, clock, host, dialogs, BesideProgram(dir.path.string() + "/quorvantidel"), Locale{}, portList};
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the window is created.
    std::ofstream(dir.path / "quorvantidel.ini") << "[COMPORT]\nNAME=" << emu.LinkPath() << "\n";
    // The number of ports depends on the machine, so it is taken first and the dialog is expected
    // to show one more, the emulator's link.
    const std::size_t reported = portList.ListPorts().size();

    TMainForm form(context);
    ScriptedSettingsForm settings(context);
    // Clicks "OK" without choosing anything, so it confirms whatever the dialog selected from the
    // saved name.
    settings.onShow = [](ScriptedSettingsForm& dialog) { dialog.OKButton->click(); };
    settings.SelectPort(*form.Driver);

    EXPECT_EQ(settings.ComboBox1->count(), static_cast<int>(reported) + 1);
    EXPECT_EQ(settings.ComboBox1->currentText().toStdString(), emu.LinkPath());
    EXPECT_EQ(settings.ComboBox1->itemData(settings.ComboBox1->currentIndex(), Qt::DisplayRole).toString().toStdString(),
              emu.LinkPath() + ": the saved port");
    // "OK" has to write the bare path back, not the displayed line with ": the saved port" behind
    // it.
    EXPECT_EQ(IniFile((dir.path / "quorvantidel.ini").string()).ReadString("COMPORT", "NAME", ""), emu.LinkPath());
    // The test for an empty list keeps front() from being called when there is no message to
    // print.
    EXPECT_TRUE(form.Driver->DeviceValid) << (host.messages.empty() ? "" : host.messages.front());
    EXPECT_EQ(form.Driver->ModelName, "QVM-D");
    EXPECT_TRUE(dialogs.errors.empty());
#endif
}

}  // namespace
}  // namespace qv::test
