/*
 * Plays the far end of a serial line on a virtual clock. Each complete line written takes its
 * reply from the queue of expectations or, when that is empty, from the responder, and the reply
 * stays in pending_ until its time. Deliver moves what is due into waiting_, which BytesWaiting
 * counts and Read empties. Here only WaitForBytes moves the clock, so a test that polls without
 * waiting must advance it itself.
 */
#include "fake_serial_port.h"

#include <algorithm>

namespace qv {

void FakeSerialPort::Arrive(std::int64_t atMs, const std::string& bytes) {
    pending_.push_back({atMs, bytes});
    // Deliver stops at the first entry not yet due and WaitForBytes looks only at the front, so
    // both need pending_ in order of time; entries with equal times keep the order they were added
    // in.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const Pending& a, const Pending& b) { return a.atMs < b.atMs; });
}

void FakeSerialPort::Expect(const std::string& line, const std::string& reply, std::int64_t delayMs) {
    expectations_.push_back({line, {reply, delayMs}});
}

std::vector<std::string> FakeSerialPort::UnusedExpectations() const {
    std::vector<std::string> out;
    for (const auto& e : expectations_) out.push_back(e.line);
    return out;
}

std::vector<std::string> FakeSerialPort::WrittenLines() const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const auto end = written_.find("\r\n", start);
        if (end == std::string::npos) break;
        lines.push_back(written_.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

bool FakeSerialPort::Open(const std::string& device) {
    calls_.push_back("Open " + device);
    if (!failOpen.empty()) {
        lastError_ = failOpen;
        return false;
    }
    if (std::find(absentDevices.begin(), absentDevices.end(), device) != absentDevices.end()) {
        lastError_ = "No such file or directory";
        return false;
    }
    open_ = true;
    // Opening clears a hang-up, also one still planned for a later time, so a test plans it after
    // Open. Bytes pending or waiting are kept.
    hangUp_ = false;
    hangUpAtMs_ = -1;
    hungUpSeen_ = false;
    device_ = device;
    restored_ = false;
    return true;
}

bool FakeSerialPort::ReadSettings(Settings& out) {
    out = current_;
    return true;
}

bool FakeSerialPort::ApplySettings(const Settings& settings) {
    calls_.push_back(settings == kOriginalSettings ? "ApplySettings original" : "ApplySettings protocol");
    if (refuseSettings) {
        lastError_ = "Invalid argument";
        return false;
    }
    current_ = settings;
    restored_ = settings == kOriginalSettings;
    return true;
}

void FakeSerialPort::Deliver() {
    const auto now = clock_.ElapsedMs();
    auto it = pending_.begin();
    while (it != pending_.end() && it->atMs <= now) {
        waiting_ += it->bytes;
        ++it;
    }
    pending_.erase(pending_.begin(), it);
}

bool FakeSerialPort::LineHungUp() {
    // Once the planned time is reached, the hang-up lasts until the next Open.
    if (hangUpAtMs_ >= 0 && clock_.ElapsedMs() >= hangUpAtMs_) hangUp_ = true;
    return hangUp_;
}

bool FakeSerialPort::BytesWaiting(std::size_t& count, std::uint32_t& errorFlags) {
    errorFlags = 0;
    count = 0;
    if (LineHungUp()) {
        lastError_ = "Input/output error";
        // HungUp tells of the hang-up only after a status read or a write has run into it.
        hungUpSeen_ = true;
        return false;
    }
    if (!failStatus.empty()) {
        lastError_ = failStatus;
        errorFlags = 8;
        return false;
    }
    Deliver();
    count = waiting_.size();
    return true;
}

std::string FakeSerialPort::Read(std::size_t n) {
    Deliver();
    n = std::min(n, waiting_.size());
    std::string out = waiting_.substr(0, n);
    waiting_.erase(0, n);
    return out;
}

bool FakeSerialPort::WaitForBytes(int timeoutMs) {
    waits_.push_back(timeoutMs);
    // True does not promise bytes: after a hang-up or with failStatus set, the next BytesWaiting
    // gives the error.
    if (!open_ || LineHungUp() || !failStatus.empty()) return true;
    Deliver();
    if (!waiting_.empty()) return true;
    const std::int64_t now = clock_.ElapsedMs();
    const std::int64_t limit = now + std::max(0, timeoutMs);
    // The clock jumps to whichever comes first: at 100 with a timeout of 500, an arrival at 350
    // and a hang-up at 200, it moves on by 100.
    std::int64_t wake = limit;
    if (!pending_.empty()) wake = std::min(wake, pending_.front().atMs);
    if (hangUpAtMs_ >= 0) wake = std::min(wake, std::max(now, hangUpAtMs_));
    clock_.Advance(wake - now);
    Deliver();
    return !waiting_.empty() || LineHungUp();
}

bool FakeSerialPort::Write(const std::string& bytes, int timeoutMs) {
    calls_.push_back("Write timeout " + std::to_string(timeoutMs));
    if (LineHungUp()) {
        lastError_ = "Input/output error";
        hungUpSeen_ = true;
        return false;
    }
    if (!failWrite.empty()) {
        lastError_ = failWrite;
        return false;
    }
    written_ += bytes;
    // A line may be written in pieces: "AB", then "C" with CR LF, is answered once, as "ABC".
    partialLine_ += bytes;
    for (;;) {
        const auto end = partialLine_.find("\r\n");
        if (end == std::string::npos) break;
        const std::string line = partialLine_.substr(0, end);
        partialLine_.erase(0, end + 2);
        OnLineWritten(line);
    }
    return true;
}

void FakeSerialPort::OnLineWritten(const std::string& line) {
    Reply reply;
    if (!expectations_.empty()) {
        Expectation e = expectations_.front();
        if (e.line != line) {
            // The expectation stays at the head of the queue and no reply is sent, so the right
            // line can still match it later.
            mismatches_.push_back("wrote " + line + ", expected " + e.line);
            return;
        }
        expectations_.pop_front();
        reply = e.reply;
    } else if (responder_) {
        reply = responder_(line);
    } else {
        return;
    }
    if (!reply.bytes.empty()) Arrive(clock_.ElapsedMs() + reply.delayMs, reply.bytes);
}

bool FakeSerialPort::Close() {
    calls_.push_back("Close");
    open_ = false;  // forgotten whatever the outcome, as the system's close does
    hungUpSeen_ = false;
    if (!failClose.empty()) {
        lastError_ = failClose;
        return false;
    }
    return true;
}

}  // namespace qv
