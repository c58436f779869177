// The main window: its designed layout, its creation, first showing and closing.
#include "MainUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTimer>

#include "Usful.h"
#include "config/config_keys.h"
#include "shared_ui/designed_fonts.h"
#include "shared_ui/guarded.h"
#include "shared_ui/make_control.h"
#include "shared_ui/qt_dialogs.h"
#include "platform/ini_file.h"
#include "shared_ui/radio_group.h"
#include "selftest/SelfTestUnit.h"
#include "settings/SettingsUnit.h"
#include "shared_ui/shape.h"

namespace qv {

namespace {

QFrame* MakePanel(QWidget* parent, const char* name, const QRect& geometry) {
    auto* panel = Make<QFrame>(parent, name, geometry);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    return panel;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& geometry, const QString& text,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = Make<QLabel>(parent, name, geometry, text);
    label->setAlignment(alignment);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QRect& geometry, const QString& text) {
    auto* button = Make<QPushButton>(parent, name, geometry, text);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// An SLD button: a picture of 32 x 16 pixels in which the window paints a lamp bar.
QPushButton* MakeSldButton(QWidget* parent, const char* name, const QRect& geometry, int tag) {
    auto* button = MakeButton(parent, name, geometry, QString());
    button->setProperty("Tag", tag);
    QPixmap picture(32, 16);
    picture.fill(parent->palette().color(QPalette::Button));
    button->setIcon(QIcon(picture));
    button->setIconSize(QSize(32, 16));
    return button;
}

TShape* MakeLamp(QWidget* parent, const char* name, const QRect& geometry) {
    auto* lamp = Make<TShape>(parent, name, geometry, TShape::Kind::Circle);
    lamp->setBrushColor(parent->palette().color(QPalette::Button));
    return lamp;
}

QFont ScaledFont(const QFont& base, int pointSize, bool bold) {
    QFont font(base);
    font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}

// The control column's rows: row 0 for all SLDs, rows 1 to 4 for the SLDs. The
// limit column beside it has one row of the same pitch per SLD under its title.
constexpr int kColumnTop = 24;
constexpr int kRowPitch = 30;
int RowTop(int row) { return kColumnTop + kRowPitch * row; }

}  // namespace

TMainForm::TMainForm(AppContext& context, QWidget* parent) : QWidget(parent), Context(context) {
    setObjectName(QStringLiteral("MainForm"));
    Driver = std::make_unique<TSLDriver>(context.port, context.clock, context.host, context.files.traceLog);
    Driver->FormatSettings = context.locale;
    Reconnect = std::make_unique<TReconnect>(*Driver, context.clock, &context.portList);
    Driver->OnDeviceChanged = [this](TSLDriver&) { DeviceChanged(); };
    Driver->OnStatusChanged = [this](TSLDriver&) { StatusChanged(); };
    Driver->OnOpticalUnitChanged = [this](TSLDriver&) { OpticalUnitChanged(); };
    Driver->OnModeChanged = [this](TSLDriver&) { ModeChanged(); };

    CreateControls();

    ParametersTabSet->blockSignals(true);
    while (ParametersTabSet->count() > 0) ParametersTabSet->removeTab(0);
    for (int n = 1; n <= 8; ++n)
        ParametersTabSet->addTab(QString::fromStdString(Driver->Channel(1).MonitorTable[static_cast<std::size_t>(n)].Name));
    ParametersTabSet->blockSignals(false);
    ParametersTabSetChange();

    Arrows[0] = new TArrow(RemotePanel);
    for (int n = 1; n <= 4; ++n) {
        Arrows[static_cast<std::size_t>(n)] = new TArrow(RemotePanel);
        Arrows[static_cast<std::size_t>(n + 4)] = new TArrow(RemotePanel);
    }
    for (std::size_t i = 0; i < Arrows.size(); ++i) Arrows[i]->setObjectName(QStringLiteral("Arrow%1").arg(i));

    ServicePanel->hide();
    PollKind = 1;

    ConnectHandlers();
    CreatePlotControls();
}

TMainForm::~TMainForm() {
    // No tick may run into a half-destroyed window.
    Timer1->stop();
    Timer2->stop();
    Timer3->stop();
    Driver->OnDeviceChanged = nullptr;
    Driver->OnStatusChanged = nullptr;
    Driver->OnOpticalUnitChanged = nullptr;
    Driver->OnModeChanged = nullptr;
}

void TMainForm::CreateControls() {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Quorvantidel"));
    setFont(DesignedFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFixedSize(774, 487);
    move(540, 263);

    // --- service view: parameter display, recording, serial number, SLD choice ---
    ServicePanel = Make<QFrame>(this, "ServicePanel", QRect(0, 0, 774, 261));
    Panel3 = MakePanel(ServicePanel, "Panel3", QRect(0, 0, 639, 261));
    ParametersTabSet = Make<QTabBar>(Panel3, "ParametersTabSet", QRect(8, 8, 623, 24));
    ParametersTabSet->setExpanding(false);
    ParametersTabSet->setDrawBase(true);
    Label1 = MakeLabel(Panel3, "Label1", QRect(16, 48, 440, 130), QStringLiteral("0"), Qt::AlignRight | Qt::AlignVCenter);
    Label1->setFont(ScaledFont(font(), 60, true));
    Label2 = MakeLabel(Panel3, "Label2", QRect(472, 88, 160, 60), QString());
    Label2->setFont(ScaledFont(font(), 28, false));
    CheckBox1 = Make<QCheckBox>(Panel3, "CheckBox1", QRect(16, 222, 200, 17), QStringLiteral("Write active parameter to file"));
    Label16 = MakeLabel(Panel3, "Label16", QRect(240, 222, 60, 17), QStringLiteral("Interval, s"));
    Edit1 = Make<QLineEdit>(Panel3, "Edit1", QRect(304, 220, 57, 21), QStringLiteral("1"));
    RecordingPausedLabel = MakeLabel(Panel3, "RecordingPausedLabel", QRect(368, 222, 263, 17), QString());
    RecordingPausedLabel->hide();
    // The recording's achieved interval, where the pause notice stands while it is shown.
    AchievedIntervalLabel = Make<QLabel>(Panel3, "AchievedIntervalLabel", QRect(368, 222, 160, 17), QString());
    AchievedIntervalLabel->hide();

    Panel2 = MakePanel(ServicePanel, "Panel2", QRect(639, 0, 135, 261));
    BitBtn1 = MakeButton(Panel2, "BitBtn1", QRect(23, 16, 89, 25), QStringLiteral("Serial"));
    RadioGroup1 = Make<TRadioGroup>(Panel2, "RadioGroup1", QRect(8, 56, 119, 129), QStringLiteral("SLD"));
    RadioGroup1->setItems({QStringLiteral("SLD 1"), QStringLiteral("SLD 2"), QStringLiteral("SLD 3"), QStringLiteral("SLD 4")});
    RadioGroup1->setItemIndex(0);
    // Service staff see that the exchanges do not wait out their fixed waits.
    FastRepliesLabel = MakeLabel(Panel2, "FastRepliesLabel", QRect(8, 200, 119, 17), QStringLiteral("Fast replies on"));
    FastRepliesLabel->hide();

    // --- user panel along the bottom ---
    UserPanel = Make<QFrame>(this, "UserPanel", QRect(0, 261, 774, 226));

    Panel1 = MakePanel(UserPanel, "Panel1", QRect(0, 0, 129, 72));
    PowerLabel = MakeLabel(Panel1, "PowerLabel", QRect(6, 14, 121, 17), QStringLiteral("Output power OFF"));
    TemperatureLabel = MakeLabel(Panel1, "TemperatureLabel", QRect(6, 40, 121, 17), QStringLiteral("Temperature 0 C"));

    Panel4 = MakePanel(UserPanel, "Panel4", QRect(0, 72, 129, 129));
    ServiceModeButton = MakeButton(Panel4, "ServiceModeButton", QRect(12, 6, 105, 25), QStringLiteral("Service"));
    SettingsButton = MakeButton(Panel4, "SettingsButton", QRect(12, 36, 105, 25), QStringLiteral("Connection"));
    ReportButton = MakeButton(Panel4, "ReportButton", QRect(12, 66, 105, 25), QStringLiteral("Self Test"));
    CloseButton = MakeButton(Panel4, "CloseButton", QRect(12, 96, 105, 25), QStringLiteral("&Close"));

    Panel6 = MakePanel(UserPanel, "Panel6", QRect(129, 0, 105, 102));
    UsbModeLabel = MakeLabel(Panel6, "UsbModeLabel", QRect(4, 6, 97, 13), QStringLiteral("USB MODE"), Qt::AlignCenter);
    UsbModeLabel->setFont(ScaledFont(font(), 8, true));
    RemoteShape = MakeLamp(Panel6, "RemoteShape", QRect(12, 28, 21, 21));
    StateLabel = MakeLabel(Panel6, "StateLabel", QRect(40, 32, 57, 13), QStringLiteral("Local"));
    RemoteBitBtn = MakeButton(Panel6, "RemoteBitBtn", QRect(8, 64, 89, 25), QStringLiteral("Local/Remote"));

    Panel7 = MakePanel(UserPanel, "Panel7", QRect(129, 102, 105, 99));
    InterlockLabel = MakeLabel(Panel7, "InterlockLabel", QRect(4, 8, 97, 30), QStringLiteral("REMOTE\nINTERLOCK"), Qt::AlignCenter);
    InterlockLabel->setFont(ScaledFont(font(), 8, true));
    InterlockShape = MakeLamp(Panel7, "InterlockShape", QRect(41, 52, 23, 23));

    // The control column: limit lamps, arrows, labels and the SLD buttons, one row each.
    RemotePanel = MakePanel(UserPanel, "RemotePanel", QRect(234, 0, 226, 203));
    auto* controlTitle = MakeLabel(RemotePanel, "ControlTitleLabel", QRect(4, 4, 218, 13), QStringLiteral("CONTROL"), Qt::AlignCenter);
    controlTitle->setFont(ScaledFont(font(), 8, true));
    LimitPanel = MakePanel(RemotePanel, "LimitPanel", QRect(8, kColumnTop, 56, 155));
    LimitTitleLabel = MakeLabel(LimitPanel, "LimitTitleLabel", QRect(2, 8, 52, 13), QStringLiteral("Service"), Qt::AlignCenter);
    Label5 = MakeLabel(RemotePanel, "Label5", QRect(96, RowTop(0) + 8, SldLabelWidth, 13), QStringLiteral("SLDs"));
    SLDsBitBtn = MakeSldButton(RemotePanel, "SLDsBitBtn", QRect(170, RowTop(0) + 2, 49, 25), 9);
    static const char* const buttonNames[] = {"SLD1BitBtn", "SLD2BitBtn", "SLD3BitBtn", "SLD4BitBtn"};
    static const char* const shapeNames[] = {"Shape3", "Shape4", "Shape5", "Shape6"};
    static const char* const labelNames[] = {"Label6", "Label7", "Label8", "Label9"};
    for (int n = 1; n <= 4; ++n) {
        const auto i = static_cast<std::size_t>(n);
        LimitShapes[i] = MakeLamp(LimitPanel, shapeNames[n - 1], QRect(21, kRowPitch * n + 8, 13, 13));
        SldLabels[i] = MakeLabel(RemotePanel, labelNames[n - 1], QRect(96, RowTop(n) + 8, SldLabelWidth, 13), QStringLiteral("SLD %1").arg(n));
        SldButtons[i] = MakeSldButton(RemotePanel, buttonNames[n - 1], QRect(170, RowTop(n) + 2, 49, 25), n);
    }

    SwitchesPanel = MakePanel(UserPanel, "SwitchesPanel", QRect(460, 0, 185, 203));
    auto* switchesTitle = MakeLabel(SwitchesPanel, "SwitchesTitleLabel", QRect(4, 4, 177, 13), QStringLiteral("SWITCHES"), Qt::AlignCenter);
    switchesTitle->setFont(ScaledFont(font(), 8, true));
    SwitchesCheckListBox = Make<QListWidget>(SwitchesPanel, "SwitchesCheckListBox", QRect(8, 24, 169, 137));
    SwitchesButton = MakeButton(SwitchesPanel, "SwitchesButton", QRect(55, 168, 75, 25), QStringLiteral("Save"));
    SwitchesPanel->hide();

    AttenuationPanel = MakePanel(UserPanel, "AttenuationPanel", QRect(645, 0, 113, 203));
    auto* attenuationTitle =
        MakeLabel(AttenuationPanel, "AttenuationTitleLabel", QRect(4, 4, 105, 13), QStringLiteral("OUTPUT POWER"), Qt::AlignCenter);
    attenuationTitle->setFont(ScaledFont(font(), 8, true));
    MakeLabel(AttenuationPanel, "MaxLabel", QRect(64, 26, 40, 13), QStringLiteral("MAX"));
    MakeLabel(AttenuationPanel, "MinLabel", QRect(64, 146, 40, 13), QStringLiteral("MIN"));
    TrackBar1 = Make<QSlider>(AttenuationPanel, "TrackBar1", QRect(24, 22, 33, 141), Qt::Vertical);
    TrackBar1->setRange(0, 9);
    TrackBar1->setPageStep(1);
    TrackBar1->setTickInterval(1);
    TrackBar1->setTickPosition(QSlider::TicksBothSides);
    TrackBar1->setInvertedAppearance(true);  // 0 (MAX) at the top, 9 (MIN) at the bottom
    TrackBar1->setInvertedControls(true);
    Button2 = MakeButton(AttenuationPanel, "Button2", QRect(8, 170, 97, 25), QStringLiteral("Set as default"));

    // Where the instrument's panels stand: while they are hidden for a lost line,
    // the window itself says why, not only its caption.
    LinkStateLabel = MakeLabel(UserPanel, "LinkStateLabel", QRect(140, 12, 500, 40), QString());
    LinkStateLabel->setWordWrap(true);
    LinkStateLabel->hide();
    // In the free strip below the panels, beside "Plot": a press that waits for
    // the link says so here.
    WaitingLabel = MakeLabel(UserPanel, "WaitingLabel", QRect(129, 204, 516, 18), QString());
    WaitingLabel->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(20);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(1000);
    Timer1->start();
    Timer2->start();
}

void TMainForm::ConnectHandlers() {
    Dialogs& dialogs = Context.dialogs;
    auto on = [this, &dialogs](auto* sender, auto signal, void (TMainForm::*handler)()) {
        connect(sender, signal, this, [this, &dialogs, handler] { Guarded(dialogs, [&] { (this->*handler)(); }); });
    };

    for (QPushButton* button : {SLDsBitBtn, SldButtons[1], SldButtons[2], SldButtons[3], SldButtons[4]})
        connect(button, &QPushButton::clicked, this, [this, &dialogs, button] { Guarded(dialogs, [&] { SLDsBitBtnClick(button); }); });
    on(RemoteBitBtn, &QPushButton::clicked, &TMainForm::RemoteBitBtnClick);
    on(ServiceModeButton, &QPushButton::clicked, &TMainForm::ServiceModeButtonClick);
    on(ReportButton, &QPushButton::clicked, &TMainForm::ReportButtonClick);
    on(BitBtn1, &QPushButton::clicked, &TMainForm::BitBtn1Click);
    on(SettingsButton, &QPushButton::clicked, &TMainForm::SettingsButtonClick);
    on(CloseButton, &QPushButton::clicked, &TMainForm::CloseButtonClick);
    on(SwitchesButton, &QPushButton::clicked, &TMainForm::SwitchesButtonClick);
    on(Button2, &QPushButton::clicked, &TMainForm::Button2Click);
    // Only a change of an item's tick is the operator ticking it: other changes
    // (enabling an item, its text) are not, and ticks set by the program go
    // through with the list's signals blocked.
    connect(SwitchesCheckListBox->model(), &QAbstractItemModel::dataChanged, this,
            [this, &dialogs](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                if (SwitchesCheckListBox->signalsBlocked() || !roles.contains(Qt::CheckStateRole)) return;
                for (int row = first.row(); row <= last.row(); ++row) {
                    QListWidgetItem* item = SwitchesCheckListBox->item(row);
                    if (item) Guarded(dialogs, [&] { SwitchesCheckListBoxClickCheck(item); });
                }
            });
    on(TrackBar1, &QSlider::valueChanged, &TMainForm::TrackBar1Change);
    on(ParametersTabSet, &QTabBar::currentChanged, &TMainForm::ParametersTabSetChange);
    on(Edit1, &QLineEdit::textChanged, &TMainForm::Edit1Change);
    on(CheckBox1, &QCheckBox::toggled, &TMainForm::CheckBox1Click);

    connect(Timer1, &QTimer::timeout, this, [this] {
        if (pollStarted_) PollTick();
    });
    on(Timer2, &QTimer::timeout, &TMainForm::Timer2Timer);
    on(Timer3, &QTimer::timeout, &TMainForm::Timer3Timer);
}

void TMainForm::PollTick() {
    Guarded(Context.dialogs, [this] { Timer1Timer(); });
}

void TMainForm::SetWindowWidth(int outerWidth) { setFixedWidth(std::max(0, outerWidth - FrameExtent)); }
void TMainForm::SetWindowHeight(int outerHeight) { setFixedHeight(std::max(0, outerHeight - FrameExtent)); }
int TMainForm::WindowWidth() const { return width() + FrameExtent; }
int TMainForm::WindowHeight() const { return height() + FrameExtent; }

void TMainForm::FormShow() {
    // The poll cycle takes over the link once the start-up connection is over,
    // however it ended.
    struct StartPollOnExit {
        TMainForm& form;
        ~StartPollOnExit() {
            form.pollStarted_ = true;
            form.startingUp_ = false;
            form.LinkFreed();
        }
    } startPoll{*this};
    startingUp_ = true;

    const std::string& iniFileName = Context.files.configFile;
    {
        const IniFile ini(iniFileName);
        ServiceView = Context.serviceViewForThisRun || ini.ReadBool(config::kServiceSection, config::kServiceView, false);
        Driver->ErrorLogEnabled = ini.ReadBool(config::kServiceSection, config::kErrLog, false);
        ServiceAccessCode = ini.ReadString(config::kServiceSection, config::kServiceCode, config::kDefaultServiceCode);
        PowerOnDelay = ini.ReadInteger(config::kSettingsSection, config::kPowerOnDelay, config::kDefaultPowerOnDelay);
        Driver->FastReplies = ini.ReadBool(config::kSettingsSection, config::kFastReplies, false);
    }
    FastRepliesLabel->setVisible(Driver->FastReplies);

    // No device is identified yet: from the first showing on, the window offers
    // only what the rules allow without one, also while the port dialog is open.
    RefreshDisplay();

    RestoreFormState(*this, iniFileName);

    const std::string portName = PortNameAtStart();
    if (startupAbandoned_) return;
    Driver->Open(portName);

    LayOutView();

    const QColor buttonFace = palette().color(QPalette::Button);
    for (int n = 1; n <= 4; ++n) {
        const auto i = static_cast<std::size_t>(n);
        SetButtonLamp(SldButtons[i], buttonFace);
        PlaceArrow(SldLabels[i], Arrows[i], true);
        PlaceArrow(SldLabels[i], Arrows[i + 4], false);
    }
    PlaceArrow(Label5, Arrows[0], false);

    RemotePanel->hide();
}

std::string TMainForm::PortNameAtStart() {
    // A port given for this run is used as it stands: the settings dialog is not
    // asked, so nothing is saved.
    if (!Context.portForThisRun.empty()) return Context.portForThisRun;
    if (SettingsForm) return SettingsForm->GetPortName();
    return IniFile(Context.files.configFile).ReadString(config::kComPortSection, config::kPortName, "");
}

void TMainForm::LayOutView() {
    if (ServiceView) {
        ServicePanel->show();
        UserPanel->move(0, ServicePanel->height());
        SetWindowWidth(Panel3->width() + Panel2->width() + 10);
        SetWindowHeight(Panel3->height() + UserPanel->height() + 10);
        PollKindCount = 3;
    } else {
        ServicePanel->hide();
        UserPanel->move(0, 0);
        SetWindowWidth(Panel4->width() + Panel7->width() + RemotePanel->width() + SwitchesPanel->width() + 15);
        SetWindowHeight(Panel4->height() + Panel1->height() + 34);
        PollKindCount = 2;
    }
}

void TMainForm::FormClose() {
    Timer1->stop();
    Driver->Close();
    SaveFormState(*this, Context.files.configFile);
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    Guarded(Context.dialogs, [this] { FormShow(); });
}

void TMainForm::TerminationRequested() {
    if (SelfTestForm && SelfTestForm->Running()) {
        CloseHeld = true;
        SelfTestForm->RequestStop();
        return;
    }
    close();
}

// Closing sends "ML" and gives the port back: in the middle of a self-test that
// would leave the instrument changed and the run going on against a closed port,
// and in the middle of a recording step it would leave the step asking a closed
// port for values.
bool TMainForm::HoldClose() {
    if (SelfTestForm && SelfTestForm->Running()) {
        // Refused; a close already held for the run's end needs no notice.
        if (!CloseHeld) Guarded(Context.dialogs, [this] { Context.dialogs.ShowMessage(TSelfTestForm::kInProgressText); });
        return true;
    }
    if (RecordingExchangesRunning) {
        CloseHeld = true;
        RecordingStop.Request();
        return true;
    }
    return false;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (HoldClose()) {
        event->ignore();
        return;
    }
    CloseHeld = false;
    windowClosed_ = true;
    // A press still waiting for the link would open it again after the close,
    // and so would a port dialog that is open now, once it returns.
    waitingPresses_.clear();
    ShowWaitingPresses();
    if (SettingsForm && !startingUp_) SettingsForm->Dismiss();
    if (startingUp_ && Driver->PortHandle == -1)
        AbandonStartup();
    else
        Guarded(Context.dialogs, [this] { FormClose(); });
    QWidget::closeEvent(event);
}

// Closed (by a termination signal) while the start-up has opened no port yet,
// while the port is being chosen or its open error is shown: there is no
// instrument to hand back and no window state that differs from the file, so
// nothing is sent or written, and the start-up's dialog and box are closed so
// that the start-up ends with them.
void TMainForm::AbandonStartup() {
    startupAbandoned_ = true;
    Timer1->stop();
    if (SettingsForm) SettingsForm->Dismiss();
    CloseOpenBoxes();
}

int TMainForm::Tag(const QPushButton* button) { return button ? button->property("Tag").toInt() : 0; }

}  // namespace qv
