// Small pieces the main window is built from: the arrow control, the stepping of
// the routine query kinds and the saving of a window's state.
#pragma once

#include <QBrush>
#include <QPen>
#include <QPoint>
#include <QWidget>

#include <array>
#include <string>

#include "platform/program_dir.h"

namespace qv {

enum class TArrowDir { atLeft, atRight, atTop, atBottom };

// A triangular arrow head outlined in its own rectangle; it only draws.
class TArrow : public QWidget {
    Q_OBJECT

public:
    explicit TArrow(QWidget* owner);

    TArrowDir ArrowDir() const { return dir_; }
    void setArrowDir(TArrowDir dir);

    const QPen& Pen() const { return pen_; }
    const QBrush& Brush() const { return brush_; }
    // The arrow keeps copies: later changes to the caller's objects do not reach it.
    void setPen(const QPen& pen);
    void setBrush(const QBrush& brush);

    // The three corners, first to third, for a rectangle of width x height and a
    // pen penWidth pixels wide; the outline runs first -> second -> third -> first.
    static std::array<QPoint, 3> Corners(TArrowDir dir, int width, int height, int penWidth);

public slots:
    void StyleChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    // Asks for a repaint; every change of how the arrow looks comes through here.
    virtual void Invalidate();

private:
    QPen pen_;
    QBrush brush_{Qt::white, Qt::SolidPattern};
    TArrowDir dir_ = TArrowDir::atLeft;
};

// The next routine query kind: 1, 2, ..., count, 1, ...
void NextPollKind(int& kind, int count);

// A window's position and the texts of its named one-line edits, kept in the
// configuration file iniFileName under a section named after the window.
void RestoreFormState(QWidget& window, const std::string& iniFileName);
// Raises EInOutError when the file cannot be written.
void SaveFormState(QWidget& window, const std::string& iniFileName);

}  // namespace qv
