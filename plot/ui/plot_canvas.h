// The surface the plot window's charts are drawn on. It draws at the pixel
// density of the screen it is on now: a window moved to a monitor of another
// scale (Windows scales each monitor on its own) is drawn sharp there too, not
// stretched from the density it was opened at.
#pragma once

#include <qcustomplot.h>

namespace qv {

class PlotCanvas : public QCustomPlot {
    Q_OBJECT

public:
    explicit PlotCanvas(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qv
