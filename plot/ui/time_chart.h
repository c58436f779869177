// One chart of the plot window: lines over a time axis, each on the value axis at
// the left or at the right. It only draws what a PlotData holds. A line breaks
// where its series has a gap (a chart line would join across a NaN point): each
// piece after a gap is a chart series of its own in the line's colour, without a
// legend entry of its own.
#pragma once

#include <QString>

#include <vector>

#include "plot/plot_data.h"

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;
class QWidget;
QT_END_NAMESPACE

namespace qv {

class TimeChart {
public:
    TimeChart(QWidget* parent, const char* name);

    QChartView* View() const { return view_; }
    QChart* Chart() const { return chart_; }

    // A line for the series of `key`, named `name` in the legend.
    void AddLine(const SeriesKey& key, const QString& name, bool rightAxis);
    // Makes line i draw another series (the parameter chosen for the SLDs).
    void SetLineKey(std::size_t i, const SeriesKey& key);
    void SetAxisTitles(const QString& left, const QString& right);
    void SetTitle(const QString& title);

    // Draws the lines from `from` to `to` with at most about one point per pixel
    // of the chart's width (the lowest and highest of every two pixels: the
    // chart strokes every point it is given on each change, so more would only
    // cost time); lines without a point there are left out of the legend.
    void Draw(const PlotData& data, PlotMillis from, PlotMillis to);

    // Points handed to line i by the last Draw, and the pieces they make.
    int PointCount(std::size_t i) const;
    int PieceCount(std::size_t i) const;

private:
    struct Line {
        SeriesKey key;
        std::vector<QLineSeries*> pieces;  // the first names the line in the legend
        bool right = false;
    };
    QLineSeries* AddPiece(Line& line);
    void ShowLine(const Line& line, bool shown);

    QChart* chart_;
    QChartView* view_;
    QDateTimeAxis* timeAxis_;
    QValueAxis* leftAxis_;
    QValueAxis* rightAxis_;
    std::vector<Line> lines_;
};

// The time of the plot (local milliseconds since the epoch of TDateTime) as a
// chart's time axis counts it: milliseconds since the Unix epoch in UTC.
qint64 ChartMillis(PlotMillis t);

}  // namespace qv
