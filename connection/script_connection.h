// The connection a script holds across many calls (the C interface's qv_source).
// The port is opened and the instrument identified once; each call is then one
// command as the command line runs it, with the same exchanges on the line and
// the same Failures:
// - a call that needs remote control and finds the instrument under local
//   control takes it for the call and hands it back at its end, unless the
//   script took remote control for good (Remote) until Local or Close;
// - a call finds an instrument that went away (unplugged, switched off) again
//   first, through the shared reconnect; while it is away the call raises a
//   Failure that tells the link is lost, and WaitForInstrument waits for it;
// - a stop (the script's Ctrl+C) ends a long call at its next command, as a
//   signal ends the command line's, putting the instrument back as it does;
// - Close ends what is still open (the recordings the script has not read to
//   their end) before it hands the instrument back once; every call and
//   recording after it raises a Failure that tells the connection is closed.
// One call at a time: the caller keeps other threads out while one runs, and
// Close waits for the call in flight (the stop ends it sooner).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/reconnect.h"
#include "instrument_report.h"
#include "recording.h"
#include "script_settings.h"
#include "selftest_run.h"
#include "session.h"
#include "status_reading.h"

namespace qv {

class ScriptConnection {
    class Call;  // one call of the script, in the source file

public:
    // clock: the driver's clock; its waits should look for the stop (PollingClock).
    ScriptConnection(const ScriptSettings& settings, std::unique_ptr<SerialPort> port, Clock& clock, StopSource& stop);

    // Opens the port and identifies the instrument (Session::Connect).
    void Open();
    // Ends the recordings still open (each hands back what it took), hands the
    // instrument back to local control when Remote took it from there, and gives
    // the port back. Nothing raises; the connection is of no more use. Once is
    // enough: later Closes do nothing.
    void Close() noexcept;
    bool Closed() const { return closed_; }
    // Closes the connection, which must outlive its RecordingCalls.
    ~ScriptConnection();
    ScriptConnection(const ScriptConnection&) = delete;
    ScriptConnection& operator=(const ScriptConnection&) = delete;

    Identity Identify() const { return IdentityOf(session_.Driver()); }
    const std::string& PortName() const { return session_.PortName(); }
    double TimeoutSeconds() const { return settings_.timeoutSeconds; }
    // Each exchange ends once its reply line is in (TSLDriver::FastReplies).
    bool FastReplies() const { return session_.Driver().FastReplies; }
    // The instrument answers on its port now: its line has not hung up.
    bool Connected();
    // Waits until an instrument that went away is back and identified, for up to
    // timeoutSeconds (none: for as long as it takes). False when the time ran
    // out; a stop raises Failure.
    bool WaitForInstrument(std::optional<double> timeoutSeconds);
    // The driver's messages (what the window program shows in a box), oldest first.
    const std::vector<std::string>& Messages() const { return messages_; }

    // Takes remote control until Local or Close; Close hands it back when it was
    // found under local control.
    void Remote();
    void Local();

    StatusSnapshot Status();
    MonitorValues Monitor(int sld);

    // The mode the instrument is in now, asked ("M?"): "local", "remote" or "service".
    std::string Mode();
    // What a watching program reads each time round without changing the
    // instrument's mode: the mode always; under remote (or service) control also
    // the status. Under local control nothing more is asked, and nothing is taken.
    struct Observation {
        std::string mode;  // "local", "remote" or "service"
        std::optional<StatusSnapshot> status;
    };
    Observation Observe();
    // SLD n's measured values, for a watcher that has just seen the instrument
    // under remote control: the mode is not asked again, and nothing is taken
    // (an instrument gone local meanwhile refuses, which raises Failure).
    MonitorValues ObserveSld(int sld);

    // announce: told of the waits before an output goes on (SwitchSlds).
    void SwitchSld(int sld, bool on, const std::function<void(const std::string&)>& announce = nullptr);
    // The attenuation step; nothing when the optical unit has no attenuator.
    std::optional<int> Attenuation();
    void SetAttenuation(int step);
    // Every switch the status lists, by its JSON key, in its order.
    std::vector<std::pair<std::string, bool>> Switches();
    void SetSwitch(int number, bool on);
    // progress: told the step ("Step 3 of 12: Optical unit") and the share done
    // (0 to 1) at the start of each step.
    SelfTestResult SelfTest(const SelfTestFiles& files,
                            const std::function<void(const std::string& step, double fraction)>& progress);

    // A recording that lasts as long as the script reads its lines: the
    // instrument stays under remote control until End, or until the
    // connection's Close ends it.
    class RecordingCall {
    public:
        RecordingCall(ScriptConnection& connection, const RecordingSettings& settings);
        ~RecordingCall();
        RecordingCall(const RecordingCall&) = delete;
        RecordingCall& operator=(const RecordingCall&) = delete;
        // The next line; nothing once the recording is over (see Recording::Next).
        // Raises Failure once the connection is closed.
        std::optional<RecordedLine> Next();
        bool Stopped() const { return recording_ && recording_->Stopped(); }
        // Told when each step starts and when the instrument went away.
        void WatchSteps(StepWatch watch) { watch_ = std::move(watch); }
        // Hands back what the recording took. Nothing raises.
        void End() noexcept;

    private:
        ScriptConnection& connection_;
        RecordingSettings settings_;
        std::unique_ptr<Call> call_;
        std::unique_ptr<Recording> recording_;
        StepWatch watch_;
        bool ended_ = false;
    };

private:
    void RequireOpen() const;
    void FindAgain();
    void TakeFromLocal(bool handBack);
    void HandBack() noexcept;

    ScriptSettings settings_;
    std::vector<std::string> messages_;
    Session session_;
    TReconnect reconnect_;
    bool held_ = false;  // the script took remote control (Remote)
    bool closed_ = false;
    std::vector<RecordingCall*> recordings_;  // the open ones, oldest first
};

}  // namespace qv
