// The serial link carries one exchange at a time. Query lets waiting window
// messages run, so a button can be pressed in the middle of a blocking step; a
// press that would start exchanges of its own then waits until the step is over,
// instead of taking the link away from it, and the window shows that it waits.
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include "MainUnit.h"
#include "shared_ui/guarded.h"

namespace qv {

namespace {
constexpr char kTickHolder[] = "the exchange in progress";
constexpr char kStartupHolder[] = "the connection at start-up";
}  // namespace

bool TMainForm::LinkBusy() const { return linkHolds_ > 0 || TickRunning || startingUp_; }

void TMainForm::HoldLink(const char* step) {
    if (linkHolds_++ == 0) linkHolder_ = step;
    Timer1->stop();
    ShowWaitingPresses();
}

// Only the last step to let go starts the poll cycle again, and only while the
// window is open: a step that ends after the window closed (a dialog that
// returns after a termination signal) must not start polling a closed port.
void TMainForm::ReleaseLink() {
    if (--linkHolds_ > 0) return;
    linkHolds_ = 0;
    linkHolder_ = nullptr;
    if (windowClosed_) return;
    Timer1->start();
    LinkFreed();
}

void TMainForm::WhenLinkFree(const char* button, std::function<void()> press) {
    if (!LinkBusy() && waitingPresses_.empty()) {
        press();
        return;
    }
    const bool waiting = std::any_of(waitingPresses_.begin(), waitingPresses_.end(),
                                     [button](const WaitingPress& p) { return std::strcmp(p.button, button) == 0; });
    if (!waiting) waitingPresses_.push_back({button, std::move(press)});
    ShowWaitingPresses();
    LinkFreed();
}

void TMainForm::LinkFreed() {
    if (waitingPresses_.empty() || waitingPressesDue_ || LinkBusy()) return;
    waitingPressesDue_ = true;
    QTimer::singleShot(0, this, [this] { RunWaitingPresses(); });
}

// In the order they were pressed; a press that holds the link itself (the port
// selection) leaves the rest waiting until it is over.
void TMainForm::RunWaitingPresses() {
    waitingPressesDue_ = false;
    while (!waitingPresses_.empty() && !LinkBusy()) {
        const WaitingPress press = waitingPresses_.front();
        waitingPresses_.erase(waitingPresses_.begin());
        ShowWaitingPresses();
        Guarded(Context.dialogs, press.run);
    }
    ShowWaitingPresses();
    LinkFreed();
}

void TMainForm::ShowWaitingPresses() {
    if (waitingPresses_.empty()) {
        WaitingLabel->hide();
        unsetCursor();
        return;
    }
    QString buttons;
    for (const WaitingPress& press : waitingPresses_)
        buttons += (buttons.isEmpty() ? "\"" : ", \"") + QString::fromLatin1(press.button) + "\"";
    const char* holder = linkHolder_ ? linkHolder_ : startingUp_ ? kStartupHolder : kTickHolder;
    const QString verb = waitingPresses_.size() == 1 ? QStringLiteral("waits") : QStringLiteral("wait");
    WaitingLabel->setText(QStringLiteral("%1 %2 for %3 to end").arg(buttons, verb, QString::fromLatin1(holder)));
    WaitingLabel->show();
    // The window stays usable meanwhile: the cursor says work goes on, not that it is stuck.
    setCursor(Qt::BusyCursor);
}

}  // namespace qv
