/*
 * Draws the outline arrows beside the SLD labels, steps the poll cycle's query kind, and carries a
 * window's position and edit texts over from one run to the next. An arrow's setters store the new
 * look and reach update() through Invalidate, so painting happens later, in paintEvent, from the
 * stored values. Saving and restoring build section and key names the same way, from Qt object
 * names, so renaming a window or edit orphans its stored values.
 */
#include "Usful.h"

#include <QLineEdit>
#include <QPainter>

#include "config/config_keys.h"
#include "platform/ini_file.h"

namespace qv {

// The pen colour is read from the owner's palette once; a later palette change does not reach it.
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

// Insets the triangle by half the pen so the stroke stays inside the widget. At 25 x 9 with a
// 1-pixel pen, o = 0, w = 24 and h = 8, so atLeft gives (0,4), (24,8), (24,0).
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

// A kind left above a reduced count also returns to 1: kind 3 with count 2 becomes 4, then 1.
void NextPollKind(int& kind, int count) {
    ++kind;
    if (kind > count) kind = 1;
}

namespace {

// The one-line edits the window's designer placed, in creation order; the line
// edits inside composite controls carry no name of ours and are left out.
QList<QLineEdit*> NamedEdits(QWidget& window) {
    QList<QLineEdit*> edits;
    for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
        const QString name = edit->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) edits.append(edit);
    }
    return edits;
}

std::string EditKey(const QLineEdit& edit) { return edit.objectName().toStdString() + config::kEditTextSuffix; }

// Where the window's frame stands in the normal state, whatever state it is in now.
QPoint NormalPosition(const QWidget& window) {
    if (!window.isMaximized() && !window.isFullScreen()) return window.pos();
    // pos() includes the frame but normalGeometry() does not. With geometry at (108,130) and pos
    // at (100,100) the offset is (8,30), so a normal geometry at (208,230) yields (200,200), which
    // move() can take.
    const QPoint frameOffset = window.geometry().topLeft() - window.pos();
    return window.normalGeometry().topLeft() - frameOffset;
}

}  // namespace

void RestoreFormState(QWidget& window, const std::string& iniFileName) {
    const IniFile ini(iniFileName);
    const std::string section = window.objectName().toStdString();
    QPoint position = window.pos();
    // Each coordinate is checked separately, so a missing one keeps its current value.
    if (ini.ValueExists(section, config::kTop)) position.setY(ini.ReadInteger(section, config::kTop, position.y()));
    if (ini.ValueExists(section, config::kLeft)) position.setX(ini.ReadInteger(section, config::kLeft, position.x()));
    window.move(position);
    for (QLineEdit* edit : NamedEdits(window)) {
        const std::string key = EditKey(*edit);
        // setText emits textChanged, so handlers already connected to the edit run during the
        // restore.
        if (ini.ValueExists(section, key)) edit->setText(QString::fromStdString(ini.ReadString(section, key, "")));
    }
}

void SaveFormState(QWidget& window, const std::string& iniFileName) {
    IniFile ini(iniFileName);
    const std::string section = window.objectName().toStdString();
    // Minimized is tested first because a window can be minimized and maximized at once.
    const int state = window.isMinimized() ? 1 : window.isMaximized() ? 2 : 0;
    ini.WriteInteger(section, config::kWindowState, state);
    const QPoint position = NormalPosition(window);
    ini.WriteInteger(section, config::kTop, position.y());
    ini.WriteInteger(section, config::kLeft, position.x());
    for (QLineEdit* edit : NamedEdits(window)) ini.WriteString(section, EditKey(*edit), edit->text().toStdString());
}

}  // namespace qv
