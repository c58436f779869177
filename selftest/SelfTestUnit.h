// The self-test window: runs the test sequence and holds its report.
#pragma once

#include <QWidget>

#include <cstddef>
#include <string>

#include "console/app_context.h"
#include "report_document.h"

class QCloseEvent;
class QTextEdit;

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
    // The close guard: refuses while a run is going on.
    void FormCloseQuery(bool& CanClose);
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
};

}  // namespace qv
