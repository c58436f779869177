// What the command line asks of one run, as the main window sees it: a port
// used without asking or saving, and the service view whatever the file says.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/ini_file.h"
#include "support/main_form_fixture.h"
#include "support/scripted_settings_form.h"

namespace qv::test {
namespace {

// Runs the main window's start against a fake port and a scripted settings dialog. Each test first
// puts its options into the context and its saved values into the ini file, then calls Start(),
// and after FormClose() reads the file again to see that the options of the run did not reach it.
class RunOptionsTest : public MainFormFixture {
protected:
    std::string Ini() const {
        std::ifstream in(context.files.configFile, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void Start() {
        CreateForm();
        form->SettingsForm = &settings;
        // The identification is queued before FormShow(), which opens the port and needs the
        // answer for DeviceValid.
        port.Arrive("I:QVM-Q:12:123456\r\n");
        form->FormShow();
    }

    ScriptedSettingsForm settings{context};
};

TEST_F(RunOptionsTest, APortForThisRunIsOpenedWithoutTheSettingsDialogAndTheSavedOneStays) {
    for (const std::string saved : {"", "[COMPORT]\nNAME=ttyS0\n"}) {
        // Each round starts without the file the round before may have left.
        std::filesystem::remove(context.files.configFile);
        if (!saved.empty()) WriteIni(saved);
        context.portForThisRun = "ttyUSB7";
        // Were the dialog shown, it would confirm ttyS0, and both the count and the opened device
        // would tell.
        settings.onShow = [](ScriptedSettingsForm& s) { s.Confirm("ttyS0"); };
        settings.showings = 0;

        Start();

        EXPECT_EQ(settings.showings, 0) << "saved: " << saved;
        EXPECT_EQ(port.OpenedDevice(), "/dev/ttyUSB7");
        EXPECT_TRUE(form->Driver->DeviceValid);
        form->FormClose();
        EXPECT_EQ(IniFile(context.files.configFile).ReadString("COMPORT", "NAME", "<none>"),
                  saved.empty() ? "<none>" : "ttyS0")
            << Ini();
    }
}

TEST_F(RunOptionsTest, TheServiceViewForThisRunOverridesTheFileWithoutChangingIt) {
    WriteIni("[SERVICE]\nSERVICEVIEW=0\n[COMPORT]\nNAME=ttyUSB0\n");
    context.serviceViewForThisRun = true;

    Start();

    EXPECT_TRUE(form->ServiceView);
    EXPECT_TRUE(form->ServicePanel->isVisibleTo(form.get()));
    EXPECT_EQ(form->WindowWidth(), 784);
    EXPECT_EQ(form->WindowHeight(), 497);
    EXPECT_EQ(form->PollKindCount, 3);
    form->FormClose();
    // With true as the default, a lost key fails here as a changed one does.
    EXPECT_FALSE(IniFile(context.files.configFile).ReadBool("SERVICE", "SERVICEVIEW", true)) << Ini();
}

}  // namespace
}  // namespace qv::test
