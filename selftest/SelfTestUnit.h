// The self-test window: runs the test sequence and holds its report.
#pragma once

#include <QWidget>

#include <cstddef>
#include <string>

#include "console/app_context.h"
#include "platform/stop_request.h"
#include "report_document.h"

class QCloseEvent;
class QTextEdit;

namespace qv {

class TSLDriver;

class TSelfTestForm : public QWidget {
    Q_OBJECT

public:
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

    static constexpr char kInProgressText[] = "Selftest is in progress";
    // Offers the save dialog and writes the report as RTF to the file chosen.
    void SaveReport();

    const ReportDocument& Report() const { return report_; }

    QTextEdit* RichEdit1 = nullptr;

    static constexpr char kSaveFilter[] = "rtf|*.rtf|All files|*";
    static constexpr char kDefaultExt[] = "rtf";

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void ShowReset();
    void ShowLine(std::size_t line);

    AppContext& context_;
    ReportDocument report_;
    bool running_ = false;
    StopRequest stop_;
};

}  // namespace qv
