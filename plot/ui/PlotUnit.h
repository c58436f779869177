// The plot window: the output power and temperature, and one recorded monitor
// value of each SLD, over time. A thin view over a PlotData: the session's, fed
// by the main window while the program runs, or a record file's, read back.
#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "shared_ui/app_context.h"
#include "plot/plot_data.h"
#include "plot/record_file.h"
#include "time_chart.h"

class QCPMarginGroup;
class QCPRange;
class QComboBox;
class QMouseEvent;
class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;

namespace qv {

class PlotCanvas;

class TPlotForm : public QWidget {
    Q_OBJECT

public:
    // The live plot of the session's data, which the caller keeps and feeds.
    TPlotForm(AppContext& context, const PlotData& session, QWidget* parent = nullptr);
    // The plot of a record file that has been read into data.
    TPlotForm(AppContext& context, std::unique_ptr<PlotData> data, const QString& fileName,
              const RecordFileSummary& summary, QWidget* parent = nullptr);
    ~TPlotForm() override;

    // --- handlers ---
    void PauseButtonClick();
    void SpanBoxChange();
    void ParameterBoxChange();
    void TimeScrollBarChange();
    void ExportCsvButtonClick();
    void SavePngButtonClick();
    void OpenFileButtonClick();
    void RedrawTimerTimer();  // live only: redraws when new points have come
    // The mouse on the charts: the wheel zooms the time axis, a drag moves it
    // (both pause a live plot), a double click returns to the span chosen (and
    // to the newest values); the point nearest the mouse is told beside it.
    void TimeAxisMovedByUser(const QCPRange& range);
    void CanvasMouseMove(QMouseEvent* event);
    void CanvasDoubleClick();

    void Redraw();

    // What the charts show: the time range and the series.
    struct Shown {
        PlotMillis from = 0;
        PlotMillis to = 0;
    };
    Shown ShownRange() const;
    std::vector<SeriesKey> ShownKeys() const;
    bool Live() const { return owned_ == nullptr; }
    bool Paused() const { return paused_; }
    // The newest data is in view and stays there as it comes.
    bool Following() const { return follow_; }
    const TimeChart& PowerChart() const { return powerChart_; }
    const TimeChart& MonitorChart() const { return monitorChart_; }
    // The text told beside the point nearest the mouse; empty when none.
    QString MarkText() const;

    QPushButton* PauseButton = nullptr;
    QComboBox* SpanBox = nullptr;
    QComboBox* ParameterBox = nullptr;
    QPushButton* OpenFileButton = nullptr;
    QPushButton* ExportCsvButton = nullptr;
    QPushButton* SavePngButton = nullptr;
    PlotCanvas* ChartsPanel = nullptr;  // both charts, drawn on one canvas
    QScrollBar* TimeScrollBar = nullptr;
    QLabel* StatusLabel = nullptr;
    QTimer* RedrawTimer = nullptr;

    static constexpr char kCsvFilter[] = "CSV|*.csv|All files|*";
    static constexpr char kPngFilter[] = "PNG|*.png|All files|*";
    static constexpr char kRecordFilter[] = "Record files|*.dat|All files|*";

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Shows the session's data when given, else the owned data.
    TPlotForm(AppContext& context, const PlotData* session, std::unique_ptr<PlotData> owned, QWidget* parent);
    void CreateControls();
    void ConnectHandlers();
    PlotMillis SpanMs() const;  // 0: everything
    PlotMillis WidthMs() const;  // the span chosen, or as zoomed; 0: everything
    PlotMillis End() const;     // the newest time there is to show
    int ChosenRow() const;
    void UpdateScrollBar();
    void ShowChosenParameter();
    std::string SavePath(const char* filter, const char* extension);

    void SetPaused(bool paused);
    QString HoverText(const TimeChart& chart, const TimeChart::Nearest& point) const;

    AppContext& context_;
    std::unique_ptr<PlotData> owned_;  // a record file's data; none for the live plot
    const PlotData& data_;
    QCPMarginGroup* edges_;  // the charts' plot areas share their left and right edges
    TimeChart powerChart_;
    TimeChart monitorChart_;
    bool paused_ = false;
    bool follow_ = true;
    bool drawing_ = false;       // the axes are being set by a drawing, not by the user
    PlotMillis viewFrom_ = 0;    // the left edge while not following
    PlotMillis zoomedWidth_ = 0;  // the width the user zoomed to; 0: the span chosen
    std::uint64_t drawnGeneration_ = 0;
    QString fileSummary_;
};

}  // namespace qv
