#include "Usful.h"

#include <QPainter>

namespace qv {

TArrow::TArrow(QWidget* owner) : QWidget(owner), pen_(owner ? owner->palette().color(QPalette::ButtonText) : QColor(Qt::black)) {
    resize(25, 9);
}

void TArrow::setArrowDir(TArrowDir dir) {
    if (dir == dir_) return;
    dir_ = dir;
    Invalidate();
}

void TArrow::setPen(const QPen& pen) {
    pen_ = pen;
    StyleChanged();
}

void TArrow::setBrush(const QBrush& brush) {
    brush_ = brush;
    StyleChanged();
}

void TArrow::StyleChanged() { Invalidate(); }

void TArrow::Invalidate() { update(); }

std::array<QPoint, 3> TArrow::Corners(TArrowDir dir, int width, int height, int penWidth) {
    const int o = penWidth / 2;
    const int w = width - penWidth;
    const int h = height - penWidth;
    switch (dir) {
        case TArrowDir::atLeft:
            return {QPoint(o, o + h / 2), QPoint(o + w, o + h), QPoint(o + w, o)};
        case TArrowDir::atRight:
            return {QPoint(o, o), QPoint(o, o + h), QPoint(o + w, o + h / 2)};
        case TArrowDir::atTop:
            return {QPoint(o + w / 2, o), QPoint(o, o + h), QPoint(o + w, o + h)};
        case TArrowDir::atBottom:
            break;
    }
    return {QPoint(o, o), QPoint(o + w / 2, o + h), QPoint(o + w, o)};
}

void TArrow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(pen_);
    painter.setBrush(brush_);
    const auto p = Corners(dir_, width(), height(), pen_.width());
    // Lines only: the brush is set on the surface but the triangle stays unfilled.
    painter.drawLine(p[0], p[1]);
    painter.drawLine(p[1], p[2]);
    painter.drawLine(p[2], p[0]);
}

void NextPollKind(int& kind, int count) {
    ++kind;
    if (kind > count) kind = 1;
}

}  // namespace qv
