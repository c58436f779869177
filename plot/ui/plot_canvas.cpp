#include "plot_canvas.h"

namespace qv {

PlotCanvas::PlotCanvas(QWidget* parent) : QCustomPlot(parent) {
    // Lines and text as crisp as the platform draws them; no OpenGL (the
    // Windows build's Qt has none).
    setNoAntialiasingOnDrag(true);
    setPlottingHint(QCP::phCacheLabels, true);
    setMouseTracking(true);  // the value under the mouse, without a button held
}

void PlotCanvas::paintEvent(QPaintEvent* event) {
    // The buffer is made at the density the widget had when it was created;
    // a move to another screen changes it.
    if (!qFuzzyCompare(bufferDevicePixelRatio(), devicePixelRatioF())) {
        setBufferDevicePixelRatio(devicePixelRatioF());
        replot(rpRefreshHint);
    }
    QCustomPlot::paintEvent(event);
}

}  // namespace qv
