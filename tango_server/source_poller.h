// One instrument watched for a Tango device: its own thread opens the port and
// identifies the instrument, then reads it every poll period through the
// connection the command line and the scripts use (the same exchanges, reply
// checks and reconnect), and tells each new reading to the device. Clients are
// served from the last reading; their writes and commands go through the same
// link, one exchange at a time, in the caller's thread. What lasts longer than
// a client waits for a command (an output's power-on wait, a self-test) runs in
// the poller's thread while the device shows RUNNING; Abort stops it.
//
// The poller never takes the instrument from local control by itself: under
// local control only the mode is read, and writes fail (QV_LocalControl) until
// a client runs Remote (or the device was told to take it at start).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "connection/polling_clock.h"
#include "connection/script_connection.h"
#include "device_error.h"
#include "poller_stop.h"
#include "source_reading.h"

namespace qv::tango {

struct PollerSettings {
    ScriptSettings connection;  // the port, the waits, the power-on delay, the trace log
    bool remoteAtStart = false;
    std::chrono::milliseconds pollPeriod{1000};  // the least time between two readings
    Locale locale;  // the numbers of the status text
};

class SourcePoller {
public:
    using PortMaker = std::function<std::unique_ptr<SerialPort>()>;
    // Told each new reading, in the poller's thread.
    using Publish = std::function<void(const SourceReading&)>;

    SourcePoller(PollerSettings settings, PortMaker makePort, Publish publish);
    // Stops and hands the instrument back.
    ~SourcePoller();
    SourcePoller(const SourcePoller&) = delete;
    SourcePoller& operator=(const SourcePoller&) = delete;

    void Start();
    // The server is up and a stop signal is handled from now on: remote
    // control at start is taken only now, so that whatever ends the server
    // finds it to hand back. Until then the instrument is only watched.
    void StartedUp();
    // Waits up to `wait` for the first try to reach the instrument to end,
    // answered or not. True when it ended.
    bool AwaitFirstAttempt(std::chrono::milliseconds wait);
    // Stops what runs at its next command, ends the thread and hands the
    // instrument back to local control where the device took it from there.
    // Nothing raises; once is enough.
    void Stop() noexcept;

    SourceReading Latest() const;

    // Each raises DeviceError. sld: 1 to the count, or kAllSlds.
    // Going on waits (the temperature, the power-on delay) in the poller's
    // thread: this returns once the instrument took the command's checks.
    void SwitchOn(int sld);
    void SwitchOff(int sld);
    void SetAttenuation(int step);
    void Remote();
    void Local();
    // Checks that the report can be written, then starts the self-test.
    void StartSelfTest(const std::string& reportPath);
    // Stops a self-test or a power-on wait; the instrument is put back as a
    // stopped self-test puts it. Nothing running: nothing happens.
    void Abort();

private:
    struct Job {
        std::string title;
        std::function<void(ScriptConnection&)> work;
    };

    void Run();
    bool ConnectOnce();
    void ReadOnce();
    void TakeRemoteAtStart();
    void OnLink(const std::function<void(ScriptConnection&)>& step);
    void RunJob(Job job);
    void WaitForNextRound(std::chrono::steady_clock::time_point next);
    void Tell(const std::function<void(SourceReading&)>& change, const std::string& failure);
    void QueueJob(Job job);
    DeviceError BusyError() const;
    void RequireIdle() const;
    void RequireSldNumber(int sld) const;
    void RequireRemoteMode(ScriptConnection& connection) const;
    // Runs `call` on the link in the caller's thread; failures become DeviceErrors.
    void WithLink(const std::function<void(ScriptConnection&)>& call);

    PollerSettings settings_;
    PortMaker makePort_;
    Publish publish_;
    PollerStop stop_;
    PollingClock clock_;

    std::mutex linkMutex_;  // one exchange at a time on the line
    std::unique_ptr<ScriptConnection> connection_;  // guarded by linkMutex_; set once open
    std::atomic<int> waitingForLink_{0};

    mutable std::mutex stateMutex_;
    std::condition_variable wake_;
    SourceReading latest_;
    SourceActivity activity_;
    std::string failure_;  // why the last reading failed
    std::optional<Job> pending_;
    bool jobRunning_ = false;
    std::string busyWith_;  // the title of the job queued or running
    bool readSoon_ = false;
    bool firstAttemptDone_ = false;
    bool startedUp_ = false;
    bool stopping_ = false;
    std::thread thread_;
    std::atomic<bool> stopped_{false};
};

}  // namespace qv::tango
