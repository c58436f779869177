#include "aligned_plot_areas.h"

#include <QChart>

#include <algorithm>
#include <cmath>

namespace qv {
namespace {

// The space left of and right of the plot area, without any extra margin.
int NaturalLeft(const QChart& chart, int extra) {
    return static_cast<int>(std::lround(chart.plotArea().left())) - extra;
}
int NaturalRight(const QChart& chart, int extra) {
    return static_cast<int>(std::lround(chart.size().width() - chart.plotArea().right())) - extra;
}

}  // namespace

AlignedPlotAreas::AlignedPlotAreas(std::vector<QChart*> charts, QObject* parent) : QObject(parent) {
    for (QChart* chart : charts) {
        entries_.push_back(Entry{chart, chart->margins()});
        connect(chart, &QChart::plotAreaChanged, this, [this] {
            // Only the looks are at stake: a failure leaves the charts as they are.
            try {
                Align();
            } catch (...) {
            }
        });
    }
}

// Each change of margins lays the chart out again and comes back here; the
// natural insets are unchanged then, so the margins stay and it ends.
void AlignedPlotAreas::Align() {
    int left = 0;
    int right = 0;
    for (const Entry& e : entries_) {
        left = std::max(left, NaturalLeft(*e.chart, e.extraLeft));
        right = std::max(right, NaturalRight(*e.chart, e.extraRight));
    }
    for (Entry& e : entries_) {
        const int extraLeft = left - NaturalLeft(*e.chart, e.extraLeft);
        const int extraRight = right - NaturalRight(*e.chart, e.extraRight);
        if (extraLeft == e.extraLeft && extraRight == e.extraRight) continue;
        e.extraLeft = extraLeft;
        e.extraRight = extraRight;
        e.chart->setMargins(e.base + QMargins(extraLeft, 0, extraRight, 0));
    }
}

}  // namespace qv
