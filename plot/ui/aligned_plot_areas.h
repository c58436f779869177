// Charts stacked one above the other whose plot areas keep the same left and
// right edges, so that one moment lies at the same x in each: a chart with
// narrower axis labels, or without a right axis, gets the difference as extra
// margin.
#pragma once

#include <QMargins>
#include <QObject>

#include <vector>

QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace qv {

class AlignedPlotAreas : public QObject {
public:
    // The charts are laid out in views of equal width; their current margins
    // are the least each keeps.
    AlignedPlotAreas(std::vector<QChart*> charts, QObject* parent);

    // Sets the margins anew from where each chart would put its plot area by itself.
    void Align();

private:
    struct Entry {
        QChart* chart;
        QMargins base;
        int extraLeft = 0;
        int extraRight = 0;
    };
    std::vector<Entry> entries_;
};

}  // namespace qv
