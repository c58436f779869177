#include "emulator.h"

#include <algorithm>
#include <ctime>
#include <poll.h>

namespace qv::emu {

namespace {
constexpr std::size_t kMaxLineBytes = 4096;
constexpr int kHungUpRetryMs = 50;  // how often to look again at a master that reported EIO
}

std::int64_t MonotonicMs() { return static_cast<std::int64_t>(MonotonicMsExact()); }

double MonotonicMsExact() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

Emulator::Emulator(const Options& options)
    : options_(options),
      instrument_(options.instrument),
      answerTime_(options.answerMs, options.answerSpreadMs),
      link_(options.linkPath),
      control_(options.controlPath),
      startMs_(MonotonicMs()) {}

bool Emulator::Start(std::string& error) {
    if (!options_.logPath.empty() && !log_.OpenFile(options_.logPath, error)) {
        error = "log " + options_.logPath + ": " + error;
        return false;
    }
    if (!link_.Plug(error)) return false;
    log_.Event(MonotonicMsExact(), "plugged " + link_.DevicePath());
    if (!control_.Listen(error)) return false;
    // Nothing is read from the line before these have run: no command meets the
    // instrument without its faults.
    for (const std::string& cmd : options_.controlCommands) {
        const auto response = Control(cmd);
        if (response.back() != "OK") {
            error = cmd + ": " + response.back();
            return false;
        }
    }
    return true;
}

std::vector<std::string> Emulator::Control(const std::string& line) {
    ControlContext context{instrument_, faults_, log_, *this, InstrumentMs(MonotonicMs())};
    log_.Event(MonotonicMsExact(), "control " + line);
    return RunControlCommand(line, context);
}

int Emulator::Run(const volatile std::sig_atomic_t& stop, const sigset_t& waitMask) {
    std::vector<pollfd> fds;
    while (!stop && !quit_) {
        std::int64_t now = MonotonicMs();
        WriteDuePieces(now);
        WriteDueFlood(now);

        fds.clear();
        const bool watchMaster = link_.Plugged() && now >= masterQuietUntilMs_;
        fds.push_back({watchMaster ? link_.WatchFd() : -1, POLLIN, 0});
        fds.push_back({watchMaster ? link_.MasterFd() : -1, POLLIN, 0});
        control_.CollectPollFds(fds);

        std::int64_t waitMs = -1;
        if (!pending_.empty()) waitMs = std::max<std::int64_t>(0, pending_.front().dueMs - now);
        if (faults_.floodPerSecond > 0) {
            const std::int64_t floodWaitMs = std::max<std::int64_t>(midLine_ ? 1 : 0, nextFloodMs_ - now);
            waitMs = waitMs < 0 ? floodWaitMs : std::min(waitMs, floodWaitMs);
        }
        if (link_.Plugged() && !watchMaster) waitMs = waitMs < 0 ? kHungUpRetryMs : std::min<std::int64_t>(waitMs, kHungUpRetryMs);
        timespec timeout{static_cast<time_t>(waitMs / 1000), static_cast<long>((waitMs % 1000) * 1000000)};
        const int ready = ::ppoll(fds.data(), fds.size(), waitMs < 0 ? nullptr : &timeout, &waitMask);
        if (ready < 0) continue;  // a signal: the loop condition decides

        now = MonotonicMs();
        // Session ends first: a program that closed and reopened at once must not
        // get the replies meant for its earlier session.
        if (fds[0].revents & POLLIN && link_.SessionEnded()) {
            log_.Event(MonotonicMsExact(), "session ended");
            ForgetSession();
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) ReadCommands(now);
        control_.Service(fds.data() + 2, fds.size() - 2, [this](const std::string& line) { return Control(line); });
    }
    return 0;
}

void Emulator::ReadCommands(std::int64_t nowMs) {
    bool hungUp = false;
    const std::string bytes = link_.Read(hungUp);
    for (char c : bytes) {
        if (c == '\r' || c == '\n' || partialLine_.size() >= kMaxLineBytes) {
            if (!partialLine_.empty()) Answer(partialLine_, nowMs);
            partialLine_.clear();
            if (c == '\r' || c == '\n') continue;
        }
        partialLine_ += c;
    }
    if (hungUp) {
        // Nobody on the line: look again later instead of spinning on the error.
        masterQuietUntilMs_ = nowMs + kHungUpRetryMs;
        ForgetSession();
    }
}

// Lines end with LF, CR or both: the program sends CR LF, a terminal typed by hand
// sends CR alone. Empty lines are not commands.
void Emulator::Answer(const std::string& line, std::int64_t nowMs) {
    log_.Received(MonotonicMsExact(), line);
    const std::string reply = instrument_.Answer(line, InstrumentMs(nowMs));
    if (reply.empty()) return;
    const std::int64_t notBefore = pending_.empty() ? nowMs : pending_.back().dueMs;
    const std::int64_t answeredMs = nowMs + answerTime_.Next();
    for (TimedBytes& piece : ShapeReply(reply + "\r\n", faults_, answeredMs, notBefore)) pending_.push_back(std::move(piece));
}

void Emulator::WriteDuePieces(std::int64_t nowMs) {
    while (!pending_.empty() && pending_.front().dueMs <= nowMs) {
        std::string error;
        const std::string& bytes = pending_.front().bytes;
        log_.Sent(MonotonicMsExact(), bytes);
        if (!link_.Write(bytes, error)) log_.Event(MonotonicMsExact(), "write failed: " + error);
        midLine_ = !bytes.empty() && bytes.back() != '\n';
        pending_.pop_front();
    }
}

// Unasked lines go out between replies, never inside a reply sent in pieces.
void Emulator::WriteDueFlood(std::int64_t nowMs) {
    if (midLine_ || !link_.Plugged()) return;
    const std::string line = faults_.floodLine + "\r\n";
    for (int due = FloodLinesDue(faults_, nextFloodMs_, nowMs); due > 0; --due) {
        std::string error;
        log_.Sent(MonotonicMsExact(), line);
        if (!link_.Write(line, error)) break;  // nobody reads the line: the flood is lost, as it would be
    }
}

void Emulator::ForgetSession() {
    pending_.clear();
    midLine_ = false;
    partialLine_.clear();
}

bool Emulator::Unplug(std::string& error) {
    if (!link_.Plugged()) {
        error = "already unplugged";
        return false;
    }
    link_.Unplug();
    ForgetSession();
    log_.Event(MonotonicMsExact(), "unplugged");
    return true;
}

bool Emulator::Replug(std::string& error) {
    ForgetSession();
    masterQuietUntilMs_ = 0;
    if (!link_.Plug(error)) return false;
    log_.Event(MonotonicMsExact(), "plugged " + link_.DevicePath());
    return true;
}

bool Emulator::WriteNow(const std::string& bytes, std::string& error) {
    if (!link_.Write(bytes, error)) return false;
    log_.Sent(MonotonicMsExact(), bytes);
    return true;
}

}  // namespace qv::emu
