#include "time_chart.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegendMarker>
#include <QLineSeries>
#include <QTimeZone>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <optional>

namespace qv {

namespace {

constexpr qint64 kUnixEpochDays = 25569;  // 1970-01-01 counted from 1899-12-30
constexpr qint64 kMsPerDayInt = 86400000;
constexpr qint64 kMsPerHour = 3600000;
constexpr int kMinimumPoints = 200;

// Ticks two minutes apart over ten minutes; a sixth of the span otherwise
// (5 or 10 minutes, 1 or 4 hours).
int TimeTicks(PlotMillis span) { return span <= 10 * 60 * 1000 ? 6 : 7; }

// The axis format: seconds matter in a short span, the day in a long one.
QString TimeFormat(PlotMillis span) {
    if (span <= kMsPerHour) return QStringLiteral("HH:mm:ss");
    if (span <= 24 * kMsPerHour) return QStringLiteral("HH:mm");
    return QStringLiteral("d MMM HH:mm");
}

// 1, 2 or 5 times a power of ten, at least `rough`.
double NiceStep(double rough) {
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= rough) return m * power;
    return 10 * power;
}

// A range on round numbers around the values, with ticks on each step. Set only
// when it differs: every change of an axis lays out every line and label again.
void SetRange(QValueAxis* axis, std::optional<ValueRange> range) {
    double low = 0, high = 1;
    int ticks = 5;
    if (range) {
        const double spread = range->max - range->min;
        const double margin = spread > 0 ? spread * 0.05 : std::max(0.5, std::abs(range->max) * 0.05);
        const double step = NiceStep((spread + 2 * margin) / 4);
        low = std::floor((range->min - margin) / step) * step;
        high = std::ceil((range->max + margin) / step) * step;
        ticks = static_cast<int>(std::lround((high - low) / step)) + 1;
    }
    if (axis->tickCount() != ticks) axis->setTickCount(ticks);
    if (axis->min() != low || axis->max() != high) axis->setRange(low, high);
}

void Widen(std::optional<ValueRange>& range, double value) {
    if (!range) range = ValueRange{value, value};
    range->min = std::min(range->min, value);
    range->max = std::max(range->max, value);
}

}  // namespace

qint64 ChartMillis(PlotMillis t) {
    const QDateTime asUtc = QDateTime::fromMSecsSinceEpoch(t - kUnixEpochDays * kMsPerDayInt, QTimeZone::utc());
    return QDateTime(asUtc.date(), asUtc.time()).toMSecsSinceEpoch();
}

TimeChart::TimeChart(QWidget* parent, const char* name)
    : chart_(new QChart()),
      view_(new QChartView(chart_, parent)),
      timeAxis_(new QDateTimeAxis()),
      leftAxis_(new QValueAxis()),
      rightAxis_(new QValueAxis()) {
    view_->setObjectName(QString::fromLatin1(name));
    view_->setRenderHint(QPainter::Antialiasing, false);
    chart_->legend()->setAlignment(Qt::AlignBottom);
    chart_->setMargins(QMargins(4, 4, 4, 4));
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(leftAxis_, Qt::AlignLeft);
    chart_->addAxis(rightAxis_, Qt::AlignRight);
    rightAxis_->hide();
}

void TimeChart::AddLine(const SeriesKey& key, const QString& name, bool rightAxis) {
    lines_.push_back(Line{key, {}, rightAxis});
    AddPiece(lines_.back())->setName(name);
    if (rightAxis) rightAxis_->show();
}

QLineSeries* TimeChart::AddPiece(Line& line) {
    auto* series = new QLineSeries();
    chart_->addSeries(series);
    // A one-pixel line is drawn directly; a wider one is stroked point by point.
    QPen pen = line.pieces.empty() ? series->pen() : line.pieces.front()->pen();
    pen.setWidth(1);
    series->setPen(pen);
    series->setBrush(pen.color());  // the point of a value that stands alone
    series->attachAxis(timeAxis_);
    series->attachAxis(line.right ? rightAxis_ : leftAxis_);
    if (!line.pieces.empty())
        for (QLegendMarker* marker : chart_->legend()->markers(series)) marker->setVisible(false);
    line.pieces.push_back(series);
    return series;
}

void TimeChart::SetLineKey(std::size_t i, const SeriesKey& key) { lines_.at(i).key = key; }

void TimeChart::SetAxisTitles(const QString& left, const QString& right) {
    leftAxis_->setTitleText(left);
    rightAxis_->setTitleText(right);
}

void TimeChart::SetTitle(const QString& title) { chart_->setTitle(title); }

void TimeChart::ShowLine(const Line& line, bool shown) {
    // Each change lays the legend out anew: only when there is one.
    QLineSeries* named = line.pieces.front();
    if (named->isVisible() == shown) return;
    named->setVisible(shown);
    for (QLegendMarker* marker : chart_->legend()->markers(named)) marker->setVisible(shown);
}

// Each change of a line or an axis makes the chart lay the lines out again (and
// stroke them for their outline): the lines are emptied first, the axes set,
// and only then is each line given its points, once.
void TimeChart::Draw(const PlotData& data, PlotMillis from, PlotMillis to) {
    // The labels read the wall clock as it was at the right edge.
    const qint64 offset = ChartMillis(data.Timeline().WallAt(to)) - to;
    const auto maxPoints = static_cast<std::size_t>(std::max(kMinimumPoints, static_cast<int>(chart_->plotArea().width())));
    std::optional<ValueRange> left, right;
    // Per line, the pieces between its gaps.
    std::vector<std::vector<QList<QPointF>>> pieces(lines_.size());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        const TimeSeries* series = data.Series(line.key);
        if (!series) continue;
        bool broken = true;
        for (const PlotPoint& p : series->PointsForDrawing(from, to, maxPoints)) {
            if (IsGap(p)) {
                broken = true;
                continue;
            }
            if (broken) pieces[i].emplace_back();
            broken = false;
            pieces[i].back().append(QPointF(static_cast<qreal>(p.t + offset), p.value));
            if (p.t >= from && p.t <= to) Widen(line.right ? right : left, p.value);
        }
    }
    for (const Line& line : lines_)
        for (QLineSeries* piece : line.pieces)
            if (piece->count() > 0) piece->clear();
    const QString format = TimeFormat(to - from);
    if (timeAxis_->format() != format) timeAxis_->setFormat(format);
    if (timeAxis_->tickCount() != TimeTicks(to - from)) timeAxis_->setTickCount(TimeTicks(to - from));
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(from + offset), QDateTime::fromMSecsSinceEpoch(to + offset));
    SetRange(leftAxis_, left);
    SetRange(rightAxis_, right);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        Line& line = lines_[i];
        ShowLine(line, !pieces[i].empty());
        while (line.pieces.size() < pieces[i].size()) AddPiece(line);
        for (std::size_t k = 0; k < pieces[i].size(); ++k) {
            // A value alone between two gaps has no line to show it: its point shows.
            const bool alone = pieces[i][k].size() == 1;
            if (line.pieces[k]->pointsVisible() != alone) line.pieces[k]->setPointsVisible(alone);
            line.pieces[k]->replace(pieces[i][k]);
        }
    }
}

int TimeChart::PointCount(std::size_t i) const {
    int count = 0;
    for (const QLineSeries* piece : lines_.at(i).pieces) count += static_cast<int>(piece->count());
    return count;
}

int TimeChart::PieceCount(std::size_t i) const {
    const auto& pieces = lines_.at(i).pieces;
    return static_cast<int>(std::count_if(pieces.begin(), pieces.end(), [](const QLineSeries* p) { return p->count() > 0; }));
}

}  // namespace qv
