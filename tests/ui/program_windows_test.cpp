// The program's windows together: the settings, service and self-test windows
// belong to the main window (each a window of its own that stays above it) and
// appear over it, not at a corner of the screen.
#include <QCoreApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>

#include <algorithm>
#include <memory>

#include "console/program_windows.h"
#include "support/main_form_fixture.h"
#include "support/scripted_settings_form.h"

namespace qv::test {
namespace {

class ProgramWindowsTest : public MainFormFixture {
protected:
    // The windows as the program makes them, the main window shown at the given
    // place in the service view.
    ProgramWindows& Start(const QPoint& mainAt) {
        WriteIni("[COMPORT]\nNAME=ttyUSB0\n[SERVICE]\nSERVICEVIEW=1\n");
        port.Arrive("I:QVM-Q:12:123456\r\n");
        windows = std::make_unique<ProgramWindows>(context);
        windows->mainForm.move(mainAt);
        windows->mainForm.show();
        return *windows;
    }

    // Where a window of the given outer size stands centred on the main window,
    // kept on the screen.
    QPoint Centred(const QSize& size) const {
        const QRect main = windows->mainForm.frameGeometry();
        const QRect area = windows->mainForm.screen()->availableGeometry();
        const QPoint centre(main.x() + (main.width() - size.width()) / 2, main.y() + (main.height() - size.height()) / 2);
        return {std::clamp(centre.x(), area.left(), area.right() + 1 - size.width()),
                std::clamp(centre.y(), area.top(), area.bottom() + 1 - size.height())};
    }

    std::unique_ptr<ProgramWindows> windows;
};

TEST_F(ProgramWindowsTest, TheOtherWindowsBelongToTheMainWindowAsWindowsOfTheirOwn) {
    ProgramWindows& w = Start(QPoint(8, 50));
    for (QWidget* window : {static_cast<QWidget*>(&w.settingsForm), static_cast<QWidget*>(&w.serviceModeForm),
                            static_cast<QWidget*>(&w.selfTestForm)}) {
        SCOPED_TRACE(window->objectName().toStdString());
        EXPECT_EQ(window->parentWidget(), &w.mainForm);
        EXPECT_TRUE(window->isWindow());
        EXPECT_FALSE(window->testAttribute(Qt::WA_QuitOnClose)) << "only the main window's closing ends the program";
    }
    EXPECT_EQ(w.settingsForm.windowType(), Qt::Dialog);
}

TEST_F(ProgramWindowsTest, ServiceAndSelfTestWindowsAppearCentredOnTheMainWindowOnTheScreen) {
    struct Case {
        const char* name;
        QPoint mainAt;
    };
    const Case cases[] = {
        {"room all round", QPoint(8, 50)},
        {"main window partly beyond the screen's bottom right", QPoint(600, 450)},
        {"main window partly beyond the screen's top left", QPoint(-500, -300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramWindows& w = Start(c.mainAt);
        for (QWidget* window : {static_cast<QWidget*>(&w.serviceModeForm), static_cast<QWidget*>(&w.selfTestForm)}) {
            SCOPED_TRACE(window->objectName().toStdString());
            window->show();
            EXPECT_EQ(window->pos(), Centred(window->frameGeometry().size()));
            EXPECT_TRUE(w.mainForm.screen()->availableGeometry().contains(window->frameGeometry()));

            // Later showings leave it where the operator put it.
            window->hide();
            window->move(20, 30);
            window->show();
            EXPECT_EQ(window->pos(), QPoint(20, 30));
        }
        windows.reset();
    }
}

TEST_F(ProgramWindowsTest, TheSettingsDialogKeepsItsDesignedPlaceOverTheMainWindow) {
    CreateForm();
    ScriptedSettingsForm settings(context, form.get());
    QPoint shownAt;
    settings.onShow = [&](ScriptedSettingsForm& dialog) { shownAt = dialog.pos(); };
    WriteIni("[COMPORT]\nNAME=ttyUSB0\n");

    form->move(540, 263);  // the main window's designed place
    settings.SelectPort(*form->Driver);
    EXPECT_EQ(shownAt, QPoint(548, 459)) << "the dialog's designed place, widened about its centre";

    form->move(100, 40);
    settings.SelectPort(*form->Driver);
    EXPECT_EQ(shownAt, QPoint(108, 236)) << "it follows the main window";
}

TEST_F(ProgramWindowsTest, AReportLongerThanTheWindowCanBeScrolled) {
    ProgramWindows& w = Start(QPoint(8, 50));
    TSelfTestForm& selfTest = w.selfTestForm;
    selfTest.show();
    QTextEdit& report = *selfTest.RichEdit1;
    EXPECT_FALSE(report.verticalScrollBar()->isVisible()) << "an empty report needs none";

    QStringList lines;
    for (int n = 1; n <= 80; ++n) lines << QString("Line %1").arg(n);
    report.setPlainText(lines.join('\n'));
    QCoreApplication::processEvents();  // the editor lays the text out
    ASSERT_TRUE(report.verticalScrollBar()->isVisible());
    EXPECT_FALSE(report.horizontalScrollBar()->isVisible()) << "the lines are narrower than the window";

    report.verticalScrollBar()->setValue(report.verticalScrollBar()->maximum());
    const QTextBlock last = report.document()->lastBlock();
    EXPECT_TRUE(report.viewport()->rect().contains(report.cursorRect(QTextCursor(last)))) << "the last line comes into view";

    report.setPlainText(QString("Module 1 parameters:\tModule 2 parameters:\tModule 3 parameters:\tModule 4 parameters:\t"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(report.horizontalScrollBar()->isVisible()) << "four SLD columns are wider than the window";
}

}  // namespace
}  // namespace qv::test
