/*
 * Drives an instrument through a fixed series of commands and writes the findings to a report.
 * Send carries each exchange: the reply is decoded into the driver's model, and the steps read the
 * model, so a query has to precede the lines that use its values. Settings to be put back are
 * noted in saved_ before they are changed; Restore uses them at the regular end, RestoreAfterError
 * on an early one. A stop and a lost line travel as exceptions up to Run, which turns them into an
 * Outcome.
 */
#include "self_test_sequence.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "driver/commands.h"
#include "platform/formatting.h"

namespace qv {

namespace {
constexpr int kServiceBlockRows = 10;
constexpr int kMeasuredBlockRows = 9;
constexpr int kSingleChannelBlockRows = 11;
constexpr int kMonitorRows = 8;
constexpr int kCurrentLimitRow = 10;
constexpr int kEnableSwitchCount = 4;  // the switches compared at the end, whatever the channel count

// Thrown at the exchange after a stop was requested; ends the run like an error.
struct RunStopped {};
// Thrown at the exchange that finds the instrument's line lost.
struct InstrumentLost {};

std::string N(long long value) { return FormatInt(value); }
// Rounds up, so a gap of 1 ms reads as 1 second and one of 1001 ms as 2.
long long WholeSecondsUp(std::int64_t ms) { return (ms + 999) / 1000; }
std::string Installed(bool fitted) { return fitted ? " installed" : " not installed"; }
}  // namespace

SelfTestSequence::SelfTestSequence(TSLDriver& driver, Clock& clock, ReportDocument& report,
                                   std::function<void()> save, const StopRequest* stop)
    : driver_(driver), clock_(clock), report_(report), save_(std::move(save)), stop_(stop) {}

// A lost line skips the restoring, since nothing more can be sent; a stop or an error restores
// first. The restoring is noexcept and tells of a loss through lost_, so a stopped run can still
// end as Lost.
SelfTestSequence::Outcome SelfTestSequence::Run() {
    saved_ = Saved{};
    stabilisationSeconds_ = {};
    restoring_ = false;
    lost_ = false;
    unanswered_ = 0;
    try {
        RunSteps();
    } catch (const InstrumentLost&) {
        ReportLoss();
        return Outcome::Lost;
    } catch (const RunStopped&) {
        RestoreAfterError();
        if (lost_) {
            ReportLoss();
            return Outcome::Lost;
        }
        return Outcome::Stopped;
    } catch (...) {
        RestoreAfterError();
        if (lost_) ReportLoss();
        throw;
    }
    return Outcome::Finished;
}

// A reply counts as an answer only if it holds a line feed. An unanswered query does not end the
// run: it is counted, and the steps go on with whatever the model holds. The loss is checked on
// both sides of the exchange, so nothing is sent on a line known to be lost and no step reads the
// model after losing it.
bool SelfTestSequence::Send(const std::string& command) {
    StopIfRequested();
    EndIfLost();
    const std::string reply = driver_.QueryAnswer(command);
    const bool answered = reply.find('\n') != std::string::npos;
    if (!answered) ++unanswered_;
    driver_.HandleReply(reply);
    EndIfLost();
    return answered;
}

// A lost line is closed at once; the instrument that comes back starts afresh
// under local control, so whatever the run would still send would be sent to an
// instrument that is not in the state the run knows.
void SelfTestSequence::EndIfLost() const {
    if (driver_.LinkLost) throw InstrumentLost{};
}

// A loss before remote control was taken gives kLostText alone; the second line needs a run that
// had gone on to change the instrument.
void SelfTestSequence::ReportLoss() {
    report_.Append(std::string());
    report_.Append(kLostText);
    if (saved_.changed && !saved_.putBack) report_.Append(kNotPutBackText);
    // The control mode to take back on the return is the one the run found, not
    // the remote control the run took for itself.
    if (saved_.remoteKnown) driver_.RemoteBeforeLoss = saved_.remote;
}

// While restoring_ is set the request is ignored. Otherwise a stop that still stands would throw
// again at the first command that puts the instrument back.
void SelfTestSequence::StopIfRequested() const {
    if (stop_ && !restoring_ && stop_->Requested()) throw RunStopped{};
}

void SelfTestSequence::Stage(SelfTestStage stage, int channel) noexcept {
    if (!OnStage) return;
    try {
        OnStage(stage, channel);
    } catch (...) {
        // Showing how far the run has come must not end it.
    }
}

int SelfTestSequence::ChannelCount() const { return std::clamp(driver_.ChannelCount, 0, 4); }

void SelfTestSequence::RunSteps() {
    report_.Reset();
    report_.Append(DateTimeToStr(clock_.Now(), driver_.FormatSettings));
    Stage(SelfTestStage::Identification);
    Identify();
    if (TakeRemoteControl()) {
        // Set before the first Preparation command, so an error or a stop from here on makes
        // RestoreAfterError do its work.
        saved_.restoreDue = true;
        saved_.changed = true;
        Stage(SelfTestStage::Preparation);
        Send(cmd::StatusQuery());
        // Copied before DeactivateChannels toggles them. The known flag follows the copy, so an
        // error in the status query keeps the switches out of the restoring.
        for (int k = 0; k < kEnableSwitchCount; ++k) saved_.enableSwitches[k] = driver_.Switches[k];
        saved_.switchesKnown = true;
        Send(cmd::ChannelStates());
        SwitchAllOffIfAnyOn();
        DeactivateChannels();
        Stage(SelfTestStage::OpticalUnit);
        ReportOpticalUnit();
        Stage(SelfTestStage::ServiceParameters);
        ReportServiceParameters();
        Stage(SelfTestStage::PowerLimit);
        ReportPowerLimit();
        ReportAttenuation();
        Stage(SelfTestStage::MeasuredParameters);
        ReportMeasuredParameters();
        report_.Append(std::string());
        StabiliseChannels();
        // The outputs are measured at attenuation 0; ReportAttenuation has already saved the value
        // to send back.
        if (driver_.OpticalUnit.Attenuator) Send(cmd::SetAttenuation(0));
        MeasureSingleChannels();
        Stage(SelfTestStage::AllOutputs);
        MeasureAllChannels();
        Restore();
    }
    // Restore ignores stop requests, so one made meanwhile takes effect here, before the save
    // dialog. By then restoreDue is false and RestoreAfterError sends nothing.
    StopIfRequested();
    if (unanswered_ > 0) {
        report_.Append(std::string());
        report_.Append(UnansweredText(unanswered_));
    }
    if (save_) save_();
}

void SelfTestSequence::Identify() {
    Send(cmd::Identify());
    report_.Append(driver_.ModelName + " #" + driver_.SerialNumber + " v. " + driver_.FirmwareVersion);
}

// Success is judged by the mode the model shows after the exchange. On failure the run skips the
// measurements but still goes on to the save step.
bool SelfTestSequence::TakeRemoteControl() {
    saved_.remote = driver_.RemoteMode;
    saved_.remoteKnown = true;
    if (!saved_.remote) Send(cmd::RemoteUsb());
    if (driver_.RemoteMode) return true;
    report_.Append(std::string());
    report_.Append("USB mode failed");
    return false;
}

// The command with 9 flips the outputs together, so it is sent once, and only if the model shows
// one on; with all off it would switch them on.
void SelfTestSequence::SwitchAllOffIfAnyOn() {
    for (int n = 1; n <= ChannelCount(); ++n) {
        if (driver_.Channel(n).SldOn) {
            Send(cmd::ToggleOutput(9));
            return;
        }
    }
}

void SelfTestSequence::DeactivateChannels() {
    for (int n = 1; n <= ChannelCount(); ++n)
        if (driver_.Channel(n).Enabled) Send(cmd::ToggleEnableSwitch(n));
}

void SelfTestSequence::ReportOpticalUnit() {
    Send(cmd::OpticalUnit());
    const TOpticalUnit& unit = driver_.OpticalUnit;
    report_.Append(std::string());
    report_.Append("Optical unit:");
    report_.Append("Serial #" + unit.Serial);
    // The last digit is the minor number: 23 prints as 2.3.
    report_.Append("Version " + N(unit.Firmware / 10) + "." + N(unit.Firmware % 10));
    report_.Append("Wavelength " + N(unit.Wavelength));
    for (int n = 1; n <= 4; ++n) report_.Append("Module " + N(n) + Installed(driver_.Channel(n).Installed));
    report_.Append("isolator" + Installed(unit.Isolator));
    report_.Append("power monitor" + Installed(unit.PowerMonitor));
    report_.Append("attenuator" + Installed(unit.Attenuator));
    report_.Append("modulator" + Installed(unit.Modulator));
}

// Parameter k goes to row k + 1, so 2 to 6 fill rows 3 to 7. The table is held by reference, so
// each cell shows the value as it stands after its own query.
void SelfTestSequence::ReportServiceParameters() {
    report_.StartBlock(kServiceBlockRows);
    for (int n = 1; n <= ChannelCount(); ++n) {
        const auto& table = driver_.Channel(n).ServiceTable;
        report_.AddCell(0, "Module " + N(n) + " parameters:");
        Send(cmd::ServiceParameter(n, 0));
        report_.AddCell(1, "Serial #" + driver_.FormatParametr(n, 0, true));
        Send(cmd::ServiceParameter(n, 1));
        report_.AddCell(2, table[1].Value == 1 ? "ACC mode" : "APC mode");
        for (int k = 2; k <= 6; ++k) {
            Send(cmd::ServiceParameter(n, k));
            report_.AddCell(k + 1, table[k].Name + " = " + driver_.FormatParametr(n, k, true) + table[k].Units);
        }
        Send(cmd::ServiceParameter(n, 9));
        const long long s = table[9].Value;  // operating time [s]
        // The fields are not padded: 3725 s prints as 1:2:5.
        report_.AddCell(8, "TIME = " + N(s / 3600) + ":" + N((s % 3600) / 60) + ":" + N(s % 60));
    }
}

void SelfTestSequence::ReportPowerLimit() {
    Send(cmd::PowerLimit());
    report_.Append("Power Limit = " + N(driver_.PowerLimit) + " mW");
    report_.Append(driver_.Switches[7] ? "PMM = 1" : "PMM = 0");
}

void SelfTestSequence::ReportAttenuation() {
    // Without an attenuator the saved value stays 0, and neither way of restoring sends an
    // attenuation.
    if (!driver_.OpticalUnit.Attenuator) return;
    report_.Append(std::string());
    Send(cmd::AttenuationQuery());
    saved_.attenuation = driver_.Attenuation;
    saved_.attenuationKnown = true;
    report_.Append("Attenuation = " + N(saved_.attenuation));
}

std::string SelfTestSequence::MonitorLine(int n, int j) const {
    const TChannelParametr& row = driver_.Channel(n).MonitorTable[static_cast<std::size_t>(j)];
    return row.Name + " = " + driver_.FormatParametr(n, j, false) + row.Units;
}

void SelfTestSequence::ReportMeasuredParameters() {
    report_.StartBlock(kMeasuredBlockRows);
    for (int n = 1; n <= ChannelCount(); ++n) {
        report_.AddCell(0, "Module " + N(n) + " real data:");
        for (int j = 1; j <= kMonitorRows; ++j) {
            Send(cmd::MonitorParameter(n, j));
            report_.AddCell(j, MonitorLine(n, j));
        }
    }
}

// Channels that settle stay enabled and failed ones are switched off again, which is how
// MeasureSingleChannels knows which to pass over.
void SelfTestSequence::StabiliseChannels() {
    for (int n = 1; n <= ChannelCount(); ++n) {
        Stage(SelfTestStage::Stabilisation, n);
        const TSLDChannel& ch = driver_.Channel(n);
        const Stabilisation wait = WaitForStableTemperature(n);
        stabilisationSeconds_[static_cast<std::size_t>(n - 1)] = wait.seconds;
        Send(cmd::MonitorParameter(n, 1));
        report_.Append(MonitorLine(n, 1));
        if (wait.unreadMs > 0)
            report_.Append("Channel " + N(n) + " temperature not read for " + N(WholeSecondsUp(wait.unreadMs)) +
                           " seconds" + kUnansweredSuffix);
        // A TEC error fails the channel even if its temperature read stable. The toggle switches
        // it off only because WaitForStableTemperature has switched it on.
        if (!wait.stable || ch.TecError) {
            Send(cmd::ToggleEnableSwitch(n));  // a failed channel is deactivated again
            report_.Append("Channel " + N(n) +
                           (ch.TecError ? " TEC error" : " temperature stabilization problem"));
        } else {
            report_.Append("Channel " + N(n) + " temperature stabilized in " + N(wait.seconds) + " seconds");
        }
        report_.Append(std::string());
    }
}

// Activates channel n and waits in cycles until its temperature has read stable
// on every poll for a whole stable span, or a TEC error shows, or no new cycle
// may start. A poll the instrument did not answer read nothing: it ends the
// span as an unstable reading would, and the time until the next answer is
// counted as unread.
SelfTestSequence::Stabilisation SelfTestSequence::WaitForStableTemperature(int n) {
    const TSLDChannel& ch = driver_.Channel(n);
    const std::int64_t activated = clock_.MonotonicMs();
    Send(cmd::ToggleEnableSwitch(n));
    report_.Append("Channel " + N(n) + " activated");
    const auto secondsSince = [this](std::int64_t start) { return (clock_.MonotonicMs() - start) / 1000; };
    // Set back by one poll interval so that the first poll goes out without a wait.
    std::int64_t lastPollMs = activated - kStatePollMs;
    Stabilisation wait;
    std::optional<std::int64_t> unreadSince;
    for (;;) {
        const std::int64_t cycleStart = clock_.MonotonicMs();
        // Taken when a cycle starts, so the stable span is not counted: if readings turn stable at
        // 3.2 s, the span lasts until about 8.2 s and the report says 3 seconds. The limit is
        // compared with this value too, so a cycle begun at 14 s may still run its full span, and
        // the first one begun at 15 s or later is the last.
        wait.seconds = static_cast<int>(secondsSince(activated));
        do {
            const std::int64_t asked = clock_.MonotonicMs();
            const bool read = PollChannelStates(lastPollMs);
            if (!read && !unreadSince) unreadSince = asked;
            // A gap runs from the first unanswered poll to the asking of the next answered one:
            // polls at 100 and 350 ms without an answer and one at 600 ms with it add 500 ms.
            if (read && unreadSince) wait.unreadMs += asked - *std::exchange(unreadSince, std::nullopt);
            // Without an answer the model may still hold the flag of an earlier poll, so the flag
            // alone does not count.
            wait.stable = read && ch.TemperatureStable;
        } while (wait.stable && secondsSince(cycleStart) < kStableSpanSeconds);
        if (wait.stable || ch.TecError || wait.seconds >= kStabilisationLimitSeconds) break;
    }
    // Closes a gap still open when the loop ended.
    if (unreadSince) wait.unreadMs += clock_.MonotonicMs() - *unreadSince;
    return wait;
}

// The pace runs from the sending of one poll to the next: with the last at 1000 ms and the time
// now 1010 ms it waits 40 ms, and after an exchange of 50 ms or more not at all.
bool SelfTestSequence::PollChannelStates(std::int64_t& lastPollMs) {
    const std::int64_t due = lastPollMs + kStatePollMs;
    const std::int64_t now = clock_.MonotonicMs();
    if (now < due) Wait(static_cast<int>(due - now));
    lastPollMs = clock_.MonotonicMs();
    return Send(cmd::ChannelStates());
}

std::string SelfTestSequence::OutputPowerLine() const {
    return "Output power " + FormatFixed1(driver_.OutputPower, driver_.FormatSettings) + " mW";
}

void SelfTestSequence::MeasureSingleChannels() {
    report_.StartBlock(kSingleChannelBlockRows);
    for (int n = 1; n <= ChannelCount(); ++n) {
        Stage(SelfTestStage::SingleOutput, n);
        if (!driver_.Channel(n).Enabled) {
            // Empty cells keep the later channels' columns aligned.
            report_.AddCell(0, "SLD" + N(n) + " disabled");
            for (int row = 1; row < kSingleChannelBlockRows; ++row) report_.AddCell(row, std::string());
            continue;
        }
        // An open interlock ends the block for the remaining channels too, not just for this one.
        if (driver_.InterlockOpen) {
            report_.Append(std::string());
            report_.Append("Output Disabled By Interlock");
            report_.Append(std::string());
            return;
        }
        MeasureSingleChannel(n);
    }
}

// Expects all outputs off: the first toggle switches this one on and the last switches it off, so
// that the next channel is measured alone. The pause lets the output settle before its power is
// read. If that reply shows the interlock open, row 1 gets no cell, while the monitor values still
// go to rows 2 to 9.
void SelfTestSequence::MeasureSingleChannel(int n) {
    report_.AddCell(0, "SLD" + N(n) + " activated");
    Send(cmd::ToggleOutput(n));
    Wait(kSwitchOnSettleMs);
    Send(cmd::TemperatureAndPower());
    if (!driver_.InterlockOpen) report_.AddCell(1, OutputPowerLine());
    for (int j = 1; j <= kMonitorRows; ++j) {
        Send(cmd::MonitorParameter(n, j));
        report_.AddCell(j + 1, MonitorLine(n, j));
    }
    Send(cmd::ChannelStates());
    report_.AddCell(kCurrentLimitRow, driver_.Channel(n).CurrentLimit ? "Current limit - 1" : "Current limit - 0");
    Send(cmd::ToggleOutput(n));
}

// The two toggles belong together, the second undoing the first. The power comes from the reading
// taken with the outputs on, the temperature from a new one after they are switched off.
void SelfTestSequence::MeasureAllChannels() {
    report_.Append(std::string());
    Send(cmd::ToggleOutput(9));
    Wait(kSwitchOnSettleMs);
    Send(cmd::TemperatureAndPower());
    report_.Append("All SLDs activated");
    report_.Append(OutputPowerLine());
    Send(cmd::ToggleOutput(9));
    Send(cmd::TemperatureAndPower());
    report_.Append("Temperature " + N(driver_.Temperature) + " C");
}

// restoreDue is cleared only after the last command, so an error on the way leaves the work to
// RestoreAfterError. A saved attenuation of 0 needs no command, as the run has set 0 itself. Local
// control is given back last, after the commands that change settings.
void SelfTestSequence::Restore() {
    restoring_ = true;
    Stage(SelfTestStage::Restoring);
    SwitchAllOffIfAnyOn();
    if (saved_.attenuation != 0) Send(cmd::SetAttenuation(saved_.attenuation));
    for (int k = 1; k <= kEnableSwitchCount; ++k)
        if (driver_.Switches[k - 1] != saved_.enableSwitches[k - 1]) Send(cmd::ToggleEnableSwitch(k));
    if (!saved_.remote) Send(cmd::Local());
    saved_.restoreDue = false;
    saved_.putBack = true;
    restoring_ = false;
}

// After an error the model may not match the instrument, so each part of the
// restoring first reads back what it compares; a part whose saved state was never
// read is left alone, and a further error only skips the part it strikes. A lost
// line ends the putting back at once.
void SelfTestSequence::RestoreAfterError() noexcept {
    if (!saved_.restoreDue) return;
    saved_.restoreDue = false;
    restoring_ = true;
    Stage(SelfTestStage::Restoring);
    // Swallowing the errors lets the next part run and keeps them from leaving a noexcept
    // function, which would end the program. After a loss the later parts return at once.
    const auto part = [this](const auto& restore) {
        if (lost_) return;
        try {
            restore();
        } catch (const InstrumentLost&) {
            lost_ = true;
        } catch (...) {
        }
    };
    part([this] {
        Send(cmd::ChannelStates());
        SwitchAllOffIfAnyOn();
    });
    part([this] {
        if (saved_.attenuationKnown && saved_.attenuation != 0) Send(cmd::SetAttenuation(saved_.attenuation));
    });
    part([this] {
        if (!saved_.switchesKnown) return;
        Send(cmd::StatusQuery());
        for (int k = 1; k <= kEnableSwitchCount; ++k)
            if (driver_.Switches[k - 1] != saved_.enableSwitches[k - 1]) Send(cmd::ToggleEnableSwitch(k));
    });
    part([this] {
        if (!saved_.remote) Send(cmd::Local());
    });
    saved_.putBack = !lost_;
}

}  // namespace qv
