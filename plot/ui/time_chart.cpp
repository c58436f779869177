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
    auto* series = new QLineSeries();
    series->setName(name);
    chart_->addSeries(series);
    // A one-pixel line is drawn directly; a wider one is stroked point by point.
    QPen pen = series->pen();
    pen.setWidth(1);
    series->setPen(pen);
    series->attachAxis(timeAxis_);
    series->attachAxis(rightAxis ? rightAxis_ : leftAxis_);
    if (rightAxis) rightAxis_->show();
    lines_.push_back(Line{key, series, rightAxis});
}

void TimeChart::SetLineKey(std::size_t i, const SeriesKey& key) { lines_.at(i).key = key; }

void TimeChart::SetAxisTitles(const QString& left, const QString& right) {
    leftAxis_->setTitleText(left);
    rightAxis_->setTitleText(right);
}

void TimeChart::SetTitle(const QString& title) { chart_->setTitle(title); }

void TimeChart::ShowLine(const Line& line, bool shown) {
    // Each change lays the legend out anew: only when there is one.
    if (line.series->isVisible() == shown) return;
    line.series->setVisible(shown);
    for (QLegendMarker* marker : chart_->legend()->markers(line.series)) marker->setVisible(shown);
}

// Each change of a line or an axis makes the chart lay the lines out again (and
// stroke them for their outline): the lines are emptied first, the axes set,
// and only then is each line given its points, once.
void TimeChart::Draw(const PlotData& data, PlotMillis from, PlotMillis to) {
    const qint64 offset = ChartMillis(to) - to;
    const auto maxPoints = static_cast<std::size_t>(std::max(kMinimumPoints, static_cast<int>(chart_->plotArea().width())));
    std::optional<ValueRange> left, right;
    std::vector<QList<QPointF>> points(lines_.size());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        const TimeSeries* series = data.Series(line.key);
        if (!series) continue;
        for (const PlotPoint& p : series->PointsForDrawing(from, to, maxPoints)) {
            points[i].append(QPointF(static_cast<qreal>(p.t + offset), p.value));
            if (p.t >= from && p.t <= to) Widen(line.right ? right : left, p.value);
        }
    }
    for (const Line& line : lines_)
        if (line.series->count() > 0) line.series->clear();
    const QString format = TimeFormat(to - from);
    if (timeAxis_->format() != format) timeAxis_->setFormat(format);
    if (timeAxis_->tickCount() != TimeTicks(to - from)) timeAxis_->setTickCount(TimeTicks(to - from));
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(from + offset), QDateTime::fromMSecsSinceEpoch(to + offset));
    SetRange(leftAxis_, left);
    SetRange(rightAxis_, right);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        ShowLine(lines_[i], !points[i].isEmpty());
        if (!points[i].isEmpty()) lines_[i].series->replace(points[i]);
    }
}

int TimeChart::PointCount(std::size_t i) const { return static_cast<int>(lines_.at(i).series->count()); }

}  // namespace qv
