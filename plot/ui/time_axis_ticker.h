// The time axis's ticks for QCustomPlot: on round times of the wall clock,
// labelled in the system's time format (see plot/time_ticks.h). The axis counts
// plot time; the labels read the wall clock as it was at the right edge, so the
// ticker is told the difference with each drawing.
#pragma once

#include <qcustomplot.h>

#include "platform/formatting.h"
#include "plot/time_series.h"

namespace qv {

class TimeAxisTicker : public QCPAxisTicker {
public:
    explicit TimeAxisTicker(const Locale& locale) : locale_(locale) {}

    // The wall clock's time minus the plot time, in milliseconds.
    void SetWallOffset(PlotMillis offset) { wallOffset_ = offset; }
    // About one label per this many pixels of the axis.
    void SetAxisLength(int pixels) { axisLength_ = pixels; }
    int AxisLength() const { return axisLength_; }

    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision, QVector<double>& ticks,
                  QVector<double>* subTicks, QVector<QString>* tickLabels) override;

private:
    Locale locale_;
    PlotMillis wallOffset_ = 0;
    int axisLength_ = 600;
};

}  // namespace qv
