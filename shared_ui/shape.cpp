/*
 * Paints the figure from the stored colour; only a changed colour asks Qt for a repaint.
 */
#include "shape.h"

#include <QPainter>

namespace qv {

TShape::TShape(QWidget* parent) : TShape(Kind::Rectangle, parent) {}

TShape::TShape(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {}

void TShape::setBrushColor(const QColor& colour) {
    if (colour == brush_) return;
    brush_ = colour;
    update();
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(brush_);
    // Leaves room for the outline: in a 20 by 20 widget the box is 19 by 19, as the pen adds a
    // pixel at the right and bottom.
    const QRect box = rect().adjusted(0, 0, -1, -1);
    if (kind_ == Kind::Circle) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawEllipse(box);
    } else {
        painter.drawRect(box);
    }
}

}  // namespace qv
