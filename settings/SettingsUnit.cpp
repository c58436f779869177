#include "SettingsUnit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>

#include <utility>

#include "config/config_keys.h"
#include "shared_ui/designed_fonts.h"
#include "shared_ui/guarded.h"
#include "driver/uSLDriverUnit.h"
#include "platform/errors.h"
#include "platform/ini_file.h"
#include "port_choices.h"

namespace qv {

namespace {

constexpr int kNameRole = Qt::UserRole + 1;

// The list shows each port's whole line; the edit field shows the name that is
// saved, so the operator sees, and may amend, exactly what "OK" keeps.
class PortListModel final : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;
    QVariant data(const QModelIndex& index, int role) const override {
        return QStandardItemModel::data(index, role == Qt::EditRole ? kNameRole : role);
    }
};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The dialog's designed place lies this far from the main window's designed
// place (540, 263); it keeps that place over the main window wherever the main
// window stands. The dialog is wider than designed, to show each port's
// description, and stands so that its centre stays where the designed one was.
constexpr QPoint kOffsetFromMainWindow(548 - 540, 459 - 263);
}  // namespace

TSettingsForm::TSettingsForm(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Settings"));
    setFont(DesignedFont());
    setFixedSize(560, 114);
    move(548, 459);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setModel(new PortListModel(ComboBox1));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setGeometry(24, 24, 425, 21);
    ComboBox1->installEventFilter(this);
    ComboBox1->lineEdit()->installEventFilter(this);

    RefreshButton = new QPushButton(QStringLiteral("Refresh"), this);
    RefreshButton->setObjectName(QStringLiteral("RefreshButton"));
    RefreshButton->setGeometry(461, 22, 75, 25);
    RefreshButton->setAutoDefault(false);
    connect(RefreshButton, &QPushButton::clicked, this, [this] { Guarded(context_.dialogs, [this] { RefreshButtonClick(); }); });

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(242, 72, 75, 25);
    OKButton->setAutoDefault(false);
    connect(OKButton, &QPushButton::clicked, this, [this] { Guarded(context_.dialogs, [this] { OKButtonClick(); }); });
}

std::string TSettingsForm::IniFileName() const { return context_.files.configFile; }

void TSettingsForm::EnumComPorts(std::vector<PortEntry>& list) { list = context_.portList.ListPorts(); }

void TSettingsForm::FormShow() { FillList(SavedPortForList()); }

void TSettingsForm::RefreshButtonClick() {
    const QString current = ComboBox1->currentText();
    FillList(SavedPortForList());
    const int entry = ComboBox1->findData(current, kNameRole, Qt::MatchFixedString);
    ComboBox1->setCurrentIndex(entry);
    if (entry < 0) ComboBox1->setEditText(current);
}

std::string TSettingsForm::SavedPortForList() {
    const bool wasOnScreen = std::exchange(onScreen_, true);
    const std::string saved = GetPortName();
    onScreen_ = wasOnScreen;
    return saved;
}

void TSettingsForm::FillList(const std::string& saved) {
    std::vector<PortEntry> listed;
    EnumComPorts(listed);
    const PortChoices choices = MakePortChoices(std::move(listed), saved);
    ComboBox1->clear();
    for (const PortChoice& choice : choices.entries) {
        ComboBox1->addItem(Q(choice.text));
        ComboBox1->setItemData(ComboBox1->count() - 1, Q(choice.name), kNameRole);
    }
    ComboBox1->setCurrentIndex(choices.chosen);
    if (choices.chosen < 0) ComboBox1->setEditText(QString());
    // The lines are longer than the field: the open list is as wide as they are.
    QAbstractItemView* view = ComboBox1->view();
    view->setMinimumWidth(view->sizeHintForColumn(0) + 2 * view->frameWidth());
}

std::string TSettingsForm::GetPortName() {
    for (;;) {
        if (unsavedChoice_) return *unsavedChoice_;
        const IniFile ini(IniFileName());
        if (ini.ValueExists(config::kComPortSection, config::kPortName))
            return ini.ReadString(config::kComPortSection, config::kPortName, "");
        if (onScreen_ || dismissed_) return std::string();
        RunModal();
    }
}

void TSettingsForm::SelectPort(TSLDriver& driver) {
    if (driver.DeviceValid) driver.Close();
    RunModal();
    // Dismissed: the program is ending, and no port is to be opened for it.
    if (dismissed_) return;
    driver.Open(GetPortName());
}

void TSettingsForm::Dismiss() {
    dismissed_ = true;
    if (isVisible()) reject();
}

void TSettingsForm::OKButtonClick() {
    const std::string name = ComboBox1->currentText().trimmed().toStdString();
    try {
        IniFile(IniFileName()).WriteString(config::kComPortSection, config::kPortName, name);
        unsavedChoice_.reset();
    } catch (const EInOutError& e) {
        // A configuration that cannot be written must not keep the operator from
        // the instrument: the choice serves this run, and the error is told once.
        unsavedChoice_ = name;
        context_.dialogs.ShowError(std::string(e.what()) + "\nThe port " + (name.empty() ? "(none)" : name) +
                                   " is used until the program ends, but it is not saved.");
    }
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
    const bool inList = watched == ComboBox1 || watched == ComboBox1->lineEdit();
    if (inList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Guarded(context_.dialogs, [this] { ComboBox1KeyPress(13); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qv
