/*
 * Passes both calls to Qt, where other event handlers can run before either returns.
 */
#include "qt_host.h"

#include <QApplication>
#include <QMessageBox>

namespace qv {

void QtHost::ShowMessage(const std::string& text) {
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationName(), QString::fromStdString(text));
}

void QtHost::ProcessMessages() { QCoreApplication::processEvents(); }

}  // namespace qv
