// One connection to the instrument: opens the port and identifies the
// instrument, sends commands and checks that each was answered, takes the
// instrument into remote control when a command needs it, and at the end hands
// it back to local control only if it was found there. The command line holds
// one for a command; a script (through the C interface) one for as long as it likes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/checked_request.h"
#include "driver/uSLDriverUnit.h"
#include "message_host.h"
#include "platform/clock.h"
#include "stop_source.h"
#include "watched_port.h"

namespace qv {

struct SessionSettings {
    std::string portName;
    double timeoutSeconds = 10;  // waiting for an answer or for a reported state
    bool errorLog = false;
    std::string logFileName;
    Locale locale;
    int powerOnDelayMs = 0;  // the warning time before an output goes on from all off
    bool fastReplies = false;  // TSLDriver::FastReplies
};

class Session {
public:
    // tell: shows one of the driver's messages (what the window program shows in a box).
    Session(const SessionSettings& settings, std::unique_ptr<SerialPort> port, Clock& clock, StopSource& stop,
            std::function<void(const std::string&)> tell);
    // Ends the session the way Finish does when the command did not.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Opens the port and identifies the instrument, asking again until the
    // timeout has passed. Raises Failure: a port that cannot be opened or holds
    // no supported instrument (3), an instrument that does not answer (4). The
    // driver's messages are told from here on (message_host.h).
    void Connect();

    // Asks the instrument for its control mode; what it says is the mode found.
    void ReadMode();
    bool FoundLocal() const { return foundLocal_; }

    // Takes the instrument into remote control unless it is there already.
    // Raises Failure (1) when it refuses. `handBack`: hand it back to local
    // control at the end when it was found there.
    void TakeRemoteControl(bool handBack = true);
    // The instrument is to stay in the mode it is in now.
    void KeepMode() { handBack_ = false; }

    // Sends the command and decodes its reply, by the rule every reading keeps
    // (CheckedRequest). Raises Failure when the port has failed (3, link lost),
    // the instrument refused the command (1), no reply or another command's came
    // (4), or the reply cannot be read (3).
    void Request(const std::string& command);
    // Sends the command and returns the reply as it came, without decoding it.
    std::string Query(const std::string& command);
    // Raises Failure when the link has failed or the instrument went silent.
    void CheckLink();
    // Raises Failure when the link has failed.
    void CheckPort();
    // A read or write on the port has failed, or its line hung up.
    bool PortFailed() const { return port_->Failed() || driver_.LinkLost; }

    // Hands the instrument back to local control if the session took it from
    // there, and gives the port back. Errors on the way are swallowed: the
    // command's own outcome is what counts.
    void Finish() noexcept;

    TSLDriver& Driver() { return driver_; }
    const TSLDriver& Driver() const { return driver_; }
    MessageHost& Messages() { return host_; }
    StopSource& Stop() { return stop_; }
    const SessionSettings& Settings() const { return settings_; }
    const std::string& PortName() const { return settings_.portName; }
    Clock& Time() { return clock_; }

private:
    [[noreturn]] void FailOnLink();

    SessionSettings settings_;
    WatchedPort* port_;  // owned by portOwner_
    std::unique_ptr<WatchedPort> portOwner_;
    Clock& clock_;
    StopSource& stop_;
    MessageHost host_;
    TSLDriver driver_;
    bool foundLocal_ = false;
    bool handBack_ = false;
    bool finished_ = false;
};

// The exit status for a reply that did not answer its command.
int ExitCodeFor(ReplyOutcome outcome);

}  // namespace qv
