// The status display: brings the main window into line with the device model after
// each decoded reply. It only reads the model and writes controls and request fields.
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include "MainUnit.h"
#include "Usful.h"
#include "driver/commands.h"
#include "shared_ui/guarded.h"
#include "lamps.h"
#include "platform/formatting.h"
#include "shared_ui/radio_group.h"
#include "service/ServiceModeUnit.h"
#include "shared_ui/shape.h"

namespace qv {

namespace {

QString Text(const std::string& bytes) { return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())); }

void SetShown(std::initializer_list<QWidget*> widgets, bool shown) {
    for (QWidget* widget : widgets) widget->setVisible(shown);
}

// The large value display of the service view: the chosen parameter of the chosen SLD.
void ShowChosenParameter(TMainForm& form) {
    if (form.ActiveParameter < 1 || form.ActiveParameter > 8) {
        SetShown({form.Label1, form.Label2}, false);
        return;
    }
    // The radio group normally always has an item chosen; with none, SLD 1 stands in.
    const int sld = std::clamp(form.RadioGroup1->ItemIndex() + 1, 1, 4);
    const TSLDriver& driver = *form.Driver;
    form.Label1->setText(Text(driver.FormatParametr(sld, form.ActiveParameter, false)));
    form.Label2->setText(Text(driver.Channel(sld).MonitorTable[static_cast<std::size_t>(form.ActiveParameter)].Units));
    SetShown({form.Label1, form.Label2}, true);
}

void ShowControlMode(TMainForm& form) {
    const bool remote = form.Driver->RemoteMode;
    form.ReportButton->show();
    form.RemotePanel->setVisible(remote);
    form.StateLabel->setText(remote ? "Remote" : "Local");
    form.RemoteShape->setBrushColor(remote ? LimeColour() : ButtonFaceColour(form));
    SetShown({form.Panel7, form.PowerLabel, form.TemperatureLabel, form.SwitchesPanel, form.AttenuationPanel}, remote);
}

// "Service" and "Serial" follow the device's modes; with no device identified
// there is no mode to allow them, whatever the model kept of a device now gone.
void ShowServiceControls(TMainForm& form) {
    const TSLDriver& driver = *form.Driver;
    form.ServiceModeButton->setVisible(form.ServiceView);
    form.ServiceModeButton->setEnabled(driver.DeviceValid && driver.RemoteMode);
    form.BitBtn1->setVisible(driver.DeviceValid && driver.ServiceMode);
}

void PaintChannelLamps(TMainForm& form) {
    const TSLDriver& driver = *form.Driver;
    const QColor face = ButtonFaceColour(form);
    for (int n = 1; n <= ReportedChannels(driver); ++n) {
        const TSLDChannel& channel = driver.Channel(n);
        // While a toggle request waits, the lamps belong to the blinking.
        if (form.ChannelToggleRequest == 0) form.SetButtonLamp(form.SldButtons[n], ChannelLampColour(channel, face));
        form.LimitShapes[n]->setBrushColor(channel.CurrentLimit ? YellowColour() : face);
    }
}

QString PowerText(const TMainForm& form) {
    const TSLDriver& driver = *form.Driver;
    if (driver.Switches[7] || form.ServiceView)
        return Text("Output power " + FormatFixed1(driver.OutputPower, driver.FormatSettings) + " mW");
    return AnySldOn(driver) ? "Output power ON" : "Output power OFF";
}

void ShowMultiSldRows(TMainForm& form, int channels) {
    form.SLDsBitBtn->setProperty("Tag", 9);
    form.SLDsBitBtn->show();
    form.Label5->setText("SLDs");
    form.SldLabels[1]->setText("SLD 1");
    // Back between its arrows after a one-SLD instrument widened it.
    form.SldLabels[1]->resize(TMainForm::SldLabelWidth, form.SldLabels[1]->height());
    form.PlaceArrow(form.SldLabels[1], form.Arrows[5], false);
    form.Arrows[0]->show();
    for (int n = 1; n <= 4; ++n) {
        const auto i = static_cast<std::size_t>(n);
        SetShown({form.Arrows[i], form.Arrows[i + 4], form.LimitShapes[i], form.SldLabels[i], form.SldButtons[i]},
                 n <= channels);
    }
}

// A single SLD needs no all-SLDs row and no arrows: its one button does it all.
void ShowSingleSldRow(TMainForm& form) {
    form.SLDsBitBtn->hide();
    form.Label5->setText("");
    // With no arrows in the row, the label's text may reach towards the button.
    QLabel& label = *form.SldLabels[1];
    label.setText("SLD On/Off");
    label.resize(std::max(TMainForm::SldLabelWidth, label.fontMetrics().horizontalAdvance(label.text())), label.height());
    form.Arrows[0]->hide();
    for (std::size_t n = 1; n <= 4; ++n)
        SetShown({form.Arrows[n], form.Arrows[n + 4], form.SldButtons[n], form.LimitShapes[n], form.SldLabels[n]}, false);
    SetShown({form.SldButtons[1], form.LimitShapes[1], form.SldLabels[1]}, true);
}

void RebuildSwitchItems(TMainForm& form, int channels) {
    // Building the list is not the operator ticking it.
    const QSignalBlocker blocker(form.SwitchesCheckListBox);
    form.SwitchesCheckListBox->clear();
    QStringList names;
    for (int n = 1; n <= channels; ++n) names << QString("SLD%1 ENABLE").arg(n);
    names << "REMOTE CONTROL";
    if (form.ServiceView) names << "POWER MONITOR";
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, form.SwitchesCheckListBox);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// The button's picture as last painted; the first time, the picture it was made with.
QPixmap LampPicture(const QPushButton& button) {
    QPixmap picture = button.property("LampPicture").value<QPixmap>();
    if (picture.isNull()) picture = button.icon().pixmap(QSize(32, 16), 1.0);
    if (picture.isNull()) {
        picture = QPixmap(32, 16);
        picture.fill(Qt::transparent);
    }
    return picture;
}

// What tells one instrument from another.
std::string Identity(const TSLDriver& driver) {
    return driver.ModelName + ":" + driver.FirmwareVersion + ":" + driver.SerialNumber;
}

void SetTick(QListWidget& list, int index, bool ticked) {
    if (QListWidgetItem* item = list.item(index)) item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

void TMainForm::RefreshDisplay() {
    const TSLDriver& driver = *Driver;
    ShowServiceControls(*this);
    if (!driver.DeviceValid) {
        // Nothing that acts on a device is offered without one, and no value of a
        // device now gone is shown as if it were read.
        SetShown({PowerLabel, TemperatureLabel, Panel6, Panel7, RemotePanel, ReportButton, SwitchesPanel,
                  AttenuationPanel, Label1, Label2},
                 false);
        return;
    }
    SetShown({Panel6, Panel7, PowerLabel, TemperatureLabel}, true);
    ShowChosenParameter(*this);
    TemperatureLabel->setText(Text("Temperature " + FormatInt(driver.Temperature) + " C"));
    ShowControlMode(*this);
    InterlockShape->setBrushColor(driver.InterlockOpen ? RedColour() : ButtonFaceColour(*this));
    PaintChannelLamps(*this);

    // The switch set may only change while no light is out.
    const bool anyOn = AnySldOn(driver);
    SwitchesCheckListBox->setEnabled(!anyOn);
    SwitchesButton->setEnabled(!anyOn);

    PowerLabel->setText(PowerText(*this));

    // While the operator's attenuation waits to go out, the bar keeps the operator's position.
    if (PendingCommand.empty()) TrackBar1->setValue(driver.Attenuation);
    RefreshSwitches();
}

void TMainForm::DeviceChanged() {
    const TSLDriver& driver = *Driver;
    if (driver.DeviceValid) {
        const int channels = ReportedChannels(driver);
        setWindowTitle(Text("Quorvantidel-M   S/N " + driver.SerialNumber + "  v." + driver.FirmwareVersion));
        RebuildSwitchItems(*this, channels);
        if (channels == 1)
            ShowSingleSldRow(*this);
        else
            ShowMultiSldRows(*this, channels);
        OpticalUnitUnread = true;
        LimitPanel->setFixedHeight((LimitTitleLabel->height() + 2) * 2 * (channels + 1) + 5);
    } else {
        // A lost line is said as such: the program is waiting for the instrument.
        const QString lost = Text("Instrument disconnected - waiting for it on " + driver.PortName);
        setWindowTitle(driver.LinkLost ? lost : QStringLiteral("No valid device"));
        SetShown({Panel6, Panel7}, false);
        LinkStateLabel->setText(lost);
    }
    LinkStateLabel->setVisible(!driver.DeviceValid && driver.LinkLost);
    AwaitingReply = false;
    // An identification that finds again the instrument the requests were made for
    // (after a reply that never came, or from a stray identification line) leaves
    // the operator's requests standing. Whatever was asked of another instrument,
    // or of none, is not sent to this one.
    const bool sameInstrument = driver.DeviceValid && Identity(driver) == identifiedAs_;
    identifiedAs_ = driver.DeviceValid ? Identity(driver) : std::string();
    if (!sameInstrument) {
        ModeToggleRequested = false;
        ChannelToggleRequest = 0;
        SelfTestRequested = false;
        SerialEntryRequested = false;
        ServiceModeRequested = false;
        PendingServiceCommand.clear();
        PendingSwitchArgument.clear();
        PendingCommand.clear();
    }
    if (driver.DeviceValid && PendingCommand.empty()) PendingCommand = cmd::AttenuationRefresh();
    RefreshDisplay();
}

void TMainForm::ModeChanged() {
    const TSLDriver& driver = *Driver;
    if (OpticalUnitUnread && driver.RemoteMode) {
        OpticalUnitUnread = false;
        OpticalUnitRefreshRequested = true;
    }
    if (driver.RemoteMode && !driver.ServiceMode) PendingCommand = cmd::AttenuationRefresh();
    if (ServiceView && ServiceModeForm) {
        if (driver.LinkLost && !driver.ServiceMode && ServiceModeForm->isVisible()) TellServiceModeEnded();
        ServiceModeForm->setVisible(driver.ServiceMode);
    }
}

// The service window closes by itself when the line is lost, and the staff who
// used it must learn why. The box opens once the tick that found the loss is
// over: opened inside it, it would hold the tick, and with it the search for the
// instrument, until it is answered. One box at a time, however often the line
// comes and goes.
void TMainForm::TellServiceModeEnded() {
    if (ServiceEndedNoticeDue) return;
    ServiceEndedNoticeDue = true;
    QTimer::singleShot(0, this, [this] {
        Guarded(Context.dialogs, [this] { Context.dialogs.ShowMessage(kServiceModeEndedText); });
        ServiceEndedNoticeDue = false;
    });
}

void TMainForm::OpticalUnitChanged() {
    const TSLDriver& driver = *Driver;
    const TOpticalUnit& unit = driver.OpticalUnit;
    std::string caption = "Quorvantidel-M-" + std::to_string(unit.Wavelength);
    if (unit.Isolator) caption += "-I";
    if (unit.Attenuator) caption += "-A";
    if (unit.Modulator) caption += "-M";
    caption += "   S/N " + driver.SerialNumber + "  v." + driver.FirmwareVersion;
    setWindowTitle(Text(caption));

    // The attenuation group lies inside the window only when there is an attenuator.
    const int rowWidth = Panel4->width() + Panel7->width() + RemotePanel->width() + SwitchesPanel->width();
    SetWindowWidth(rowWidth + (unit.Attenuator ? AttenuationPanel->width() + 20 : 15));

    for (int n = 1; n <= ReportedChannels(driver); ++n) {
        const bool installed = driver.Channel(n).Installed;
        if (QListWidgetItem* item = SwitchesCheckListBox->item(n - 1))
            item->setFlags(installed ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
        SldButtons[static_cast<std::size_t>(n)]->setEnabled(installed);
    }
    if (driver.ServiceMode && ServiceModeForm) ServiceModeForm->ShowOpticalUnit();
}

void TMainForm::StatusChanged() { RefreshSwitches(); }

void TMainForm::RefreshSwitches() {
    const TSLDriver& driver = *Driver;
    const int channels = ReportedChannels(driver);
    // Setting the ticks from the model is not the operator ticking them.
    const QSignalBlocker blocker(SwitchesCheckListBox);
    for (int k = 1; k <= channels; ++k) SetTick(*SwitchesCheckListBox, k - 1, driver.Switches[static_cast<std::size_t>(k - 1)]);
    SetTick(*SwitchesCheckListBox, channels, driver.Switches[5]);
    if (ServiceView) SetTick(*SwitchesCheckListBox, channels + 1, driver.Switches[7]);
}

void TMainForm::SetButtonLamp(QPushButton* button, const QColor& colour) {
    const int tag = Tag(button);
    // Only the four SLD buttons carry a lamp; the all-SLDs button has none.
    if (tag < 0 || tag >= static_cast<int>(LampColours.size())) return;
    QColor& last = LampColours[static_cast<std::size_t>(tag)];
    if (last == colour) return;

    QPixmap picture = LampPicture(*button);
    {
        QPainter painter(&picture);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(colour);
        // The bar from (8, 3) to (12, 24), outline included; the picture's lower edge cuts it.
        painter.drawRect(QRect(8, 3, 3, 20));
    }
    button->setProperty("LampPicture", picture);
    button->setIcon(QIcon(picture));
    button->setIconSize(picture.size());
    last = colour;
}

void TMainForm::PlaceArrow(QWidget* control, TArrow* arrow, bool pointingLeft) {
    arrow->setArrowDir(pointingLeft ? TArrowDir::atLeft : TArrowDir::atRight);
    const int left = pointingLeft ? control->x() - arrow->width() - 3 : control->x() + control->width() + 3;
    // Integer division truncates toward zero, as the centring has always done.
    const int top = control->y() + (control->height() - arrow->height()) / 2;
    arrow->move(left, top);
}

}  // namespace qv
