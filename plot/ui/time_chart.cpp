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
#include <optional>

namespace qv {

namespace {

constexpr qint64 kUnixEpochDays = 25569;  // 1970-01-01 counted from 1899-12-30
constexpr qint64 kMsPerDayInt = 86400000;
constexpr qint64 kMsPerHour = 3600000;
constexpr int kMinimumPoints = 200;

// The axis format: seconds matter in a short span, the day in a long one.
QString TimeFormat(PlotMillis span) {
    if (span <= kMsPerHour) return QStringLiteral("HH:mm:ss");
    if (span <= 24 * kMsPerHour) return QStringLiteral("HH:mm");
    return QStringLiteral("d MMM HH:mm");
}

void SetRange(QValueAxis* axis, std::optional<ValueRange> range) {
    if (!range) {
        axis->setRange(0, 1);
        return;
    }
    double low = range->min, high = range->max;
    const double margin = high > low ? (high - low) * 0.05 : std::max(1.0, std::abs(high) * 0.05);
    axis->setRange(low - margin, high + margin);
    axis->applyNiceNumbers();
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
    timeAxis_->setTickCount(7);
    rightAxis_->hide();
}

void TimeChart::AddLine(const SeriesKey& key, const QString& name, bool rightAxis) {
    auto* series = new QLineSeries();
    series->setName(name);
    chart_->addSeries(series);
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
    line.series->setVisible(shown);
    for (QLegendMarker* marker : chart_->legend()->markers(line.series)) marker->setVisible(shown);
}

void TimeChart::Draw(const PlotData& data, PlotMillis from, PlotMillis to) {
    const qint64 offset = ChartMillis(to) - to;
    const auto maxPoints = static_cast<std::size_t>(std::max(kMinimumPoints, 2 * static_cast<int>(chart_->plotArea().width())));
    std::optional<ValueRange> left, right;
    for (const Line& line : lines_) {
        const TimeSeries* series = data.Series(line.key);
        QList<QPointF> points;
        if (series) {
            for (const PlotPoint& p : series->PointsForDrawing(from, to, maxPoints)) {
                points.append(QPointF(static_cast<qreal>(p.t + offset), p.value));
                if (p.t >= from && p.t <= to) Widen(line.right ? right : left, p.value);
            }
        }
        line.series->replace(points);
        ShowLine(line, !points.isEmpty());
    }
    timeAxis_->setFormat(TimeFormat(to - from));
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(from + offset), QDateTime::fromMSecsSinceEpoch(to + offset));
    SetRange(leftAxis_, left);
    SetRange(rightAxis_, right);
}

int TimeChart::PointCount(std::size_t i) const { return static_cast<int>(lines_.at(i).series->count()); }

}  // namespace qv
