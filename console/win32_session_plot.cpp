// Windows: the plot window needs Qt Charts, which the Windows build does not
// have, so the main window there has no "Plot" button and no Ctrl+P. The values
// are still collected (the plot data is Qt-free); only the window is missing.
// The achieved recording interval beside "Interval, s" is shown as everywhere.
#include <QLabel>

#include "MainUnit.h"
#include "shared_ui/make_control.h"

namespace qv {

// No plot window is ever made here, so there is none to delete.
void TMainForm::PlotFormDeleter::operator()(TPlotForm*) const {}

void TMainForm::CreatePlotControls() {
    AchievedIntervalLabel = Make<QLabel>(Panel3, "AchievedIntervalLabel", QRect(368, 222, 160, 17), QString());
    AchievedIntervalLabel->hide();
}

}  // namespace qv
