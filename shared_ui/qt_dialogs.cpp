/*
 * Puts each request to a modal Qt box over the active window and turns the answer into plain
 * strings and flags. A box call blocks until its box is closed, while Qt goes on handling events;
 * CloseOpenBoxes, called from such an event, can therefore end the wait.
 */
#include "qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

namespace qv {

namespace {

QWidget* Owner() { return QApplication::activeWindow(); }
QString Title() { return QApplication::applicationName(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

void CloseOpenBoxes() {
    // Once a box has closed, the next open one becomes the active modal widget; without the break,
    // a box that refuses would be asked forever.
    while (QWidget* box = QApplication::activeModalWidget())
        if (!box->close()) break;
}

void QtDialogs::ShowMessage(const std::string& text) { QMessageBox::information(Owner(), Title(), Q(text)); }

void QtDialogs::ShowError(const std::string& text) { QMessageBox::critical(Owner(), Title(), Q(text)); }

bool QtDialogs::Confirm(const std::string& text) {
    return QMessageBox::question(Owner(), QStringLiteral("Confirm"), Q(text), QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Ok) == QMessageBox::Ok;
}

bool QtDialogs::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    bool ok = false;
    const QString text = QInputDialog::getText(Owner(), Q(caption), Q(prompt), QLineEdit::Normal, Q(value), &ok);
    if (ok) value = text.toStdString();
    return ok;
}

std::string QtDialogs::SaveFileName(const std::string& filter, const std::string& defaultExt) {
    QString path = QFileDialog::getSaveFileName(Owner(), QString(), QString(), Q(FileDialogFilter(filter)));
    // A cancelled dialog must leave before the extension is added, or the empty path would become
    // a name such as ".csv".
    if (path.isEmpty()) return std::string();
    // With "csv" as the default, "run" becomes "run.csv", while "run.txt" keeps its own suffix.
    if (!defaultExt.empty() && QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + Q(defaultExt);
    return path.toStdString();
}

std::string QtDialogs::OpenFileName(const std::string& filter, const std::string& folder) {
    return QFileDialog::getOpenFileName(Owner(), QString(), Q(folder), Q(FileDialogFilter(filter))).toStdString();
}

// Takes one name and pattern per round: "Text|*.txt;*.log|All|*" gives "Text (*.txt *.log);;All
// (*)". Semicolons in a pattern become blanks, which is how Qt parts patterns within one filter.
std::string FileDialogFilter(const std::string& filter) {
    std::string result;
    std::size_t pos = 0;
    while (pos < filter.size()) {
        const std::size_t bar = filter.find('|', pos);
        const std::string name = filter.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
        // A last name without a pattern is added bare.
        if (bar == std::string::npos) {
            result += (result.empty() ? "" : ";;") + name;
            break;
        }
        const std::size_t next = filter.find('|', bar + 1);
        std::string pattern = filter.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1);
        for (char& c : pattern)
            if (c == ';') c = ' ';
        result += (result.empty() ? "" : ";;") + name + " (" + pattern + ")";
        if (next == std::string::npos) break;
        pos = next + 1;
    }
    return result;
}

}  // namespace qv
