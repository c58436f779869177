#include "window_placement.h"

#include <QEvent>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace qv {

namespace {

// Keeps the span [start, start + length) inside [low, high), or at low when it is longer.
int Within(int start, int length, int low, int high) { return std::max(low, std::min(start, high - length)); }

// Places its window at the window's first showing, before it appears on the screen.
class FirstShowingPlacement final : public QObject {
public:
    explicit FirstShowingPlacement(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Show && !placed_) {
            placed_ = true;
            if (const QWidget* parent = window_.parentWidget())
                window_.move(CentredOn(*parent->window(), window_.frameGeometry().size()));
        }
        return false;
    }

private:
    QWidget& window_;
    bool placed_ = false;
};

}  // namespace

QPoint CentredOn(const QWidget& owner, const QSize& outerSize) {
    const QRect frame = owner.frameGeometry();
    const QPoint centred(frame.x() + (frame.width() - outerSize.width()) / 2,
                         frame.y() + (frame.height() - outerSize.height()) / 2);
    const QScreen* screen = owner.screen();
    if (!screen) return centred;
    const QRect area = screen->availableGeometry();
    return {Within(centred.x(), outerSize.width(), area.left(), area.right() + 1),
            Within(centred.y(), outerSize.height(), area.top(), area.bottom() + 1)};
}

void CentreOnOwnerAtFirstShowing(QWidget& window) { new FirstShowingPlacement(window); }

}  // namespace qv
