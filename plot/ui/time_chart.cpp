/*
 * Turns the series of a PlotData into QCustomPlot graphs for one chart, and finds and marks the
 * drawn point nearest a position. The constructor builds the layout, the axes and the hidden mark,
 * and AddLine gives each line two graphs, one for connected pieces and one for lone dots. Draw
 * refills both and sets the axis ranges; the point queries then read what it left in the graphs.
 * Only a change of width requests a replot here, so the caller replots after Draw or ShowMark.
 */
#include "time_chart.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "time_axis_ticker.h"

namespace qv {

namespace {

// Floor for the number of points Draw asks for: a plot area 800 pixels wide asks for 1600, one of
// 60 pixels for 200 rather than 120.
constexpr int kMinimumPoints = 200;
// The lines' colours, told apart also by those who confuse red and green.
const QColor kColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c),
                           QColor(0xd6, 0x27, 0x28)};

// 1, 2 or 5 times a power of ten, at least `rough`.
double NiceStep(double rough) {
    // For a rough step of 0.3 the power is 0.1; 0.1 and 0.2 are too small, so 0.5 is returned. The
    // argument must be above zero for the logarithm to be finite.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= rough) return m * power;
    // Reached when the rough step exceeds five times the power: 7 gives 10.
    return 10 * power;
}

// A range on round numbers around the values, with ticks on each step.
void SetRange(QCPAxis* axis, std::optional<ValueRange> range) {
    double low = 0, high = 1;
    int ticks = 5;
    if (range) {
        const double spread = range->max - range->min;
        // Equal values have no spread, so their size sets the margin, at least 0.5, which keeps
        // the step above zero. A flat 20 gets a margin of 1, a step of 0.5 and the range 19 to 21
        // with 5 ticks.
        const double margin = spread > 0 ? spread * 0.05 : std::max(0.5, std::abs(range->max) * 0.05);
        const double step = NiceStep((spread + 2 * margin) / 4);
        low = std::floor((range->min - margin) / step) * step;
        high = std::ceil((range->max + margin) / step) * step;
        ticks = static_cast<int>(std::lround((high - low) / step)) + 1;
    }
    axis->ticker()->setTickCount(ticks);
    axis->setRange(low, high);
}

// The first value sets both ends, so an axis without values stays empty and SetRange falls back to
// 0 to 1.
void Widen(std::optional<ValueRange>& range, double value) {
    if (!range) range = ValueRange{value, value};
    range->min = std::min(range->min, value);
    range->max = std::max(range->max, value);
}

// QCPGraph interrupts its line at a NaN value, so one such point between two pieces keeps them
// from being joined.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TimeChart::TimeChart(QCustomPlot& plot, QCPMarginGroup& edges, const Locale& locale)
    : plot_(plot),
      title_(new QCPTextElement(&plot, QString(), QFont(plot.font().family(), plot.font().pointSize() + 1, QFont::Bold))),
      rect_(new QCPAxisRect(&plot)),
      legend_(new QCPLegend()) {
    QCPLayoutGrid& layout = *plot.plotLayout();
    const int row = layout.rowCount();
    layout.addElement(row, 0, title_);
    layout.addElement(row + 1, 0, rect_);
    // The legend centred below, between two empty cells: a legend's own width
    // would otherwise cap the width of the whole column, and the chart's with it.
    auto* legendRow = new QCPLayoutGrid();
    layout.addElement(row + 2, 0, legendRow);
    legendRow->addElement(0, 0, new QCPLayoutElement(&plot));
    legendRow->addElement(0, 1, legend_);
    legendRow->addElement(0, 2, new QCPLayoutElement(&plot));
    // Stretch factors near zero leave the spare height to the plot area, whose row keeps the
    // default factor of 1.
    layout.setRowStretchFactor(row, 0.001);
    layout.setRowStretchFactor(row + 2, 0.001);
    rect_->setMarginGroup(QCP::msLeft | QCP::msRight, &edges);

    // The layer is looked up by name in the canvas, which the legend only knows once it has been
    // added to the layout, so this cannot move further up.
    legend_->setLayer(QStringLiteral("legend"));
    legend_->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend_->setBorderPen(Qt::NoPen);
    legend_->setBrush(Qt::NoBrush);
    legend_->setMargins(QMargins(4, 0, 4, 2));

    // Time runs along the bottom; the right axis shows its values only where a
    // line is drawn on it, yet frames every chart alike.
    QCPAxis* time = TimeAxis();
    auto ticker = QSharedPointer<TimeAxisTicker>::create(locale);
    // The axis keeps the ticker alive; giving the axis another ticker would leave this pointer
    // dangling.
    ticker_ = ticker.data();
    time->setTicker(ticker);
    QCPAxis* right = rect_->axis(QCPAxis::atRight);
    right->setVisible(true);
    right->setTickLabels(false);
    rect_->setRangeDrag(Qt::Horizontal);
    rect_->setRangeZoom(Qt::Horizontal);
    rect_->setRangeDragAxes(time, nullptr);
    rect_->setRangeZoomAxes(time, nullptr);
    // The time labels are chosen for the chart's width, which is only known once
    // the canvas is laid out: when it changed, the ticks are made again.
    relaidOut_ = QObject::connect(&plot, &QCustomPlot::afterReplot, rect_, [this] {
        // Ends the cycle: the replot queued below comes back here, and the stored length then
        // equals the width.
        if (rect_->width() == ticker_->AxisLength()) return;
        ticker_->SetAxisLength(rect_->width());
        plot_.replot(QCustomPlot::rpQueuedReplot);
    });

    mark_ = new QCPItemTracer(&plot);
    mark_->setClipAxisRect(rect_);
    mark_->setStyle(QCPItemTracer::tsCircle);
    mark_->setSize(8);
    mark_->setVisible(false);
    markText_ = new QCPItemText(&plot);
    markText_->setClipAxisRect(rect_);
    // With a parent anchor the text's position is a pixel offset from the mark, so the text
    // follows the mark wherever it goes.
    markText_->position->setParentAnchor(mark_->position);
    markText_->setPadding(QMargins(4, 2, 4, 2));
    markText_->setBrush(QColor(255, 255, 255, 230));
    markText_->setPen(QPen(Qt::gray));
    markText_->setVisible(false);
}

// The handler captures this, while its context object belongs to the canvas and can outlive the
// chart. Without the disconnect a later replot would call into a destroyed chart.
TimeChart::~TimeChart() { QObject::disconnect(relaidOut_); }

QCPAxis* TimeChart::TimeAxis() const { return rect_->axis(QCPAxis::atBottom); }

QCPAxis* TimeChart::ValueAxis(const Line& line) const {
    return rect_->axis(line.right ? QCPAxis::atRight : QCPAxis::atLeft);
}

void TimeChart::AddLine(const SeriesKey& key, const QString& name, bool rightAxis) {
    Line line{key, nullptr, nullptr, rightAxis, 0};
    // The colours repeat from the fifth line on.
    const QColor colour = kColours[lines_.size() % std::size(kColours)];
    line.graph = plot_.addGraph(TimeAxis(), ValueAxis(line));
    line.graph->setName(name);
    line.graph->setPen(QPen(colour, 1));
    // A new graph is entered in the canvas's own legend if there is one; Draw decides what the
    // chart's legend lists.
    line.graph->removeFromLegend();
    line.alone = plot_.addGraph(TimeAxis(), ValueAxis(line));
    line.alone->setLineStyle(QCPGraph::lsNone);
    line.alone->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour, colour, 5));
    line.alone->removeFromLegend();
    if (rightAxis) ValueAxis(line)->setTickLabels(true);
    lines_.push_back(line);
}

// The graphs keep the former series' points until the next Draw.
void TimeChart::SetLineKey(std::size_t i, const SeriesKey& key) { lines_.at(i).key = key; }

void TimeChart::SetAxisTitles(const QString& left, const QString& right) {
    rect_->axis(QCPAxis::atLeft)->setLabel(left);
    rect_->axis(QCPAxis::atRight)->setLabel(right);
}

void TimeChart::SetTitle(const QString& title) { title_->setText(title); }

void TimeChart::Draw(const PlotData& data, PlotMillis from, PlotMillis to) {
    // The labels read the wall clock as it was at the right edge.
    ticker_->SetWallOffset(data.Timeline().WallAt(to) - to);
    const auto maxPoints = static_cast<std::size_t>(std::max(kMinimumPoints, 2 * rect_->width()));
    std::optional<ValueRange> left, right;
    for (Line& line : lines_) {
        QVector<QCPGraphData> points, alone;
        line.pieces = 0;
        if (const TimeSeries* series = data.Series(line.key)) {
            const auto drawn = series->PointsForDrawing(from, to, maxPoints);
            for (std::size_t k = 0; k < drawn.size(); ++k) {
                const PlotPoint& p = drawn[k];
                const auto key = static_cast<double>(p.t);
                if (IsGap(p)) {
                    // A gap counts only after a value, so leading and repeated gaps add nothing:
                    // value, gap, gap, value becomes value, NaN, value, which makes two pieces.
                    if (!points.empty() && !std::isnan(points.back().value)) points.push_back(QCPGraphData(key, kNaN));
                    continue;
                }
                if (points.empty() || std::isnan(points.back().value)) {
                    ++line.pieces;
                    // A value between two gaps (or the ends) has no line to show it.
                    if (k + 1 == drawn.size() || IsGap(drawn[k + 1])) alone.push_back(QCPGraphData(key, p.value));
                }
                points.push_back(QCPGraphData(key, p.value));
                // Only values inside the range scale the axis; a point beyond an edge may be drawn
                // but does not stretch it.
                if (p.t >= from && p.t <= to) Widen(line.right ? right : left, p.value);
            }
        }
        // The true says that the points are already sorted by time, so QCustomPlot skips its sort.
        // This relies on the order PointsForDrawing returns, and the search in NearestPoint needs
        // that order too.
        line.graph->data()->set(points, true);
        line.alone->data()->set(alone, true);
        const bool shown = line.pieces > 0;
        if (shown && !legend_->hasItemWithPlottable(line.graph))
            line.graph->addToLegend(legend_);
        else if (!shown && legend_->hasItemWithPlottable(line.graph))
            line.graph->removeFromLegend(legend_);
    }
    // Setting the range emits the same signal as a drag or a zoom, so a listener has to tell the
    // two apart itself.
    TimeAxis()->setRange(static_cast<double>(from), static_cast<double>(to));
    SetRange(rect_->axis(QCPAxis::atLeft), left);
    SetRange(rect_->axis(QCPAxis::atRight), right);
}

// The NaN points that part the pieces are in the graph's data too and are left out of the count.
int TimeChart::PointCount(std::size_t i) const {
    const auto& data = *lines_.at(i).graph->data();
    return static_cast<int>(std::count_if(data.constBegin(), data.constEnd(), [](const QCPGraphData& p) { return !std::isnan(p.value); }));
}

int TimeChart::PieceCount(std::size_t i) const { return lines_.at(i).pieces; }

const QCPGraph& TimeChart::Graph(std::size_t i) const { return *lines_.at(i).graph; }

QString TimeChart::LineName(std::size_t i) const { return lines_.at(i).graph->name(); }

// The unit is the label of the line's value axis, so it is whatever SetAxisTitles last gave that
// side.
QString TimeChart::LineUnit(std::size_t i) const { return ValueAxis(lines_.at(i))->label(); }

std::optional<TimeChart::Nearest> TimeChart::NearestPoint(const QPointF& position, double reach) const {
    if (!rect_->rect().contains(position.toPoint())) return std::nullopt;
    const QCPAxis* time = TimeAxis();
    const double lo = time->pixelToCoord(position.x() - reach);
    const double hi = time->pixelToCoord(position.x() + reach);
    std::optional<Nearest> best;
    double bestDistance = reach;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const QCPGraph& graph = *lines_[i].graph;
        const QCPAxis* values = ValueAxis(lines_[i]);
        const auto& data = *graph.data();
        // Only points within reach along the time axis are measured; false leaves out the
        // neighbours just beyond it.
        for (auto it = data.findBegin(lo, false); it != data.findEnd(hi, false); ++it) {
            if (std::isnan(it->value)) continue;
            const double dx = time->coordToPixel(it->key) - position.x();
            const double dy = values->coordToPixel(it->value) - position.y();
            const double distance = std::hypot(dx, dy);
            // The limit starts at reach and shrinks with each hit. A point exactly at reach still
            // counts, and of equally near points the one met last wins.
            if (distance <= bestDistance) {
                bestDistance = distance;
                best = Nearest{i, static_cast<PlotMillis>(it->key), it->value};
            }
        }
    }
    return best;
}

void TimeChart::ShowMark(const std::optional<Nearest>& point, const QString& text) {
    mark_->setVisible(point.has_value());
    markText_->setVisible(point.has_value());
    // Hiding leaves the old text in place, which is why MarkText checks visibility first.
    if (!point) return;
    const Line& line = lines_.at(point->line);
    // One mark serves all lines, so it has to move to the value axis of the point's line; on the
    // other axis the value would land at the wrong height.
    mark_->position->setAxes(TimeAxis(), ValueAxis(line));
    mark_->position->setCoords(static_cast<double>(point->t), point->value);
    mark_->setPen(line.graph->pen());
    markText_->setText(text);
    // Beside the point, on the side with room for the text.
    const double x = TimeAxis()->coordToPixel(static_cast<double>(point->t));
    const bool leftHalf = x < rect_->left() + rect_->width() / 2;
    // Pixel coordinates grow downwards, so a smaller y is higher up.
    const bool upperHalf = ValueAxis(line)->coordToPixel(point->value) < rect_->top() + rect_->height() / 2;
    markText_->setPositionAlignment((leftHalf ? Qt::AlignLeft : Qt::AlignRight) | (upperHalf ? Qt::AlignTop : Qt::AlignBottom));
    // In the upper left quarter the text's top left corner sits 8 pixels right of and below the
    // point; elsewhere the signs flip so that the text extends towards the middle of the plot
    // area.
    markText_->position->setCoords(leftHalf ? 8 : -8, upperHalf ? 8 : -8);
}

QString TimeChart::MarkText() const { return markText_->visible() ? markText_->text() : QString(); }

}  // namespace qv
