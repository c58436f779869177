// The self-test window: runs the test sequence and holds its report.
#pragma once

#include <QWidget>

#include <cstddef>
#include <string>

#include "shared_ui/app_context.h"
#include "platform/stop_request.h"
#include "report_document.h"
#include "self_test_progress.h"

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTimer;

namespace qv {

class TSLDriver;

class TSelfTestForm : public QWidget {
    Q_OBJECT

public:
    // A window of its own, also with a parent (the main window, which it stays above).
    explicit TSelfTestForm(AppContext& context, QWidget* parent = nullptr);

    TSLDriver* Driver = nullptr;  // the main window's driver, set before each run
    bool TestFinished = false;

    // Runs the whole self-test and its save dialog; returns when they are over.
    // Never raises: an error that ends the run is shown in the error box.
    void Button1Click();
    // True from the start of Button1Click until it returns, its error box and save
    // dialog included.
    bool Running() const { return running_; }
    // Asks the run that is going on to stop after the exchange in flight: the
    // instrument is put back as it was found and the save dialog is not offered
    // (when it is open already, it is cancelled, as are other boxes open during
    // the run). Does nothing when no run is going on.
    void RequestStop();
    // The close guard: refuses while a run is going on.
    void FormCloseQuery(bool& CanClose);
    // Cancel: the run stops after the exchange in flight, the instrument is put
    // back as after an error, and the report ends with kCancelledText.
    void CancelButtonClick();
    static constexpr char kCancelledText[] = "Self-test cancelled";

    static constexpr char kInProgressText[] = "Selftest is in progress";
    // Offers the save dialog and writes the report as RTF to the file chosen.
    void SaveReport();

    const ReportDocument& Report() const { return report_; }

    QTextEdit* RichEdit1 = nullptr;
    // Below the report while a run is going on: the step, the bar, Cancel.
    QWidget* ProgressPanel = nullptr;
    QLabel* StepLabel = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* CancelButton = nullptr;
    QTimer* ProgressTimer = nullptr;  // moves the bar on within a step

    static constexpr char kSaveFilter[] = "rtf|*.rtf|All files|*";
    static constexpr char kDefaultExt[] = "rtf";

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void ShowReset();
    void ShowLine(std::size_t line);
    void ShowProgress();
    void ShowRunning(bool running);

    AppContext& context_;
    ReportDocument report_;
    bool running_ = false;
    StopRequest stop_;
    SelfTestProgress progress_;
    bool cancelled_ = false;  // the stop requested came from Cancel
};

}  // namespace qv
