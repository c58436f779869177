// A scripted serial port for tests, on a virtual clock. Incoming bytes become
// "waiting" once the clock has reached their arrival time; everything written is
// recorded. A responder can answer each written line after a delay, the way an
// instrument would. Waiting for bytes moves the clock on to the next arrival (or
// the end of the wait), as time would pass for a real port.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "../serial_port.h"
#include "virtual_clock.h"

namespace qv {

class FakeSerialPort final : public SerialPort {
public:
    struct Reply {
        std::string bytes;       // what the instrument sends back (empty: silence)
        std::int64_t delayMs = 0;  // after the line was written
    };
    // Given a written line without its CR LF.
    using Responder = std::function<Reply(const std::string& line)>;

    explicit FakeSerialPort(VirtualClock& clock) : clock_(clock) {}

    // --- script ---
    // Bytes that arrive at the given time (ms since the clock was made).
    void Arrive(std::int64_t atMs, const std::string& bytes);
    // Bytes that arrive now.
    void Arrive(const std::string& bytes) { Arrive(clock_.ElapsedMs(), bytes); }
    // Answers each written line in turn with the next reply of this queue; a line
    // written when the queue is empty goes to the responder, if any.
    void Expect(const std::string& line, const std::string& reply, std::int64_t delayMs = 0);
    void SetResponder(Responder responder) { responder_ = std::move(responder); }
    // Lines expected with Expect but never written, and lines written that did not
    // match the expectation at the head of the queue.
    std::vector<std::string> UnusedExpectations() const;
    const std::vector<std::string>& Mismatches() const { return mismatches_; }

    // --- record ---
    const std::string& Written() const { return written_; }
    // Written bytes split at CR LF, without the line ends.
    std::vector<std::string> WrittenLines() const;
    void ClearWritten() { written_.clear(); }
    const std::vector<std::string>& Calls() const { return calls_; }
    bool SettingsRestored() const { return restored_; }
    std::string OpenedDevice() const { return device_; }

    // --- failures ---
    std::string failOpen;        // non-empty: Open fails with this text
    std::vector<std::string> absentDevices;  // Open of these fails: "No such file or directory"
    std::string failOpenAdvice;  // what the port adds to a failed Open
    std::string failStatus;      // non-empty: BytesWaiting fails with this text
    std::string failWrite;       // non-empty: Write fails with this text
    std::string failClose;       // non-empty: Close fails with this text
    bool refuseSettings = false;
    // The line hangs up: status reads and writes fail with an I/O error and the
    // port reports the hang-up, until the next Open.
    void HangUp() { hangUp_ = true; }
    // The line hangs up when the clock reaches atMs.
    void HangUp(std::int64_t atMs) { hangUpAtMs_ = atMs; }
    // Every WaitForBytes in the order it was asked for: its time limit [ms].
    const std::vector<int>& Waits() const { return waits_; }

    // --- SerialPort ---
    bool Open(const std::string& device) override;
    bool IsOpen() const override { return open_; }
    int Handle() const override { return open_ ? 3 : -1; }
    bool ReadSettings(Settings& out) override;
    bool ApplySettings(const Settings& settings) override;
    Settings ProtocolSettings() const override { return {0x57, 0x60}; }
    bool BytesWaiting(std::size_t& count, std::uint32_t& errorFlags) override;
    std::string Read(std::size_t n) override;
    bool WaitForBytes(int timeoutMs) override;
    bool Write(const std::string& bytes, int timeoutMs) override;
    void DropDtr() override { calls_.push_back("DropDtr"); }
    void DropRts() override { calls_.push_back("DropRts"); }
    bool Close() override;
    bool HungUp() const override { return hungUpSeen_; }
    std::string LastErrorText() const override { return lastError_; }
    std::string OpenFailureAdvice() const override { return failOpenAdvice; }

    const Settings kOriginalSettings{0x01, 0x02, 0x03};

private:
    void Deliver();
    bool LineHungUp();
    void OnLineWritten(const std::string& line);

    struct Pending {
        std::int64_t atMs;
        std::string bytes;
    };
    struct Expectation {
        std::string line;
        Reply reply;
    };

    VirtualClock& clock_;
    bool open_ = false;
    bool hangUp_ = false;      // the line is hung up
    std::int64_t hangUpAtMs_ = -1;  // when it hangs up by itself; -1: never
    bool hungUpSeen_ = false;  // an operation has found it so
    std::string device_;
    std::vector<Pending> pending_;
    std::string waiting_;
    std::string written_;
    std::string partialLine_;
    std::deque<Expectation> expectations_;
    std::vector<std::string> mismatches_;
    Responder responder_;
    std::vector<std::string> calls_;
    std::vector<int> waits_;
    Settings current_ = kOriginalSettings;
    bool restored_ = false;
    std::string lastError_;
};

}  // namespace qv
