#include "SettingsUnit.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>
#include <utility>

#include "console/config_keys.h"
#include "console/designed_fonts.h"
#include "console/guarded.h"
#include "driver/uSLDriverUnit.h"
#include "platform/ini_file.h"

namespace qv {

namespace {
// The dialog's designed place (660, 459) lies this far from the main window's
// designed place (540, 263); it keeps that place over the main window wherever
// the main window stands.
constexpr QPoint kOffsetFromMainWindow(660 - 540, 459 - 263);
}  // namespace

TSettingsForm::TSettingsForm(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Settings"));
    setFont(DesignedFont());
    setFixedSize(337, 114);
    move(660, 459);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->setGeometry(24, 24, 289, 21);
    ComboBox1->installEventFilter(this);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(131, 72, 75, 25);
    OKButton->setAutoDefault(false);
    connect(OKButton, &QPushButton::clicked, this, [this] { Guarded(context_.dialogs, [this] { OKButtonClick(); }); });
}

std::string TSettingsForm::IniFileName() const { return config::FilePath(context_.programDir); }

void TSettingsForm::EnumComPorts(std::vector<std::string>& list) {
    list.clear();
    if (context_.listPorts) list = context_.listPorts();
}

void TSettingsForm::FormShow() {
    std::vector<std::string> ports;
    EnumComPorts(ports);
    std::stable_sort(ports.begin(), ports.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    });
    ComboBox1->clear();
    for (const std::string& port : ports) ComboBox1->addItem(QString::fromStdString(port));

    // FormShow runs as part of a showing: the dialog counts as on screen, so a
    // missing name reads as empty here instead of showing the dialog again.
    const bool wasOnScreen = std::exchange(onScreen_, true);
    const std::string saved = GetPortName();
    onScreen_ = wasOnScreen;
    ComboBox1->setCurrentIndex(saved.empty() ? -1 : ComboBox1->findText(QString::fromStdString(saved), Qt::MatchFixedString));
}

std::string TSettingsForm::GetPortName() {
    for (;;) {
        const IniFile ini(IniFileName());
        if (ini.ValueExists(config::kComPortSection, config::kPortName))
            return ini.ReadString(config::kComPortSection, config::kPortName, "");
        if (onScreen_) return std::string();
        RunModal();
    }
}

void TSettingsForm::SelectPort(TSLDriver& driver) {
    if (driver.DeviceValid) driver.Close();
    RunModal();
    driver.Open(GetPortName());
}

void TSettingsForm::OKButtonClick() {
    IniFile(IniFileName()).WriteString(config::kComPortSection, config::kPortName, ComboBox1->currentText().toStdString());
    accept();
}

void TSettingsForm::ComboBox1KeyPress(char key) {
    if (key == 13) OKButtonClick();
}

void TSettingsForm::RunModal() {
    if (const QWidget* owner = parentWidget()) move(owner->window()->pos() + kOffsetFromMainWindow);
    onScreen_ = true;
    struct OffScreen {
        bool& flag;
        ~OffScreen() { flag = false; }
    } offScreen{onScreen_};
    ShowModalDialog();
}

void TSettingsForm::ShowModalDialog() { exec(); }

void TSettingsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Guarded(context_.dialogs, [this] { FormShow(); });
}

bool TSettingsForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ComboBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Guarded(context_.dialogs, [this] { ComboBox1KeyPress(13); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qv
