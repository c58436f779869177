/*
 * Watches one instrument from a thread of its own and lets clients act on it in between. The loop
 * connects, then in each round runs a queued job, takes a reading and waits; Tell merges each
 * result into the latest reading and publishes a copy. Short calls run in the client's thread
 * through WithLink, long ones are queued as a job for the loop. linkMutex_ guards the connection
 * and stateMutex_ the reading, job and flags; where both are held, linkMutex_ is taken first.
 * Start must come before readings can arrive, and Stop joins the thread.
 */
#include "source_poller.h"

#include <algorithm>

#include "connection/control.h"
#include "connection/report_files.h"
#include "device_error.h"
#include "connection/text_output.h"

namespace qv::tango {

namespace {

using Steady = std::chrono::steady_clock;

// How often the port is tried while it cannot be opened or nothing answers on it.
constexpr std::chrono::milliseconds kConnectRetry{2000};

// Used in job titles, which also appear in the status and in the error a busy poller gives.
std::string SldName(int sld) { return sld == kAllSlds ? "every SLD" : "SLD " + std::to_string(sld); }

std::vector<std::string> Utf8Lines(const std::vector<std::string>& cp1251) {
    std::vector<std::string> lines;
    for (const std::string& line : cp1251) lines.push_back(Utf8FromCp1251(line));
    return lines;
}

}  // namespace

SourcePoller::SourcePoller(PollerSettings settings, PortMaker makePort, Publish publish)
    : settings_(std::move(settings)), makePort_(std::move(makePort)), publish_(std::move(publish)), clock_(stop_) {
    // Gives Latest a status to return before the first try has told anything.
    latest_.status = "Connecting to the instrument on " + settings_.connection.portName;
}

SourcePoller::~SourcePoller() { Stop(); }

void SourcePoller::Start() { thread_ = std::thread([this] { Run(); }); }

bool SourcePoller::AwaitFirstAttempt(std::chrono::milliseconds wait) {
    std::unique_lock lock(stateMutex_);
    // True means the first try has told something, even a failure; false means the time ran out.
    return wake_.wait_for(lock, wait, [this] { return firstAttemptDone_; });
}

void SourcePoller::Stop() noexcept {
    // Only the first caller goes on, so the destructor can follow an explicit Stop.
    if (stopped_.exchange(true)) return;
    {
        const std::lock_guard lock(stateMutex_);
        // Set before the stop is asked for: RunJob clears the request at a job's end unless it
        // sees this flag, and the loop would then miss it.
        stopping_ = true;
        pending_.reset();
    }
    stop_.Ask();
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    // The thread is gone by now, but a client's call may still hold the link. The stop request is
    // cleared before closing because the connection shares it.
    const std::lock_guard link(linkMutex_);
    stop_.Clear();
    if (connection_) connection_->Close();
}

SourceReading SourcePoller::Latest() const {
    const std::lock_guard lock(stateMutex_);
    return latest_;
}

// --- the poller's thread ---

void SourcePoller::Run() {
    // No job can be queued before a connection is stored, since SwitchOn and StartSelfTest go
    // through WithLink first, which throws without one.
    while (!ConnectOnce()) {
        WaitForNextRound(Steady::now() + kConnectRetry);
        if (stop_.Requested()) return;
    }
    bool remoteToTake = settings_.remoteAtStart;
    for (;;) {
        // Measured from the round's start, so work counts toward the period: at 1000 ms, a reading
        // of 300 ms leaves a wait of 700 ms, and one of 1200 ms leaves none.
        const auto next = Steady::now() + settings_.pollPeriod;
        std::optional<Job> job;
        bool takeRemote = false;
        {
            const std::lock_guard lock(stateMutex_);
            if (stopping_) return;
            // Tried once, and only after the server is up, when a stop signal is handled and the
            // instrument can be handed back.
            takeRemote = remoteToTake && startedUp_;
            if (takeRemote) remoteToTake = false;
            // Leaves pending_ empty while jobRunning_ stays true, which is how Abort tells a job
            // that has begun from one still queued.
            job.swap(pending_);
            readSoon_ = false;
            // Under the lock Abort takes: an Abort from now on stops this job.
            if (job) stop_.Clear();
        }
        if (takeRemote) TakeRemoteAtStart();
        // Ahead of the reading, so that the same round shows what the job changed.
        if (job) RunJob(std::move(*job));
        ReadOnce();
        WaitForNextRound(next);
    }
}

// A new connection each try: a port that was opened and then failed is given
// back with its connection.
bool SourcePoller::ConnectOnce() {
    auto connection = std::make_unique<ScriptConnection>(settings_.connection, makePort_(), clock_, stop_);
    try {
        connection->Open();
    } catch (const std::exception& e) {
        // Also ends the wait in AwaitFirstAttempt. Nothing is told when the try failed because of
        // a stop.
        if (!stop_.Requested()) Tell([](SourceReading&) {}, e.what());
        return false;
    }
    const Identity identity = connection->Identify();
    {
        // Held only for the move, so clients see either no connection or an opened and identified
        // one.
        const std::lock_guard link(linkMutex_);
        connection_ = std::move(connection);
    }
    // Told ahead of the first reading, so the device can already add the SLDs' attributes.
    Tell([&](SourceReading& r) {
        r.identified = true;
        r.identity = identity;
    }, std::string());
    ReadOnce();
    return true;
}

// A client waiting to write goes first, between any two steps of a reading:
// without fast replies a whole reading can take more than a second.
void SourcePoller::OnLink(const std::function<void(ScriptConnection&)>& step) {
    while (waitingForLink_ > 0 && !stop_.Requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Taken for one step only. There is no null check, because the loop gets here only after
    // ConnectOnce has stored the connection.
    const std::lock_guard link(linkMutex_);
    step(*connection_);
}

void SourcePoller::TakeRemoteAtStart() {
    try {
        OnLink([](ScriptConnection& c) { c.Remote(); });
    } catch (const std::exception& e) {
        // It is watched under local control all the same; the status says why.
        const std::lock_guard lock(stateMutex_);
        activity_.lastFailure = std::string("Remote control at start: ") + e.what();
    }
}

void SourcePoller::StartedUp() {
    {
        const std::lock_guard lock(stateMutex_);
        startedUp_ = true;
        // Ends the loop's present wait, so taking remote control does not have to wait out the
        // poll period.
        readSoon_ = true;
    }
    wake_.notify_all();
}

void SourcePoller::ReadOnce() {
    ScriptConnection::Observation seen;
    std::vector<MonitorValues> monitors;
    std::string failure;
    try {
        // The link is taken anew for the status and for each SLD: with 4 SLDs that is 5 short
        // holds, and a client's write can go in between any two.
        OnLink([&](ScriptConnection& c) { seen = c.Observe(); });
        const std::size_t count = seen.status ? seen.status->slds.size() : 0;
        for (std::size_t sld = 1; sld <= count && !stop_.Requested(); ++sld)
            OnLink([&](ScriptConnection& c) { monitors.push_back(c.ObserveSld(static_cast<int>(sld))); });
    } catch (const Failure& f) {
        // Refused half-way: the front panel took remote control away meanwhile,
        // which the next round reads. The status stands; the SLDs' values wait.
        if (!seen.status || f.Code() != kRefused) failure = f.what();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // A reading cut short by a stop is dropped, not told as a failure.
    if (stop_.Requested()) return;
    // The monitor values are replaced only as a full set. If 2 of 4 SLDs were read, those of the
    // earlier reading stay.
    const bool allSlds = seen.status && monitors.size() == seen.status->slds.size();
    Tell([&](SourceReading& r) {
        r.time = std::chrono::system_clock::now();
        r.away = !failure.empty();
        r.mode = failure.empty() ? seen.mode : std::string();
        // Old values are kept after a failure, and this flag keeps them from being served.
        r.valuesValid = failure.empty() && seen.status.has_value();
        if (seen.status) {
            r.values = seen.status;
            r.identity = seen.status->identity;
        }
        if (allSlds) r.monitors = monitors;
    }, failure);
}

void SourcePoller::RunJob(Job job) {
    {
        // This lock is released before Tell, which takes the same mutex and would otherwise block
        // itself.
        const std::lock_guard lock(stateMutex_);
        activity_.running = job.title;
        activity_.lastFailure.clear();
    }
    Tell([](SourceReading&) {}, std::string());
    std::string failure;
    {
        // Held for the whole job, so no reading or client's call gets between its steps.
        const std::lock_guard link(linkMutex_);
        try {
            job.work(*connection_);
        } catch (const Failure& f) {
            failure = job.title + " failed: " + f.what();
        } catch (const std::exception& e) {
            failure = job.title + " failed: " + e.what();
        }
    }
    {
        const std::lock_guard lock(stateMutex_);
        // Clears an Abort that ended this job, so that the next reading is not dropped; a request
        // from Stop has to stay for the loop to end.
        if (!stopping_) stop_.Clear();
        activity_.running.clear();
        // Empty after a success. It reaches the status with the next Tell, from the reading that
        // follows in the same round.
        activity_.lastFailure = failure;
        jobRunning_ = false;
    }
}

void SourcePoller::WaitForNextRound(Steady::time_point next) {
    std::unique_lock lock(stateMutex_);
    // The flags are set under this mutex, so a wake-up between the check and the wait is not lost.
    // A time already past returns at once.
    wake_.wait_until(lock, next, [this] { return stopping_ || pending_.has_value() || readSoon_; });
}

void SourcePoller::Tell(const std::function<void(SourceReading&)>& change, const std::string& failure) {
    SourceReading told;
    {
        const std::lock_guard lock(stateMutex_);
        change(latest_);
        // Kept for later: WithLink uses it as the error while there is no connection, and QueueJob
        // to decide the state.
        failure_ = failure;
        DecideState(latest_, activity_, failure, settings_.locale);
        told = latest_;
        // Whatever is told first ends the first try. The one waiting for it
        // (the device's start) may hold what the publishing waits for.
        firstAttemptDone_ = true;
    }
    wake_.notify_all();
    // Published as a copy with the lock released: the receiver may wait for the device's monitor,
    // whose holder may itself be in Latest waiting for stateMutex_. Callers must not hold
    // stateMutex_ either.
    if (publish_) publish_(told);
}

// --- the clients' threads ---

void SourcePoller::WithLink(const std::function<void(ScriptConnection&)>& call) {
    // Raised before waiting, so that the loop's OnLink holds back, and lowered once the link is
    // held, so that it can queue up again.
    ++waitingForLink_;
    std::unique_lock link(linkMutex_);
    --waitingForLink_;
    if (!connection_) {
        const std::lock_guard lock(stateMutex_);
        throw DeviceError(kReasonPortError, failure_.empty() ? latest_.status : failure_);
    }
    try {
        call(*connection_);
    } catch (const DeviceError&) {
        // Thrown by a check such as RequireRemoteMode, it already has its reason and passes
        // unchanged; the handlers below would give it another.
        throw;
    } catch (const Failure& f) {
        throw ErrorFor(f);
    } catch (const std::exception& e) {
        throw DeviceError(kReasonPortError, e.what());
    }
    // Let go before the loop is woken, so the early reading, which shows the effect of this call,
    // finds the link free.
    link.unlock();
    {
        const std::lock_guard lock(stateMutex_);
        readSoon_ = true;
    }
    wake_.notify_all();
}

// Called with stateMutex_ held.
DeviceError SourcePoller::BusyError() const {
    return DeviceError(kReasonBusy, busyWith_ + " is still running: wait for its end, or run Abort to stop it");
}

void SourcePoller::RequireIdle() const {
    const std::lock_guard lock(stateMutex_);
    // Refuses at once instead of waiting for the link, which a job holds to its end. The answer
    // can be outdated on return, so QueueJob checks again.
    if (jobRunning_) throw BusyError();
}

void SourcePoller::RequireSldNumber(int sld) const {
    const std::lock_guard lock(stateMutex_);
    const int count = latest_.identity.sldCount;
    // kAllSlds passes without a range check; with 4 SLDs, 5 is refused.
    if (sld != kAllSlds && (sld < 1 || sld > count))
        throw DeviceError(kReasonOutOfRange,
                          "There is no SLD " + std::to_string(sld) + ": the instrument has " + std::to_string(count) + " SLDs");
}

void SourcePoller::RequireRemoteMode(ScriptConnection& connection) const {
    // Uses the connection directly, so it may be called only while the link is held, in WithLink
    // or in a job.
    if (connection.Mode() == "local")
        throw DeviceError(kReasonLocalControl,
                          "The instrument is under local control at its front panel: run Remote to take remote control");
}

void SourcePoller::QueueJob(Job job) {
    {
        const std::lock_guard lock(stateMutex_);
        // Checked under the same lock that sets the flag, so of two clients who both passed
        // RequireIdle only one gets its job in.
        if (jobRunning_) throw BusyError();
        activity_.running = job.title;
        busyWith_ = job.title;
        jobRunning_ = true;
        pending_ = std::move(job);
        // RUNNING from now on, not from when the loop begins it.
        DecideState(latest_, activity_, failure_, settings_.locale);
    }
    wake_.notify_all();
}

void SourcePoller::SwitchOn(int sld) {
    RequireIdle();
    RequireSldNumber(sld);
    // Checked in the client's thread so that the client gets the error itself; a failure inside
    // the job only reaches the status.
    WithLink([&](ScriptConnection& c) { RequireRemoteMode(c); });
    const std::string title = "Switching " + SldName(sld) + " on";
    QueueJob({title, [this, sld, title](ScriptConnection& c) {
                  // Again, because the front panel may have taken control between the check above
                  // and the job's start.
                  RequireRemoteMode(c);
                  c.SwitchSld(sld, true, [this, title](const std::string& announced) {
                      {
                          const std::lock_guard lock(stateMutex_);
                          // Only the running text grows with each announcement; busyWith_ keeps
                          // the plain title for the busy error.
                          activity_.running = title + ": " + announced + " (Abort stops it)";
                      }
                      Tell([](SourceReading&) {}, std::string());
                  });
              }});
}

void SourcePoller::SwitchOff(int sld) {
    RequireIdle();
    RequireSldNumber(sld);
    // Done in the client's thread: it has been carried out, or has thrown, when this returns.
    WithLink([&](ScriptConnection& c) {
        RequireRemoteMode(c);
        c.SwitchSld(sld, false);
    });
}

void SourcePoller::SetAttenuation(int step) {
    RequireIdle();
    // Checked before the link is taken, so a wrong step is refused without waiting for the
    // instrument.
    if (step < 0 || step > 9)
        throw DeviceError(kReasonOutOfRange, "The attenuation step is 0 to 9, not " + std::to_string(step));
    WithLink([&](ScriptConnection& c) {
        RequireRemoteMode(c);
        c.SetAttenuation(step);
    });
}

void SourcePoller::Remote() {
    RequireIdle();
    // No check of the mode here or in Local, since these calls are what changes it.
    WithLink([](ScriptConnection& c) { c.Remote(); });
}

void SourcePoller::Local() {
    RequireIdle();
    WithLink([](ScriptConnection& c) { c.Local(); });
}

void SourcePoller::StartSelfTest(const std::string& reportPath) {
    RequireIdle();
    if (reportPath.empty()) throw DeviceError(kReasonFileError, "Name the file the self-test report is to be saved in");
    const SelfTestFiles files{RtfReportPath(reportPath), std::string()};
    const std::string why = WhyNotWritable(files.rtfPath);
    // Tried before the test begins, so an unusable path does not surface only after the whole test
    // has run.
    if (!why.empty()) throw DeviceError(kReasonFileError, "cannot write " + files.rtfPath + ": " + why);
    WithLink([&](ScriptConnection& c) { RequireRemoteMode(c); });
    {
        const std::lock_guard lock(stateMutex_);
        // The previous test's result goes before the job is queued, so it is not taken for this
        // one's.
        latest_.selfTestPercent = 0;
        latest_.selfTestResult.clear();
    }
    QueueJob({"Self-test", [this, files](ScriptConnection& c) {
                  const auto progress = [this](const std::string& step, double fraction) {
                      // Putting the instrument back after an Abort is no progress.
                      if (stop_.Requested()) return;
                      {
                          const std::lock_guard lock(stateMutex_);
                          activity_.running = "Self-test: " + step;
                      }
                      // Rounded to the nearest whole percent: 0.426 gives 42.6 + 0.5 = 43.1, cut
                      // to 43.
                      Tell([&](SourceReading& r) { r.selfTestPercent = static_cast<int>(fraction * 100 + 0.5); },
                           std::string());
                  };
                  try {
                      const SelfTestResult result = c.SelfTest(files, progress);
                      Tell([&](SourceReading& r) {
                          // Set outright, whatever fraction the last progress call gave.
                          r.selfTestPercent = 100;
                          r.selfTestResult = Utf8Lines(result.results);
                      }, std::string());
                  } catch (const Failure& f) {
                      Tell([&](SourceReading& r) { r.selfTestResult = {std::string("Self-test not completed: ") + f.what()}; },
                           std::string());
                      // Passed on so that RunJob also records the failure for the status.
                      throw;
                  }
              }});
}

void SourcePoller::Abort() {
    // Takes only stateMutex_, never the link, which the running job holds. It returns without
    // waiting for the job to end.
    const std::lock_guard lock(stateMutex_);
    if (!jobRunning_) return;
    if (pending_) {
        // Not begun yet: it never starts.
        pending_.reset();
        activity_.running.clear();
        // Free for the next job at once; the published state follows with the loop's next Tell.
        jobRunning_ = false;
        return;
    }
    // The loop took the job and cleared old requests under this same lock, so this request cannot
    // be wiped out by the job's start.
    stop_.Ask();
}

}  // namespace qv::tango
