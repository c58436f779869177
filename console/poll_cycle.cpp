// The poll cycle: one tick of Timer1 collects the reply to the command in flight,
// or serves the next request, or sends the next routine query.
#include <QTimer>

#include "MainUnit.h"
#include "timer_pause.h"
#include "Usful.h"
#include "driver/commands.h"
#include "plot/plot_feed.h"
#include "reply_collection.h"
#include "shared_ui/radio_group.h"
#include "selftest/SelfTestUnit.h"

namespace qv {

namespace {

constexpr int kReplyTimeoutTicks = 100;
constexpr int kIdleTicksBetweenQueries = 10;

const char* const kSelfTestPrompt =
    "To continue self test disconnect optical cable from the device and put the lid on the FC/APC adapter.";
const char* const kSerialPrompt = "Enter Serial number";

template <typename F>
class OnExit {
public:
    explicit OnExit(F f) : f_(std::move(f)) {}
    ~OnExit() { f_(); }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    F f_;
};

}  // namespace

void TMainForm::Timer1Timer() {
    if (TickRunning) return;
    TickRunning = true;
    OnExit tickOver([this] {
        TickRunning = false;
        LinkFreed();
    });

    // No line of the plot is drawn across the time the instrument was away.
    if (Driver->LinkLost || !Driver->DeviceValid) PlotNothingRead(Plot, Context.clock.Read());
    if (Reconnect->Tick()) InstrumentReturned();
    if (Driver->LinkLost) return;  // waiting for the instrument, quietly
    if (!Driver->DeviceValid) {
        Driver->ReadIdentification(std::string());
        if (!Driver->DeviceValid) return;
    }
    if (AwaitingReply && !CollectReply()) return;
    if (SelfTestRequested) RunSelfTest();
    if (CloseHeld) {
        // The run has stopped and put the instrument back: nothing more goes out.
        close();
        return;
    }
    if (SerialEntryRequested) EnterSerialNumber();
    ServeRequests();
}

// The session goes on as the operator had it: an instrument that was under remote
// control is taken back into it (the optical unit is read again once it is).
// Service mode needs the access code and is not entered by itself.
void TMainForm::InstrumentReturned() {
    AwaitingReply = false;
    ReplyBuffer.clear();
    ReplyWaitTicks = 0;
    if (Driver->RemoteBeforeLoss) ModeToggleRequested = true;
    Driver->RemoteBeforeLoss = false;
}

// The wait is counted from the command: lines that come meanwhile without
// answering it, however many, neither end it nor make it longer.
bool TMainForm::CollectReply() {
    ++ReplyWaitTicks;
    ReplyBuffer += Driver->GetLine();
    std::vector<std::string> unasked;
    const std::optional<std::string> reply = TakeReply(ReplyBuffer, CommandInFlight, unasked);
    for (const std::string& line : unasked) Driver->WriteLog("Unasked " + line);
    if (!reply) {
        if (ReplyWaitTicks > kReplyTimeoutTicks) {
            Driver->WriteLog("timeout " + ReplyBuffer);
            ReplyBuffer.clear();
            AwaitingReply = false;
            ReplyWaitTicks = 0;
            Driver->DeviceValid = false;
            RefreshDisplay();
        }
        return false;
    }
    AwaitingReply = false;
    ReplyWaitTicks = 0;
    Driver->HandleReply(*reply);
    PlotReply(Plot, *reply, *Driver, Context.clock.Read());
    RefreshDisplay();
    return true;
}

void TMainForm::RunSelfTest() {
    const TimerPause pause(*this, "the self-test");
    OnExit withdraw([this] { SelfTestRequested = false; });
    if (!Context.dialogs.Confirm(kSelfTestPrompt) || !SelfTestForm) return;

    Driver->OnModeChanged = nullptr;
    OnExit restore([this] {
        Driver->OnModeChanged = [this](TSLDriver&) { ModeChanged(); };
        setEnabled(true);
    });
    SelfTestForm->Driver = Driver.get();
    setEnabled(false);
    // Disabling the main window disables the windows it owns; the self-test
    // window stays usable, so its report can be scrolled and it can be closed.
    SelfTestForm->setEnabled(true);
    SelfTestForm->show();
    SelfTestForm->Button1Click();
}

void TMainForm::EnterSerialNumber() {
    const TimerPause pause(*this, "the serial number entry");
    OnExit done([this] { SerialEntryRequested = false; });
    std::string serial = Driver->SerialNumber;
    Context.dialogs.InputQuery(windowTitle().toStdString(), kSerialPrompt, serial);  // Cancel keeps it
    Driver->Request(cmd::SetSerialNumber(serial));
}

void TMainForm::SendRequest(const std::string& command) {
    AwaitingReply = true;
    CommandInFlight = command;
    Driver->SendLine(command);
}

void TMainForm::ServeRequests() {
    if (ModeToggleRequested) {
        ModeToggleRequested = false;
        return SendRequest(Driver->RemoteMode ? cmd::Local() : cmd::Remote(Driver->ModelName));
    }
    if (ServiceModeRequested) {
        ServiceModeRequested = false;
        return SendRequest(Driver->ServiceMode ? cmd::Local() : cmd::Service(ServiceAccessCode));
    }
    // Under local control everything else waits for remote mode; nothing is sent,
    // but an instrument unplugged meanwhile must still be noticed.
    if (!Driver->RemoteMode) return Driver->WatchLine();
    if (OpticalUnitRefreshRequested) {
        OpticalUnitRefreshRequested = false;
        PowerLimitRefreshRequested = true;
        return SendRequest(cmd::OpticalUnit());
    }
    if (PowerLimitRefreshRequested) {
        PowerLimitRefreshRequested = false;
        return SendRequest(cmd::PowerLimit());
    }
    if (!PendingCommand.empty()) return SendRequest(std::exchange(PendingCommand, std::string()));
    if (Driver->ServiceMode && !PendingServiceCommand.empty())
        return SendRequest(std::exchange(PendingServiceCommand, std::string()));
    if (!PendingSwitchArgument.empty()) return SendRequest(cmd::Switch(std::exchange(PendingSwitchArgument, std::string())));
    if (ChannelToggleRequest > 0 && Context.clock.MonotonicMs() > PowerOnDeadline)
        return SendRequest(cmd::ToggleOutput(std::exchange(ChannelToggleRequest, 0)));
    IdleTick();
}

std::string TMainForm::RoutineQuery(int kind) const {
    if (kind == 1) return cmd::ChannelStates();
    if (kind == 2 && Driver->ModelName.compare(0, 4, "QVM-") == 0) return cmd::TemperatureAndPower();
    // No parameter tab active: there is no parameter to ask for.
    if (ActiveParameter < 1 || ActiveParameter > 8) return std::string();
    const int sld = std::max(0, RadioGroup1->ItemIndex()) + 1;
    return cmd::MonitorParameter(sld, ActiveParameter);
}

void TMainForm::IdleTick() {
    if (PollTicks > kIdleTicksBetweenQueries) {
        const std::string query = RoutineQuery(PollKind);
        NextPollKind(PollKind, PollKindCount);
        if (!query.empty()) {
            SendRequest(query);
            PollTicks = 0;
        }
    }
    ++PollTicks;
    ReplyBuffer.clear();
}

}  // namespace qv
