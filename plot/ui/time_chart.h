// One chart of the plot window: a title, lines over a time axis, each on the
// value axis at the left or at the right, and their legend below, laid into a
// row of the window's plot canvas. It only draws what a PlotData holds. A line
// breaks where its series has a gap, and a value alone between two gaps shows as
// a dot.
#pragma once

#include <QMetaObject>
#include <QString>

#include <optional>
#include <vector>

#include "plot/plot_data.h"

class QCPAxis;
class QCPAxisRect;
class QCPGraph;
class QCPItemText;
class QCPItemTracer;
class QCPLegend;
class QCPMarginGroup;
class QCPTextElement;
class QCustomPlot;
class QPointF;

namespace qv {

class TimeAxisTicker;

class TimeChart {
public:
    // Adds the chart's title, plot area and legend below what `plot` holds; the
    // plot areas of one margin group keep the same left and right edges, so that
    // one moment lies at the same x in each chart.
    TimeChart(QCustomPlot& plot, QCPMarginGroup& edges, const Locale& locale);
    ~TimeChart();
    TimeChart(const TimeChart&) = delete;
    TimeChart& operator=(const TimeChart&) = delete;

    QCPAxisRect* Rect() const { return rect_; }
    QCPAxis* TimeAxis() const;

    // A line for the series of `key`, named `name` in the legend.
    void AddLine(const SeriesKey& key, const QString& name, bool rightAxis);
    // Makes line i draw another series (the parameter chosen for the SLDs).
    void SetLineKey(std::size_t i, const SeriesKey& key);
    void SetAxisTitles(const QString& left, const QString& right);
    void SetTitle(const QString& title);

    // Gives the lines their points from `from` to `to`, with at most about two
    // points per pixel of the chart's width (the lowest and highest of each),
    // and sets the axes; lines without a point there are left out of the
    // legend. The canvas is replotted by the caller, once for all its charts.
    void Draw(const PlotData& data, PlotMillis from, PlotMillis to);

    // Points handed to line i by the last Draw, and the pieces they make.
    int PointCount(std::size_t i) const;
    int PieceCount(std::size_t i) const;
    // Line i's points as drawn: key (plot time) and value; NaN between pieces.
    const QCPGraph& Graph(std::size_t i) const;

    // The drawn point nearest to a position on the canvas, within `reach`
    // pixels, and the text that tells it; none outside the plot area.
    struct Nearest {
        std::size_t line = 0;
        PlotMillis t = 0;
        double value = 0;
    };
    std::optional<Nearest> NearestPoint(const QPointF& position, double reach) const;
    // Marks a point and shows its text beside it; none hides the mark.
    void ShowMark(const std::optional<Nearest>& point, const QString& text);
    QString MarkText() const;  // empty while none is shown
    QString LineName(std::size_t i) const;
    QString LineUnit(std::size_t i) const;

private:
    struct Line {
        SeriesKey key;
        QCPGraph* graph = nullptr;  // the line, its pieces parted by NaN
        QCPGraph* alone = nullptr;  // dots for values alone between gaps
        bool right = false;
        int pieces = 0;
    };
    QCPAxis* ValueAxis(const Line& line) const;

    QCustomPlot& plot_;
    QCPTextElement* title_;
    QCPAxisRect* rect_;
    QCPLegend* legend_;
    TimeAxisTicker* ticker_;  // owned by the time axis
    QCPItemTracer* mark_;
    QCPItemText* markText_;
    std::vector<Line> lines_;
    QMetaObject::Connection relaidOut_;
};

}  // namespace qv
