// The operator's controls: each sets a request field; the poll cycle sends.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTimer>

#include <optional>

#include "MainUnit.h"
#include "timer_pause.h"
#include "driver/commands.h"
#include "lamps.h"
#include "settings/SettingsUnit.h"

namespace qv {

namespace {

constexpr int kBlinkIntervalMs = 500;

// The switch number an item of the switch list stands for, by its text, so that
// it holds whatever the number of SLDs: "SLD<n> ENABLE" -> n, "REMOTE CONTROL" -> 6,
// "POWER MONITOR" -> 7.
std::optional<int> SwitchNumber(const QString& item) {
    if (item == "REMOTE CONTROL") return 6;
    if (item == "POWER MONITOR") return 7;
    static const QString kPrefix = "SLD", kSuffix = " ENABLE";
    if (item.size() == kPrefix.size() + 1 + kSuffix.size() && item.startsWith(kPrefix) && item.endsWith(kSuffix)) {
        const int n = item.at(kPrefix.size()).digitValue();
        if (n >= 1 && n <= 4) return n;
    }
    return std::nullopt;
}

// The lamps a toggle request concerns: one SLD, or for all SLDs every fitted one.
template <typename Paint>
void ForRequestedLamps(TMainForm& form, int request, Paint paint) {
    if (request >= 1 && request <= 4) {
        paint(form.SldButtons[static_cast<std::size_t>(request)]);
        return;
    }
    const TSLDriver& driver = *form.Driver;
    for (int n = 1; n <= ReportedChannels(driver); ++n)
        if (driver.Channel(n).Installed) paint(form.SldButtons[static_cast<std::size_t>(n)]);
}

bool Reached(const Clock& clock, std::int64_t deadlineMs) { return clock.MonotonicMs() >= deadlineMs; }

bool IsAttenuationStep(const std::string& command) {
    return command.size() == 3 && command.rfind("UA", 0) == 0 && command[2] >= '0' && command[2] <= '9';
}

}  // namespace

void TMainForm::SLDsBitBtnClick(QPushButton* button) {
    const int tag = Tag(button);
    if (tag == ChannelToggleRequest) {
        // A second press withdraws the request before it goes out.
        ChannelToggleRequest = 0;
        PowerOnDeadline = Context.clock.MonotonicMs();
        return;
    }
    if (AnySldOn(*Driver)) {
        // Light is already out: no warning delay, the toggle goes at the next free tick.
        ChannelToggleRequest = tag;
        return;
    }
    // All SLDs off: switching on waits the power-on delay while the lamps blink.
    // Lamps of a request this one replaces go back to their state first.
    const QColor face = ButtonFaceColour(*this);
    for (int n = 1; n <= ReportedChannels(*Driver); ++n)
        SetButtonLamp(SldButtons[static_cast<std::size_t>(n)], ChannelLampColour(Driver->Channel(n), face));
    PowerOnDeadline = Context.clock.MonotonicMs() + PowerOnDelay;
    ChannelToggleRequest = tag;
    Timer2->setInterval(kBlinkIntervalMs);
    ForRequestedLamps(*this, tag, [this](QPushButton* lamp) { SetButtonLamp(lamp, LimeColour()); });
    BlinkPhase = true;
    Timer2->start();
}

// The buttons below lead to exchanges of their own: pressed while a blocking step
// holds the link, they wait until it is over (WhenLinkFree).
void TMainForm::RemoteBitBtnClick() {
    WhenLinkFree("Local/Remote", [this] {
        ModeToggleRequested = true;
        if (!Driver->RemoteMode) PendingSwitchArgument = "?";
    });
}

void TMainForm::ServiceModeButtonClick() {
    WhenLinkFree("Service", [this] { ServiceModeRequested = true; });
}

void TMainForm::ReportButtonClick() {
    WhenLinkFree("Self Test", [this] { SelfTestRequested = true; });
}

void TMainForm::BitBtn1Click() {
    WhenLinkFree("Serial", [this] { SerialEntryRequested = true; });
}

void TMainForm::SettingsButtonClick() {
    WhenLinkFree("Connection", [this] { SelectPort(); });
}

// The link is closed and opened again on the chosen port: a new session, for
// which nothing asked of the instrument before counts.
void TMainForm::SelectPort() {
    if (!SettingsForm) return;
    const TimerPause pause(*this, "the port selection");
    identifiedAs_.clear();
    SettingsForm->SelectPort(*Driver);
}

void TMainForm::CloseButtonClick() { close(); }

void TMainForm::SwitchesCheckListBoxClickCheck(QListWidgetItem* item) {
    if (!item) return;
    // The tick stays as the operator left it until the next status reply sets it from the device.
    if (const std::optional<int> number = SwitchNumber(item->text())) PendingSwitchArgument = std::to_string(*number);
}

void TMainForm::SwitchesButtonClick() { PendingSwitchArgument = "S"; }

void TMainForm::TrackBar1Change() {
    const int position = TrackBar1->value();
    // A step still waiting is replaced even by the device's present step, so the
    // operator's last position is the one that counts.
    if (position != Driver->Attenuation || IsAttenuationStep(PendingCommand))
        PendingCommand = cmd::SetAttenuation(position);
}

void TMainForm::Button2Click() { PendingCommand = cmd::StoreAttenuation(); }

void TMainForm::ParametersTabSetChange() {
    int n = ParametersTabSet->currentIndex() + 1;
    if (n > 8) n = 0;  // only the eight monitor parameters have tabs
    if (n >= 1) Label2->setText(QString::fromStdString(Driver->Channel(1).MonitorTable[static_cast<std::size_t>(n)].Units));
    // No value is shown for an instrument that is not there (yet, or any more).
    const bool shown = n >= 1 && Driver->DeviceValid;
    Label1->setVisible(shown);
    Label2->setVisible(shown);
    ActiveParameter = n;
}

void TMainForm::Timer2Timer() {
    BlinkPhase = !BlinkPhase;
    // Past the deadline, or with the request withdrawn or sent, the lamps show the states again.
    if (ChannelToggleRequest == 0 || Reached(Context.clock, PowerOnDeadline)) return;
    const QColor colour = BlinkPhase ? LimeColour() : ButtonFaceColour(*this);
    ForRequestedLamps(*this, ChannelToggleRequest, [this, &colour](QPushButton* lamp) { SetButtonLamp(lamp, colour); });
}

}  // namespace qv
