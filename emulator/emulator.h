// The running emulator: the instrument behind its pseudo-terminal, the line faults
// between them, and the control socket, served by one single-threaded poll loop.
#pragma once

#include <csignal>
#include <cstdint>
#include <deque>
#include <string>

#include "answer_time.h"
#include "control_commands.h"
#include "control_server.h"
#include "instrument.h"
#include "line_faults.h"
#include "options.h"
#include "pty_link.h"
#include "received_log.h"

namespace qv::emu {

class Emulator final : public LinkActions {
public:
    explicit Emulator(const Options& options);

    // Plugs the line and opens the control socket and the log. False with a message.
    bool Start(std::string& error);
    // Serves until stop becomes non-zero or "quit" is asked; returns the exit code.
    int Run(const volatile std::sig_atomic_t& stop, const sigset_t& waitMask);

    std::vector<std::string> Control(const std::string& line);

    // LinkActions
    bool Plugged() const override { return link_.Plugged(); }
    bool Unplug(std::string& error) override;
    bool Replug(std::string& error) override;
    bool WriteNow(const std::string& bytes, std::string& error) override;
    void Quit() override { quit_ = true; }

private:
    void ReadCommands(std::int64_t nowMs);
    void Answer(const std::string& line, std::int64_t nowMs);
    void WriteDuePieces(std::int64_t nowMs);
    void WriteDueFlood(std::int64_t nowMs);
    void ForgetSession();
    std::int64_t InstrumentMs(std::int64_t nowMs) const { return nowMs - startMs_; }

    Options options_;
    Instrument instrument_;
    AnswerTime answerTime_;
    LineFaults faults_;
    ReceivedLog log_;
    PtyLink link_;
    ControlServer control_;
    std::deque<TimedBytes> pending_;  // reply pieces waiting for their time
    std::string partialLine_;
    std::int64_t startMs_;
    std::int64_t masterQuietUntilMs_ = 0;
    std::int64_t nextFloodMs_ = 0;
    bool midLine_ = false;  // the last piece written left a reply line unfinished
    bool quit_ = false;
};

// CLOCK_MONOTONIC in milliseconds.
std::int64_t MonotonicMs();
double MonotonicMsExact();

}  // namespace qv::emu
