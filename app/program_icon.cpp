/*
 * Loads the window icon from the SVG in the Qt resources.
 */
#include <QApplication>
#include <QIcon>

#include "program_start.h"

namespace qv {

void SetProgramIcon() { QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quorvantidel.svg"))); }

}  // namespace qv
