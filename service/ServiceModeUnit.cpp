// The service mode window: its designed layout, its creation, showing and closing.
#include "ServiceModeUnit.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

#include "console/MainUnit.h"
#include "shared_ui/designed_fonts.h"
#include "shared_ui/guarded.h"
#include "shared_ui/make_control.h"
#include "shared_ui/radio_group.h"
#include "service_values.h"
#include "value_list_editor.h"

namespace qv {

namespace {

QLabel* MakeLabel(QWidget* parent, const QRect& geometry, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

// An entry's place here is its row in the check list, because CreateControls adds them in this
// order.
const QStringList kOpticalUnitItems = {"SLD1 installed",     "SLD2 installed",          "SLD3 installed",
                                       "SLD4 installed",     "Isolator installed",      "Power monitor installed",
                                       "Attenuator installed", "Modulator installed"};

// FormCreate sets the editing rules by row number, with Serial as row 0 and Operation mode as row
// 1, so a new order here has to be followed there.
const QStringList kParametrKeys = {"Serial", "Operation mode", "Temperature", "Limit",
                                   "Current", "Ipd HP",         "Ipd LP",      "Operating time"};

}  // namespace

// The order matters: FormCreate and ConnectHandlers use the controls that CreateControls makes,
// and connecting last means that filling in the first values calls no handler. Qt::Window makes
// this a window of its own even when it has a parent.
TServiceModeForm::TServiceModeForm(TMainForm& mainForm, QWidget* parent)
    : QWidget(parent, Qt::Window), main_(mainForm) {
    CreateControls();
    FormCreate();
    ConnectHandlers();
}

TServiceModeForm::~TServiceModeForm() {
    // The driver outlives this window (the main window is made first and goes
    // last); no reply may reach a destroyed window through its events.
    if (main_.Driver) {
        main_.Driver->OnParametrChanged = nullptr;
        main_.Driver->OnPowerLimitChanged = nullptr;
    }
}

// Positions are fixed pixels relative to each control's parent, so the contents of a group box
// move with it. The window size leaves 9 pixels beside the radio group (420 + 125 = 545 of 554)
// and 8 below the bottom buttons (378 + 25 = 403 of 411).
void TServiceModeForm::CreateControls() {
    setObjectName(QStringLiteral("ServiceModeForm"));
    setWindowTitle(QStringLiteral("Service Mode"));
    setFont(DesignedFont());
    resize(554, 411);

    BitBtn1 = Make<QPushButton>(this, "BitBtn1", QRect(8, 8, 89, 25), QStringLiteral("Serial"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));

    OpticalUnitGroupBox = Make<QGroupBox>(this, "OpticalUnitGroupBox", QRect(8, 40, 209, 329), QStringLiteral("Optical Unit"));
    OpticalUnitTypeCheckListBox = Make<QListWidget>(OpticalUnitGroupBox, "OpticalUnitTypeCheckListBox", QRect(8, 18, 193, 140));
    // Without a frame and with the window's background the list looks like part of the group box.
    // The viewport needs the role as well, since the items are painted on it.
    OpticalUnitTypeCheckListBox->setFrameShape(QFrame::NoFrame);
    OpticalUnitTypeCheckListBox->setBackgroundRole(QPalette::Window);
    OpticalUnitTypeCheckListBox->viewport()->setBackgroundRole(QPalette::Window);
    for (const QString& text : kOpticalUnitItems) {
        // Naming the list as parent appends the item to it.
        auto* item = new QListWidgetItem(text, OpticalUnitTypeCheckListBox);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // Qt draws a check box only for an item that has a check state, so the flag above is not
        // enough by itself.
        item->setCheckState(Qt::Unchecked);
    }
    MakeLabel(OpticalUnitGroupBox, QRect(8, 168, 100, 13), QStringLiteral("Wavelength"));
    ouWavelengthEdit = Make<QLineEdit>(OpticalUnitGroupBox, "ouWavelengthEdit", QRect(112, 164, 89, 21));
    MakeLabel(OpticalUnitGroupBox, QRect(8, 198, 100, 13), QStringLiteral("Firmware verson"));
    ouFvEdit = Make<QLineEdit>(OpticalUnitGroupBox, "ouFvEdit", QRect(112, 194, 89, 21));
    // Disabled, so the firmware version can be shown here but not typed in.
    ouFvEdit->setEnabled(false);
    MakeLabel(OpticalUnitGroupBox, QRect(8, 228, 100, 13), QStringLiteral("Serial"));
    OuSerialEdit = Make<QLineEdit>(OpticalUnitGroupBox, "OuSerialEdit", QRect(112, 224, 89, 21));
    SetOUConfigurationButton = Make<QPushButton>(OpticalUnitGroupBox, "SetOUConfigurationButton", QRect(112, 292, 89, 25), QStringLiteral("Set"));

    ValueListEditor1 = Make<TValueListEditor>(this, "ValueListEditor1", QRect(232, 8, 175, 150), kParametrKeys);
    ValueListEditor1->SetKeyColumnWidth(85);  // the value column gets the other 86
    GetParamDataButton = Make<QPushButton>(this, "GetParamDataButton", QRect(232, 166, 89, 25), QStringLiteral("Get Data"));

    RadioGroup1 = Make<TRadioGroup>(this, "RadioGroup1", QRect(420, 8, 125, 105), QStringLiteral("RadioGroup1"));
    RadioGroup1->setItems({"SLD1", "SLD2", "SLD3", "SLD4"});
    // SLD1 is chosen from the start, so ChosenSld returns 1 before the user has picked anything.
    RadioGroup1->setItemIndex(0);

    GroupBox1 = Make<QGroupBox>(this, "GroupBox1", QRect(232, 204, 175, 65), QStringLiteral("Power limit"));
    PowerLimitLabel = Make<QLabel>(GroupBox1, "PowerLimitLabel", QRect(12, 30, 60, 13));
    Button1 = Make<QPushButton>(GroupBox1, "Button1", QRect(88, 24, 75, 25), QStringLiteral("Change"));

    SaveButton = Make<QPushButton>(this, "SaveButton", QRect(232, 378, 89, 25), QStringLiteral("Save"));
    LocalButton = Make<QPushButton>(this, "LocalButton", QRect(8, 378, 89, 25), QStringLiteral("Local"));
}

// Sets how each row of the value list may be edited. The rows from kFirstValueRow to
// kLastValueRow, both included, are read-only in place but carry a button, whose click reaches
// ValueListEditor1EditButtonClick. The operating time is made read-only and is given no button of
// its own here.
void TServiceModeForm::FormCreate() {
    // Row 1's pick list is only the lookup of the stored mode value (its index);
    // the row keeps its "..." button and gets no drop-down.
    TValueListEditor& grid = *ValueListEditor1;
    grid.ItemProps(0).EditButton = true;
    grid.ItemProps(0).ReadOnly = true;
    grid.ItemProps(0).MaxLength = 6;
    grid.ItemProps(1).EditButton = true;
    grid.ItemProps(1).PickList = {QString::fromLatin1(service::kOperationModes[0]),
                                  QString::fromLatin1(service::kOperationModes[1])};
    for (int row = service::kFirstValueRow; row <= service::kLastValueRow; ++row) {
        grid.ItemProps(row).EditButton = true;
        grid.ItemProps(row).ReadOnly = true;
    }
    grid.ItemProps(service::kOperatingTimeRow).ReadOnly = true;
}

// Each handler runs inside Guarded with the main window's dialogs. The lambdas outlive this
// method: handler is a parameter and is therefore copied, while dialogs is a reference, so
// capturing it refers to the object itself and not to a local. Passing this as the context ends
// the connections when the window is destroyed.
void TServiceModeForm::ConnectHandlers() {
    Dialogs& dialogs = main_.Context.dialogs;
    auto on = [this, &dialogs](auto* sender, auto signal, void (TServiceModeForm::*handler)()) {
        connect(sender, signal, this, [this, &dialogs, handler] { Guarded(dialogs, [&] { (this->*handler)(); }); });
    };
    on(BitBtn1, &QPushButton::clicked, &TServiceModeForm::BitBtn1Click);
    on(SetOUConfigurationButton, &QPushButton::clicked, &TServiceModeForm::SetOUConfigurationButtonClick);
    on(GetParamDataButton, &QPushButton::clicked, &TServiceModeForm::GetParamDataButtonClick);
    on(RadioGroup1, &TRadioGroup::itemIndexChanged, &TServiceModeForm::RadioGroup1Click);
    on(Button1, &QPushButton::clicked, &TServiceModeForm::Button1Click);
    on(SaveButton, &QPushButton::clicked, &TServiceModeForm::SaveButtonClick);
    on(LocalButton, &QPushButton::clicked, &TServiceModeForm::LocalButtonClick);
    on(ValueListEditor1, &TValueListEditor::editButtonClicked, &TServiceModeForm::ValueListEditor1EditButtonClick);
    // Connected by hand because this handler takes the typed key, while the helper above accepts
    // only handlers without arguments.
    connect(ValueListEditor1, &TValueListEditor::keyTyped, this,
            [this, &dialogs](char key) { Guarded(dialogs, [&] { ValueListEditor1KeyPress(key); }); });
}

// Runs at each showing by the program and sets the driver's callback anew. The callback holds this
// window's pointer, which is why the destructor has to clear it.
void TServiceModeForm::FormShow() {
    ShowOpticalUnit();
    main_.Driver->OnPowerLimitChanged = [this](TSLDriver&) { PowerLimitChanged(); };
}

// Called from closeEvent only, so destroying the window without closing it does not run the main
// window's handler.
void TServiceModeForm::FormClose() { main_.RemoteBitBtnClick(); }

void TServiceModeForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window brought back from the task bar is not shown anew.
    if (!event->spontaneous()) Guarded(main_.Context.dialogs, [this] { FormShow(); });
}

// FormClose runs before the base class handles the event, while the window is still open.
void TServiceModeForm::closeEvent(QCloseEvent* event) {
    Guarded(main_.Context.dialogs, [this] { FormClose(); });
    QWidget::closeEvent(event);
}

// Turns the zero-based choice into a channel number: index 0 gives 1 and index 3 gives 4. An index
// outside that range, such as -1, gives 0, so callers have to treat 0 as no channel.
int TServiceModeForm::ChosenSld() const {
    const int sld = RadioGroup1->ItemIndex() + 1;
    return sld >= 1 && sld <= 4 ? sld : 0;
}

}  // namespace qv
