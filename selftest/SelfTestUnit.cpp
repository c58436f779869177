#include "SelfTestUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <filesystem>
#include <stdexcept>

#include "console/guarded.h"
#include "cp1251.h"
#include "rtf_writer.h"
#include "self_test_sequence.h"

namespace qv {

namespace {
constexpr int kClientWidth = 554;
constexpr int kClientHeight = 292;
constexpr double kTabStopTwips = 2300;
constexpr double kTwipsPerInch = 1440;

QString ReportText(const std::string& line) { return QString::fromStdU16String(Cp1251ToUtf16(line)); }

QFont ReportFont() {
    QFont font("Courier New", 8);
    font.setStyleHint(QFont::TypeWriter);  // a fixed-pitch stand-in where Courier New is missing
    return font;
}

// Clears the flag and restores the editor on every way out of a run.
class RunScope {
public:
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

TSelfTestForm::TSelfTestForm(AppContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    CreateControls();
    report_.OnReset = [this] { ShowReset(); };
    report_.OnLineChanged = [this](std::size_t line) { ShowLine(line); };
}

void TSelfTestForm::CreateControls() {
    setObjectName("SelfTestForm");
    setWindowTitle("Self-test");
    setFont(QFont("Tahoma", 8));
    resize(kClientWidth, kClientHeight);
    move(0, 0);

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName("RichEdit1");
    RichEdit1->setAcceptRichText(false);
    RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RichEdit1->setFont(ReportFont());
    RichEdit1->setTabStopDistance(kTabStopTwips / kTwipsPerInch * RichEdit1->logicalDpiX());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RichEdit1);
}

void TSelfTestForm::ShowReset() { RichEdit1->clear(); }

void TSelfTestForm::ShowLine(std::size_t line) {
    QTextDocument* document = RichEdit1->document();
    QTextCursor cursor(document);
    const int number = static_cast<int>(line);
    if (number < document->blockCount()) {
        cursor = QTextCursor(document->findBlockByNumber(number));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    } else {
        cursor.movePosition(QTextCursor::End);
        while (document->blockCount() <= number) cursor.insertBlock();
    }
    cursor.insertText(ReportText(report_.Lines()[line]));
    RichEdit1->setTextCursor(cursor);
    RichEdit1->ensureCursorVisible();
}

void TSelfTestForm::Button1Click() {
    if (running_) return;
    TestFinished = false;
    stop_.Clear();
    {
        RunScope scope(running_, RichEdit1);
        Guarded(context_.dialogs, [this] {
            if (!Driver) throw std::logic_error("The self-test has no instrument driver");
            SelfTestSequence sequence(*Driver, context_.clock, report_, [this] { SaveReport(); }, &stop_);
            sequence.Run();
        });
    }
    TestFinished = true;
}

void TSelfTestForm::RequestStop() {
    if (!running_) return;
    stop_.Request();
    // A box open during the run (a notice, the error box, the save dialog) holds
    // the run up until it is answered: the stop answers it as Escape would.
    while (QWidget* box = QApplication::activeModalWidget()) {
        if (!box->close()) break;
    }
}

void TSelfTestForm::SaveReport() {
    std::string name = context_.dialogs.SaveFileName(kSaveFilter, kDefaultExt);
    // A stop during the dialog counts as its Cancel.
    if (name.empty() || stop_.Requested()) return;
    if (!std::filesystem::path(name).has_extension()) name += std::string(".") + kDefaultExt;
    SaveRtfFile(name, report_.Lines());
}

void TSelfTestForm::FormCloseQuery(bool& CanClose) {
    if (TestFinished) return;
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
