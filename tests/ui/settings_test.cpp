// The settings dialog: the port list, the saved choice, and changing the port.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>

#include <filesystem>

#include "platform/ini_file.h"
#include "support/main_form_fixture.h"
#include "support/scripted_settings_form.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;

class SettingsTest : public MainFormFixture {
protected:
    std::string IniPath() const { return (dir.path / "quorvantidel.ini").string(); }
    std::vector<std::string> Entries() const {
        std::vector<std::string> out;
        for (int i = 0; i < settings.ComboBox1->count(); ++i) out.push_back(settings.ComboBox1->itemText(i).toStdString());
        return out;
    }
    ScriptedSettingsForm settings{context};
};

TEST_F(SettingsTest, TheDialogAsDesigned) {
    EXPECT_EQ(settings.windowTitle(), "Settings");
    EXPECT_EQ(settings.ComboBox1->objectName(), "ComboBox1");
    EXPECT_FALSE(settings.ComboBox1->isEditable());
    EXPECT_EQ(settings.OKButton->objectName(), "OKButton");
    EXPECT_EQ(settings.OKButton->text(), "OK");
    EXPECT_EQ(settings.size(), QSize(337, 114));
}

TEST_F(SettingsTest, ListsThePortsInTextOrderIgnoringCaseAndChoosesTheSavedOne) {
    struct Case {
        const char* saved;  // nullptr: no key
        const char* chosen;
    } cases[] = {{"com3", "COM3"}, {"COM7", ""}, {"", ""}, {nullptr, ""}};
    context.listPorts = [] { return std::vector<std::string>{"COM3", "com10", "COM1"}; };
    for (const Case& c : cases) {
        WriteIni(c.saved ? std::string("[COMPORT]\nNAME=") + c.saved + "\n" : std::string());
        settings.FormShow();
        EXPECT_THAT(Entries(), ElementsAre("COM1", "com10", "COM3"));
        EXPECT_EQ(settings.ComboBox1->currentText().toStdString(), c.chosen) << (c.saved ? c.saved : "(none)");
    }
}

TEST_F(SettingsTest, EnterInTheListActsAsOk) {
    settings.FormShow();
    settings.ComboBox1->setCurrentIndex(1);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(settings.ComboBox1, &enter);
    EXPECT_EQ(IniFile(IniPath()).ReadString("COMPORT", "NAME", "?"), "ttyUSB0");
    EXPECT_EQ(settings.result(), QDialog::Accepted);
}

TEST_F(SettingsTest, AFailedSaveIsShownAndTheDialogStaysOpen) {
    std::filesystem::create_directory(IniPath());
    settings.FormShow();
    settings.ComboBox1->setCurrentIndex(0);
    settings.OKButton->click();
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_NE(settings.result(), QDialog::Accepted);
}

// "Connection": the link is closed, the dialog shown, and the saved port opened
// again, whether the operator confirmed a port or closed the dialog.
TEST_F(SettingsTest, ChangingThePortClosesAndReopensTheLink) {
    struct Case {
        const char* confirm;  // nullptr: closed by its close box
        const char* opened;
    } cases[] = {{nullptr, "/dev/ttyS0"}, {"ttyUSB0", "/dev/ttyUSB0"}, {"ttyUSB0", "/dev/ttyUSB0"}};
    WriteIni("[COMPORT]\nNAME=ttyS0\n");
    CreateForm();
    port.SetResponder([](const std::string& line) {
        return FakeSerialPort::Reply{line == "I" ? "I:QVM-Q:12:123456\r\n" : "", 0};
    });
    form->Driver->Open("ttyS0");
    ASSERT_TRUE(form->Driver->DeviceValid);
    for (const Case& c : cases) {
        port.ClearWritten();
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

}  // namespace
}  // namespace qv::test
