/*
 * Shows the self-test's report and progress, and runs the sequence from a button handler that
 * returns only when the run is over. The sequence writes into the report document, whose callbacks
 * redraw the changed line in the editor, while stage changes and a timer refresh the progress row.
 * The running flag, the stop request and the cancelled flag tie the handlers together: a stop is
 * only recorded by them, and the sequence acts on it. Saving is handed to the sequence as a
 * callback, so it happens inside the run.
 */
#include "SelfTestUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <stdexcept>

#include "shared_ui/designed_fonts.h"
#include "shared_ui/guarded.h"
#include "shared_ui/qt_dialogs.h"
#include "platform/cp1251.h"
#include "platform/file_access.h"
#include "rtf_writer.h"
#include "self_test_sequence.h"

namespace qv {

namespace {
constexpr int kClientWidth = 554;
constexpr int kClientHeight = 292;
constexpr double kTwipsPerInch = 1440;
constexpr int kProgressRefreshMs = 250;
constexpr int kProgressBarWidth = 160;

// Report lines hold Windows-1251 bytes, one per character; they become Unicode only here, for the
// editor.
QString ReportText(const std::string& line) { return QString::fromStdU16String(Cp1251ToUtf16(line)); }

// Clears the flag and restores the editor on every way out of a run.
class RunScope {
public:
    // Holds a reference to the form's own flag, so the form must outlive the run.
    RunScope(bool& running, QTextEdit* editor) : running_(running), editor_(editor) {
        running_ = true;
        // Rows are addressed by line number: an edit during the run would move them.
        editor_->setReadOnly(true);
    }
    ~RunScope() {
        editor_->setReadOnly(false);
        running_ = false;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    bool& running_;
    QTextEdit* editor_;
};
}  // namespace

TSelfTestForm::TSelfTestForm(AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), context_(context) {
    CreateControls();
    // Both callbacks capture this form; the report is its member, so they are not called after it
    // is gone.
    report_.OnReset = [this] { ShowReset(); };
    report_.OnLineChanged = [this](std::size_t line) { ShowLine(line); };
}

void TSelfTestForm::CreateControls() {
    setObjectName("SelfTestForm");
    setWindowTitle("Self-test");
    setFont(DesignedFont());
    // No place of its own: the program shows it over the main window that owns it.
    resize(kClientWidth, kClientHeight);

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName("RichEdit1");
    RichEdit1->setAcceptRichText(false);
    RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
    // A report of some eighty lines, four columns wide with four SLDs, is larger
    // than the window: scroll bars appear when it is, so it can be read with the mouse.
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    RichEdit1->setFont(DesignedFixedFont());
    // Twips are turned into pixels at the screen's resolution, so the columns use the same tab
    // width as the saved RTF: a tab of 720 twips would be half an inch, 48 pixels at 96 dpi.
    RichEdit1->setTabStopDistance(double{kRtfTabTwips} / kTwipsPerInch * RichEdit1->logicalDpiX());

    ProgressPanel = new QWidget(this);
    ProgressPanel->setObjectName("ProgressPanel");
    StepLabel = new QLabel(ProgressPanel);
    StepLabel->setObjectName("StepLabel");
    ProgressBar = new QProgressBar(ProgressPanel);
    ProgressBar->setObjectName("ProgressBar");
    // The range matches the per mille value that ShowProgress sets.
    ProgressBar->setRange(0, 1000);
    ProgressBar->setTextVisible(false);
    ProgressBar->setFixedWidth(kProgressBarWidth);
    CancelButton = new QPushButton("Cancel", ProgressPanel);
    CancelButton->setObjectName("CancelButton");
    CancelButton->setToolTip("Stop after the command in flight and put the instrument back as it was found");
    auto* progressRow = new QHBoxLayout(ProgressPanel);
    progressRow->setContentsMargins(4, 2, 4, 4);
    progressRow->addWidget(StepLabel, 1);
    progressRow->addWidget(ProgressBar);
    progressRow->addWidget(CancelButton);
    ProgressPanel->hide();

    ProgressTimer = new QTimer(this);
    ProgressTimer->setObjectName("ProgressTimer");
    ProgressTimer->setInterval(kProgressRefreshMs);
    connect(ProgressTimer, &QTimer::timeout, this, [this] { Guarded(context_.dialogs, [this] { ShowProgress(); }); });
    connect(CancelButton, &QPushButton::clicked, this,
            [this] { Guarded(context_.dialogs, [this] { CancelButtonClick(); }); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(RichEdit1);
    layout->addWidget(ProgressPanel);
}

void TSelfTestForm::ShowReset() { RichEdit1->clear(); }

void TSelfTestForm::ShowLine(std::size_t line) {
    QTextDocument* document = RichEdit1->document();
    QTextCursor cursor(document);
    const int number = static_cast<int>(line);
    if (number < document->blockCount()) {
        cursor = QTextCursor(document->findBlockByNumber(number));
        // Selects the whole old line, so that insertText below replaces it instead of adding to
        // it.
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    } else {
        cursor.movePosition(QTextCursor::End);
        while (document->blockCount() <= number) cursor.insertBlock();
    }
    cursor.insertText(ReportText(report_.Lines()[line]));
    // The view follows the line just written, also when a cell is added to a row further up.
    RichEdit1->setTextCursor(cursor);
    RichEdit1->ensureCursorVisible();
}

// A second call during a run returns at once, before it can touch the flags of the run in
// progress. TestFinished stays false until the very end, which makes the close guard refuse
// meanwhile, and it is set after a failed or stopped run too.
void TSelfTestForm::Button1Click() {
    if (running_) return;
    TestFinished = false;
    // A request left from the previous run would otherwise stop this one at its start.
    stop_.Clear();
    cancelled_ = false;
    {
        // Lives longer than the guarded call, so the editor is unlocked and the flag cleared only
        // after errors were handled and the progress row hidden.
        RunScope scope(running_, RichEdit1);
        ShowRunning(true);
        Guarded(context_.dialogs, [this] {
            // Thrown inside the guarded call, so a missing driver is handled like other errors of
            // the run.
            if (!Driver) throw std::logic_error("The self-test has no instrument driver");
            progress_.Start(Driver->ChannelCount, context_.clock.MonotonicMs(), Driver->FastReplies);
            SelfTestSequence sequence(*Driver, context_.clock, report_, [this] { SaveReport(); }, &stop_);
            sequence.OnStage = [this](SelfTestStage stage, int channel) {
                progress_.StageStarted(stage, channel, context_.clock.MonotonicMs());
                ShowProgress();
            };
            // Only a stop that came from Cancel adds the closing text; one made through
            // RequestStop alone ends the report without it.
            if (sequence.Run() == SelfTestSequence::Outcome::Stopped && cancelled_) {
                // An empty line sets the closing text apart from the results.
                report_.Append(std::string());
                report_.Append(kCancelledText);
            }
        });
        ShowRunning(false);
    }
    TestFinished = true;
}

void TSelfTestForm::ShowRunning(bool running) {
    if (running) {
        CancelButton->setText("Cancel");
        CancelButton->setEnabled(true);
        StepLabel->clear();
        ProgressBar->setValue(0);
        ProgressTimer->start();
    } else {
        ProgressTimer->stop();
    }
    ProgressPanel->setVisible(running);
}

void TSelfTestForm::ShowProgress() {
    // Without a run there is no progress to show, so a late timer tick changes nothing.
    if (!running_) return;
    StepLabel->setText(QString::fromStdString(progress_.Text()));
    ProgressBar->setValue(progress_.Permille(context_.clock.MonotonicMs()));
    // Once the putting back has begun it runs to its end.
    if (progress_.Restoring()) CancelButton->setEnabled(false);
}

void TSelfTestForm::CancelButtonClick() {
    // The button's state is tested as well, because this method is public and can be called
    // without a click: once cancelling or restoring has begun, the call does nothing.
    if (!running_ || !CancelButton->isEnabled()) return;
    cancelled_ = true;
    RequestStop();
    CancelButton->setEnabled(false);
    CancelButton->setText("Cancelling...");
}

void TSelfTestForm::RequestStop() {
    if (!running_) return;
    // The request must come before the boxes are closed: SaveReport checks it as soon as its
    // dialog returns.
    stop_.Request();
    // A box open during the run (a notice, the error box, the save dialog) holds
    // the run up until it is answered: the stop answers it as Escape would.
    CloseOpenBoxes();
}

void TSelfTestForm::SaveReport() {
    std::string name = context_.dialogs.SaveFileName(kSaveFilter, kDefaultExt);
    // A stop during the dialog counts as its Cancel.
    if (name.empty() || stop_.Requested()) return;
    // A name typed without an extension gets the default one: "report" becomes "report.rtf", while
    // "report.txt" is kept.
    if (!FilePath(name).has_extension()) name += std::string(".") + kDefaultExt;
    SaveRtfFile(name, report_.Lines());
}

void TSelfTestForm::FormCloseQuery(bool& CanClose) {
    if (TestFinished) return;
    // Refused before the message is shown, so an error raised by the box cannot let the window
    // close.
    CanClose = false;
    context_.dialogs.ShowMessage(kInProgressText);
}

void TSelfTestForm::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    Guarded(context_.dialogs, [&] { FormCloseQuery(canClose); });
    if (canClose)
        event->accept();
    else
        event->ignore();
}

}  // namespace qv
