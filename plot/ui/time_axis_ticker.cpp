/*
 * Fills the ticks and labels of a time axis. The range is shifted from plot time to the wall
 * clock, round times are picked there, and each is shifted back to become an axis coordinate.
 */
#include "time_axis_ticker.h"

#include <algorithm>
#include <cmath>

#include "plot/time_ticks.h"

namespace qv {

namespace {

// Room for a label such as "12:34:56 PM" and the space around it.
constexpr int kPixelsPerLabel = 110;

}  // namespace

void TimeAxisTicker::generate(const QCPRange& range, const QLocale&, QChar, int, QVector<double>& ticks,
                              QVector<double>* subTicks, QVector<QString>* tickLabels) {
    ticks.clear();
    if (subTicks) subTicks->clear();
    if (tickLabels) tickLabels->clear();
    if (!std::isfinite(range.lower) || !std::isfinite(range.upper)) return;
    // Rounded inward, so the bounds stay within the visible range: 1000.4 to 5000.7 becomes 1001
    // to 5000 before the offset is added.
    const auto from = static_cast<PlotMillis>(std::ceil(range.lower)) + wallOffset_;
    const auto to = static_cast<PlotMillis>(std::floor(range.upper)) + wallOffset_;
    const int most = std::max(2, axisLength_ / kPixelsPerLabel);
    for (const TimeTick& tick : RoundTimeTicks(from, to, most, locale_)) {
        ticks.push_back(static_cast<double>(tick.wall - wallOffset_));
        if (tickLabels) tickLabels->push_back(QString::fromStdString(tick.label));
    }
}

}  // namespace qv
