#include "script_connection.h"

#include <algorithm>

#include "control.h"
#include "driver/commands.h"
#include "failure.h"
#include "pace.h"
#include "record_format.h"
#include "report_files.h"
#include "selftest/self_test_progress.h"

namespace qv {

// One call of the script: finds an instrument that went away again first, and
// takes the instrument into remote control for the call when it needs it and
// the script does not hold it there; at the end hands it back if it took it
// from local control, however the call ends.
class ScriptConnection::Call {
public:
    Call(ScriptConnection& connection, bool needsRemote) : connection_(connection) {
        connection.RequireOpen();
        connection.FindAgain();
        Session& session = connection.session_;
        const TSLDriver& driver = session.Driver();
        if (!needsRemote) return;
        if (connection.held_) {
            foundMode_ = ModeName(driver);
            // Taken away meanwhile (a "!" told so): the script asked to hold it.
            if (!driver.RemoteMode) session.TakeRemoteControl();
            return;
        }
        session.ReadMode();
        foundMode_ = ModeName(driver);
        if (driver.RemoteMode) return;
        connection.TakeFromLocal(false);
        // Armed only now: a constructor that raises runs no destructor, so the
        // taking undoes its own failure.
        took_ = true;
    }
    ~Call() {
        if (took_ && connection_.session_.Driver().RemoteMode) connection_.HandBack();
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // The mode the instrument was found in: "local", "remote" or "service".
    const std::string& FoundMode() const { return foundMode_; }

private:
    ScriptConnection& connection_;
    bool took_ = false;
    std::string foundMode_;
};

ScriptConnection::ScriptConnection(const ScriptSettings& settings, std::unique_ptr<SerialPort> port, Clock& clock,
                                   StopSource& stop)
    : settings_(settings),
      session_({settings.portName, settings.timeoutSeconds, settings.configuration.errorLog, settings.files.traceLog,
                CsvLocale(), settings.configuration.powerOnDelayMs, settings.fastReplies},
               std::move(port), clock, stop, [this](const std::string& message) { messages_.push_back(message); }),
      // The port is tried by its name: the name the port dialog saves for a USB
      // instrument (/dev/serial/by-id/) stays the same after a replug.
      reconnect_(session_.Driver(), clock, nullptr) {}

void ScriptConnection::Open() {
    if (settings_.configuration.errorLog) CreateFolders(settings_.files);
    session_.Connect();
}

ScriptConnection::~ScriptConnection() { Close(); }

void ScriptConnection::Close() noexcept {
    if (closed_) return;
    // Each hands back what its call took, while the port is still there.
    for (RecordingCall* recording : recordings_) recording->End();
    closed_ = true;
    held_ = false;
    session_.Finish();
}

void ScriptConnection::RequireOpen() const {
    if (closed_) throw Failure(kUsage, "The connection is closed");
}

// Only a refusal tells that the instrument stayed under local control. After
// any other failure of the "MU" exchange (no reply, one that cannot be read) it
// may have switched all the same, so it is handed back.
void ScriptConnection::TakeFromLocal(bool handBack) {
    try {
        session_.TakeRemoteControl(handBack);
    } catch (const Failure& failure) {
        if (failure.Code() != kRefused) HandBack();
        throw;
    }
}

// "ML" while the port is alive; the call's own outcome is what counts.
void ScriptConnection::HandBack() noexcept {
    TSLDriver& driver = session_.Driver();
    if (driver.PortHandle == -1 || session_.PortFailed()) return;
    try {
        driver.Request(cmd::Local());
    } catch (...) {
    }
}

void ScriptConnection::FindAgain() {
    TSLDriver& driver = session_.Driver();
    if (!driver.LinkLost && session_.PortFailed()) {
        // A read or write failed without a hang-up: the port is given back and
        // tried again as a lost line is.
        try {
            driver.Release();
        } catch (...) {
        }
        driver.LinkLost = true;
    }
    if (!driver.LinkLost) driver.WatchLine();
    if (driver.LinkLost) {
        reconnect_.Tick();
        if (driver.LinkLost)
            throw Failure::LinkLost("The instrument on " + PortName() + " is disconnected (unplugged or switched off)");
        // It comes back under local control.
        if (held_) session_.TakeRemoteControl();
    }
    if (!driver.DeviceValid) {
        // It went silent during an earlier call.
        driver.ReadIdentification(std::string());
        session_.CheckPort();
        if (!driver.DeviceValid) throw Failure(kNoAnswer, "No answer from the instrument on " + PortName());
    }
}

bool ScriptConnection::Connected() {
    RequireOpen();
    TSLDriver& driver = session_.Driver();
    if (!driver.LinkLost && !session_.PortFailed()) driver.WatchLine();
    return !driver.LinkLost && !session_.PortFailed();
}

bool ScriptConnection::WaitForInstrument(std::optional<double> timeoutSeconds) {
    RequireOpen();
    const auto deadline = timeoutSeconds ? std::optional(DeadlineIn(*timeoutSeconds)) : std::nullopt;
    for (;;) {
        try {
            FindAgain();
            return true;
        } catch (const Failure& failure) {
            if (!failure.IsLinkLost()) throw;
        }
        if (deadline && Steady::now() >= *deadline) return false;
        StopSource& stop = session_.Stop();
        if (stop.WaitOrStop(TReconnect::kRetryMs / 5))
            throw Failure(stop.StoppedCode(), "Stopped while waiting for the instrument on " + PortName());
    }
}

void ScriptConnection::Remote() {
    const Call call(*this, false);
    session_.ReadMode();
    if (!session_.Driver().RemoteMode) TakeFromLocal(true);
    held_ = true;
}

void ScriptConnection::Local() {
    const Call call(*this, false);
    GiveLocal(session_);
    held_ = false;
}

StatusSnapshot ScriptConnection::Status() {
    const Call call(*this, true);
    session_.Request(cmd::OpticalUnit());
    return ReadStatus(session_, call.FoundMode());
}

MonitorValues ScriptConnection::Monitor(int sld) {
    RequireSld(session_.Driver(), sld);
    const Call call(*this, true);
    return ReadMonitor(session_, sld);
}

std::string ScriptConnection::Mode() {
    const Call call(*this, false);
    session_.ReadMode();
    return ModeName(session_.Driver());
}

ScriptConnection::Observation ScriptConnection::Observe() {
    const Call call(*this, false);
    session_.ReadMode();
    Observation seen;
    seen.mode = ModeName(session_.Driver());
    if (seen.mode == "local") return seen;
    session_.Request(cmd::OpticalUnit());
    seen.status = ReadStatus(session_, seen.mode);
    return seen;
}

MonitorValues ScriptConnection::ObserveSld(int sld) {
    RequireSld(session_.Driver(), sld);
    const Call call(*this, false);
    return ReadMonitor(session_, sld);
}

void ScriptConnection::SwitchSld(int sld, bool on, const std::function<void(const std::string&)>& announce) {
    const Call call(*this, true);
    // A script is told by the call's return; a watching program may show the waits.
    SwitchSlds(session_, sld, on, announce ? announce : [](const std::string&) {});
}

std::optional<int> ScriptConnection::Attenuation() {
    const Call call(*this, true);
    TSLDriver& driver = session_.Driver();
    session_.Request(cmd::OpticalUnit());
    if (!driver.OpticalUnit.Attenuator) return std::nullopt;
    session_.Request(cmd::AttenuationQuery());
    return driver.Attenuation;
}

void ScriptConnection::SetAttenuation(int step) {
    const Call call(*this, true);
    qv::SetAttenuation(session_, step);
}

std::vector<std::pair<std::string, bool>> ScriptConnection::Switches() {
    const Call call(*this, true);
    const TSLDriver& driver = session_.Driver();
    session_.Request(cmd::StatusQuery());
    std::vector<std::pair<std::string, bool>> switches;
    for (int number : ListedSwitches(std::clamp(driver.ChannelCount, 0, 4)))
        switches.emplace_back(SwitchKey(number), driver.Switches[static_cast<std::size_t>(SwitchBit(number))]);
    return switches;
}

void ScriptConnection::SetSwitch(int number, bool on) {
    const Call call(*this, true);
    qv::SetSwitch(session_, number, on);
}

SelfTestResult ScriptConnection::SelfTest(const SelfTestFiles& files,
                                          const std::function<void(const std::string&, double)>& progress) {
    // Checked before the instrument is touched.
    for (const std::string* file : {&files.rtfPath, &files.textPath}) {
        if (file->empty()) continue;
        const std::string why = WhyNotWritable(*file);
        if (!why.empty()) throw Failure(kFileError, "cannot write " + *file + ": " + why);
    }
    const Call call(*this, false);
    // The sequence hands the instrument back to local control itself when it
    // began there, so it must know the mode the instrument is in.
    session_.ReadMode();
    Clock& clock = session_.Time();
    SelfTestProgress shown;
    shown.Start(session_.Driver().ChannelCount, clock.MonotonicMs(), session_.Driver().FastReplies);
    const SelfTestWatch watch{[&](SelfTestStage stage, int channel) {
                                  const std::int64_t now = clock.MonotonicMs();
                                  const std::string before = shown.Text();
                                  shown.StageStarted(stage, channel, now);
                                  if (progress && shown.Text() != before) progress(shown.Text(), shown.Permille(now) / 1000.0);
                              },
                              nullptr};
    return RunSelfTest(session_, files, watch);
}

ScriptConnection::RecordingCall::RecordingCall(ScriptConnection& connection, const RecordingSettings& settings)
    : connection_(connection), settings_(settings) {
    connection_.recordings_.push_back(this);
}

ScriptConnection::RecordingCall::~RecordingCall() {
    End();
    std::vector<RecordingCall*>& open = connection_.recordings_;
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

std::optional<RecordedLine> ScriptConnection::RecordingCall::Next() {
    connection_.RequireOpen();
    if (ended_) return std::nullopt;
    try {
        if (!call_) {
            call_ = std::make_unique<Call>(connection_, true);
            recording_ = std::make_unique<Recording>(connection_.session_, connection_.reconnect_, settings_,
                                                     [this](const std::string& text) { connection_.messages_.push_back(text); });
            recording_->WatchSteps(watch_);
        }
        std::optional<RecordedLine> line = recording_->Next();
        if (!line) End();
        return line;
    } catch (...) {
        End();
        throw;
    }
}

void ScriptConnection::RecordingCall::End() noexcept {
    if (ended_) return;
    ended_ = true;
    call_.reset();
}

}  // namespace qv
