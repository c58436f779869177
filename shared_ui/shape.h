// A lamp: a filled rectangle or circle with a thin outline, whose fill colour the
// window changes to show a state.
#pragma once

#include <QColor>
#include <QWidget>

namespace qv {

class TShape : public QWidget {
    Q_OBJECT

public:
    enum class Kind { Rectangle, Circle };

    explicit TShape(QWidget* parent = nullptr);
    TShape(Kind kind, QWidget* parent);

    QColor brushColor() const { return brush_; }
    void setBrushColor(const QColor& colour);
    Kind kind() const { return kind_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor brush_{Qt::white};
    Kind kind_;
};

}  // namespace qv
