// Where the program's other windows appear: over the main window that owns them,
// so that they are found beside it and not at a corner of the screen.
#pragma once

#include <QPoint>
#include <QSize>

class QWidget;

namespace qv {

// The top left corner at which a window of the given outer size stands centred on
// the owner, kept on the owner's screen.
QPoint CentredOn(const QWidget& owner, const QSize& outerSize);

// Centres the window on its owner (the window of its parent) when it is first
// shown; afterwards it stays where the operator leaves it.
void CentreOnOwnerAtFirstShowing(QWidget& window);

}  // namespace qv
