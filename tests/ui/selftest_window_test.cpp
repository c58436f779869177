// The self-test window: its run, the close guard, the saved RTF report and the
// way an error ends a run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTextEdit>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shared_ui/qt_dialogs.h"
#include "platform/fakes/fake_port_lister.h"
#include "selftest/SelfTestUnit.h"
#include "support/fake_dialogs.h"
#include "support/selftest_fixture.h"
#include "support/temp_dir.h"
#include "support/unrtf.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Binary mode keeps the bytes as written, so the "\r\n" that ends a saved report can be checked. A
// file that cannot be opened gives an empty string, so the checks on its text fail without an
// exception here.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class SelfTestWindowTest : public SelfTestFixture {
protected:
    SelfTestWindowTest() : context{port, clock, host, dialogs, BesideProgram(dir.path.string() + "/quorvantidel"), Locale{}, portList} {
        form = std::make_unique<TSelfTestForm>(context);
    }

    // A two-SLD instrument under local control whose channels settle at once.
    ScriptedInstrument& ConnectInstrument() {
        auto& i = Connect(2, true, false);
        i.thermal = {ScriptedInstrument::StableAfter(0), ScriptedInstrument::StableAfter(0)};
        // Set here and not in the constructor, so a test that skips this helper runs the window
        // without a driver.
        form->Driver = &driver;
        return i;
    }

    std::string SavePath(const std::string& name) const { return (dir.path / name).string(); }

    // The order of these members matters. The context is built from dir, dialogs and portList, so
    // they have to be constructed before it, and form comes last so that it is destroyed while
    // everything it was given still exists.
    TempDir dir;
    FakeDialogs dialogs;
    FakePortLister portList;
    AppContext context;
    std::unique_ptr<TSelfTestForm> form;
};

TEST_F(SelfTestWindowTest, WindowAndReportEditor) {
    EXPECT_EQ(form->windowTitle(), "Self-test");
    EXPECT_EQ(form->size(), QSize(554, 292));
    auto* editor = form->findChild<QTextEdit*>("RichEdit1");
    ASSERT_EQ(editor, form->RichEdit1);
    EXPECT_EQ(editor->lineWrapMode(), QTextEdit::NoWrap);
    EXPECT_EQ(editor->font().family(), "Courier New");
    EXPECT_EQ(editor->font().pointSize(), 8);
    EXPECT_FALSE(form->TestFinished) << "closing stays refused until the first run has ended";
}

TEST_F(SelfTestWindowTest, RunShowsTheReportAndSavesItAsRtf) {
    ConnectInstrument();
    dialogs.saveAnswer = SavePath("report");  // no extension: ".rtf" is added
    form->Button1Click();

    EXPECT_TRUE(form->TestFinished);
    EXPECT_THAT(dialogs.errors, IsEmpty());
    EXPECT_THAT(dialogs.saveDialogs, ElementsAre("rtf|*.rtf|All files|* / rtf"));
    const auto& lines = form->Report().Lines();
    QStringList shown;
    for (const auto& line : lines) shown << QString::fromStdString(line);
    // The editor's plain text separates paragraphs with '\n' and adds none after the last, hence a
    // join rather than a newline per line.
    EXPECT_EQ(form->RichEdit1->toPlainText(), shown.join('\n'));
    // Tab stops every 2300 twips, also after the report was reset.
    EXPECT_DOUBLE_EQ(form->RichEdit1->tabStopDistance(), 2300.0 / 1440.0 * form->RichEdit1->logicalDpiX());

    const std::string path = SavePath("report.rtf");
    const std::string rtf = ReadFile(path);
    // With a start position of 0, rfind can only match at the very beginning, so this is a prefix
    // test; a header found elsewhere gives npos.
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\\deftab2300", 0), 0u) << rtf.substr(0, 80);
    EXPECT_THAT(rtf, HasSubstr("Courier New"));
    // RTF counts font sizes in half-points: 16 is the editor's 8 points.
    EXPECT_THAT(rtf, HasSubstr("\\fs16"));

    const auto text = RunUnrtf("--text", path);
    // Placed last because the skip leaves the test; the checks above need no external tool and
    // have run by now.
    if (!text) GTEST_SKIP() << "unrtf is not installed (scripts/setup.sh installs it)";
    EXPECT_EQ(UnrtfTextBody(*text), UnrtfTextOf(lines));
}

TEST_F(SelfTestWindowTest, InstrumentTextsAreEscapedInTheRtf) {
    auto& i = ConnectInstrument();
    i.serial = "{1}\\\xC0\xE9";  // braces, a backslash and two letters of code page 1251
    dialogs.saveAnswer = SavePath("texts.rtf");
    form->Button1Click();

    const std::string path = SavePath("texts.rtf");
    // The expected text, without the C++ escaping, is \{1\}\\\'c0\'e9: braces and backslash each
    // get a backslash, and the two bytes above 127 become hex escapes.
    EXPECT_THAT(ReadFile(path), HasSubstr("QVM-D #\\{1\\}\\\\\\'c0\\'e9 v. 1.2\\par"));
    EXPECT_TRUE(form->RichEdit1->toPlainText().contains(QString::fromUtf8("QVM-D #{1}\\Ай v. 1.2")));
    const auto html = RunUnrtf("--html", path);
    if (!html) GTEST_SKIP() << "unrtf is not installed";
    // The bytes C0 and E9 have to come back as U+0410 and U+0439, which are 1040 and 1081 in
    // decimal. This shows that a reader applies the code page named in the header.
    EXPECT_THAT(*html, HasSubstr("QVM-D #{1}\\&#1040;&#1081; v. 1.2"));
}

TEST_F(SelfTestWindowTest, ExistingFileIsReplacedAndCancelWritesNothing) {
    ConnectInstrument();
    const std::string path = SavePath("old.rtf");
    // The temporary stream is closed at the end of this statement, so the old text is on disk
    // before the run. The long filler would show at the end of the file if a shorter report were
    // written over it without truncation.
    std::ofstream(path) << "an older report that is longer than the header of the new one " << std::string(9000, 'x');
    dialogs.saveAnswer = path;
    form->Button1Click();
    const std::string replaced = ReadFile(path);
    EXPECT_EQ(replaced.rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(replaced.find("older report"), std::string::npos);
    EXPECT_EQ(replaced.substr(replaced.size() - 3), "}\r\n");

    // With the earlier file gone, one found after the second run could only come from that run.
    std::filesystem::remove(path);
    dialogs.saveAnswer.clear();
    form->Button1Click();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_THAT(dialogs.errors, IsEmpty());
    EXPECT_TRUE(form->TestFinished);
}

TEST_F(SelfTestWindowTest, ClosingIsRefusedWhileARunIsGoingOn) {
    ConnectInstrument();
    form->show();
    int attempts = 0;
    bool visibleAfterAttempt = false;
    host.onProcessMessages = [&] {
        // Acts once, on the eleventh call, when the run is well under way. Visibility is sampled
        // inside the callback because after the run it would no longer show what the refused
        // attempt did.
        if (attempts++ != 10) return;
        form->close();
        visibleAfterAttempt = form->isVisible();
    };
    form->Button1Click();

    EXPECT_TRUE(visibleAfterAttempt);
    EXPECT_THAT(dialogs.messages, ElementsAre("Selftest is in progress"));
    EXPECT_GT(port.WrittenLines().size(), 100u) << "the run went on to the end";
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    // Still a single message: the close after the run was accepted without a warning.
    EXPECT_THAT(dialogs.messages, ElementsAre("Selftest is in progress"));
}

TEST_F(SelfTestWindowTest, AStopEndsOnlyTheRunItWasRequestedFor) {
    auto& i = ConnectInstrument();
    dialogs.saveAnswer = SavePath("report.rtf");
    // If this request were remembered, the run below could end before the eleventh callback and
    // runningWhenRequested would stay false.
    form->RequestStop();  // no run yet: nothing to stop
    int exchanges = 0;
    bool runningWhenRequested = false;
    host.onProcessMessages = [&] {
        if (exchanges++ != 10) return;
        runningWhenRequested = form->Running();
        form->RequestStop();
    };
    form->Button1Click();

    EXPECT_TRUE(runningWhenRequested);
    EXPECT_FALSE(form->Running());
    EXPECT_TRUE(form->TestFinished);
    EXPECT_THAT(dialogs.errors, IsEmpty());
    EXPECT_TRUE(dialogs.saveDialogs.empty()) << "a stopped run offers no save";
    EXPECT_FALSE(std::filesystem::exists(SavePath("report.rtf")));
    EXPECT_EQ(port.WrittenLines().back(), "ML");
    EXPECT_FALSE(i.remote) << "the instrument is handed back to local control";
    EXPECT_FALSE(form->RichEdit1->isReadOnly());

    // Emptied so that the count of more than 100 lines below belongs to the second run alone.
    port.ClearWritten();
    host.onProcessMessages = nullptr;
    form->Button1Click();
    EXPECT_EQ(dialogs.saveDialogs.size(), 1u) << "the next run goes to its end";
    EXPECT_GT(port.WrittenLines().size(), 100u);
    EXPECT_TRUE(std::filesystem::exists(SavePath("report.rtf")));
}

// The stop does not wait for the operator: the save dialog is answered with
// Cancel, whether the window could close it or it came back with a name.
TEST_F(SelfTestWindowTest, StopDuringTheSaveDialogCancelsIt) {
    ConnectInstrument();
    dialogs.saveAnswer = SavePath("report.rtf");
    // saveAnswer still holds a usable name, so the absent file shows that the stop outweighs the
    // answer.
    dialogs.onBox = [&] { form->RequestStop(); };
    form->Button1Click();
    EXPECT_EQ(dialogs.saveDialogs.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(SavePath("report.rtf")));
    EXPECT_TRUE(form->TestFinished);

    QtDialogs boxes;
    AppContext withBoxes{port, clock, host, boxes, context.files, Locale{}, portList};
    TSelfTestForm window(withBoxes);
    window.Driver = &driver;
    int firings = 0;
    bool fileDialog = false;
    QTimer watch;  // runs only inside the dialog's own event loop
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        fileDialog = box->inherits("QFileDialog");
        // The first tick that finds a modal box requests the stop. If the box is still up at the
        // next tick, firings becomes 2 and the box is closed by hand, so a failure shows in the
        // count below instead of blocking the test.
        if (++firings == 1)
            window.RequestStop();
        else
            box->close();  // the stop left it open: end the run rather than hang
    });
    watch.start();
    window.Button1Click();
    watch.stop();
    EXPECT_TRUE(fileDialog);
    EXPECT_EQ(firings, 1) << "the stop closed the dialog";
    EXPECT_TRUE(window.TestFinished);
}

TEST_F(SelfTestWindowTest, UndecodableReplyEndsTheRunWithItsError) {
    auto& i = ConnectInstrument();
    // Returning false leaves a line to the instrument's usual answer; only "UO" is replaced. The
    // "QQ" after the prefix is not a hexadecimal number, and the error quotes it as '$QQ'.
    i.intercept = [](const std::string& line, std::string& reply) {
        if (line != "UO") return false;
        reply = "UOQQ5412OU0042";
        return true;
    };
    form->show();
    form->Button1Click();

    EXPECT_THAT(dialogs.errors, ElementsAre("'$QQ' is not a valid integer value"));
    EXPECT_TRUE(dialogs.saveDialogs.empty());
    EXPECT_TRUE(form->TestFinished);
    EXPECT_FALSE(form->RichEdit1->isReadOnly());
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(i.remote) << "the instrument is handed back to local control";
}

TEST_F(SelfTestWindowTest, ReportFileThatCannotBeWrittenIsShown) {
    ConnectInstrument();
    // The folder is never created, so the run itself succeeds and only the saving fails.
    dialogs.saveAnswer = SavePath("no-such-folder/report.rtf");
    form->Button1Click();
    // An ASSERT, because errors[0] is read next and must exist.
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_THAT(dialogs.errors[0], HasSubstr("Cannot create file"));
    EXPECT_THAT(dialogs.errors[0], HasSubstr("no-such-folder/report.rtf"));
    EXPECT_TRUE(form->TestFinished);
}

TEST_F(SelfTestWindowTest, RunWithoutDriverEndsWithAnError) {
    form->Button1Click();
    EXPECT_EQ(dialogs.errors.size(), 1u);
    // Even a run that could not start counts as ended, so the close guard does not hold the window
    // open.
    EXPECT_TRUE(form->TestFinished);
}

}  // namespace
}  // namespace qv::test
