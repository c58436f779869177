// Windows: the plot window needs Qt Charts, which the Windows build does not
// have, so the main window there has no "Plot" button and no Ctrl+P. The values
// are still collected (the plot data is Qt-free); only the window is missing.
#include "MainUnit.h"

namespace qv {

// No plot window is ever made here, so there is none to delete.
void TMainForm::PlotFormDeleter::operator()(TPlotForm*) const {}

// No plot button or shortcut to make.
void TMainForm::CreatePlotControls() {}

}  // namespace qv
