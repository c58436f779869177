/*
 * Opens the port, waits until the driver has identified a supported instrument, then carries
 * single commands and turns each bad outcome into a Failure with an exit status. Connect comes
 * first, and ReadMode must run before TakeRemoteControl, because the mode it notes decides whether
 * Finish hands the instrument back to local control. The link checks combine two sources: the
 * failure the watched port remembers and the driver's own LinkLost flag.
 */
#include "session.h"

#include <cctype>
#include <chrono>

#include "driver/commands.h"
#include "failure.h"
#include "pace.h"
#include "text_output.h"

namespace qv {

namespace {

constexpr char kUnsupportedPrefix[] = "Unsupported device";
constexpr int kConnectRetryPauseMs = 20;

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The driver's messages that Connect reports as its own failure, or that are no
// news once the instrument has answered.
bool AboutTheConnection(const std::string& message) {
    return StartsWith(message, "Can't open ") || StartsWith(message, "No valid device in ") ||
           StartsWith(message, kUnsupportedPrefix);
}

// Tells the messages held while connecting, however the connecting ends.
class HeldWhileConnecting {
public:
    explicit HeldWhileConnecting(MessageHost& host) : host_(host) { host_.Hold(); }
    ~HeldWhileConnecting() { host_.Release(AboutTheConnection); }
    HeldWhileConnecting(const HeldWhileConnecting&) = delete;
    HeldWhileConnecting& operator=(const HeldWhileConnecting&) = delete;

private:
    MessageHost& host_;
};

}  // namespace

int ExitCodeFor(ReplyOutcome outcome) {
    switch (outcome) {
    case ReplyOutcome::Answered: return kDone;
    case ReplyOutcome::Refused: return kRefused;
    case ReplyOutcome::Other:
    case ReplyOutcome::Missing: return kNoAnswer;
    case ReplyOutcome::Unreadable:
    case ReplyOutcome::Lost: return kPortError;
    }
    // Reached only by a value outside the cases above.
    return kPortError;
}

Session::Session(const SessionSettings& settings, std::unique_ptr<SerialPort> port, Clock& clock, StopSource& stop,
                 std::function<void(const std::string&)> tell)
    : settings_(settings),
      port_(nullptr),
      portOwner_(std::make_unique<WatchedPort>(std::move(port))),
      clock_(clock),
      stop_(stop),
      host_(std::move(tell)),
      driver_(*portOwner_, clock, host_, settings.logFileName) {
    // Members are initialised in the order they are declared, and port_ stands before portOwner_,
    // so it can be set only now that the WatchedPort exists. The driver is declared after both and
    // is destroyed before the port it refers to.
    port_ = portOwner_.get();
    driver_.ErrorLogEnabled = settings.errorLog;
    driver_.FormatSettings = settings.locale;
    driver_.FastReplies = settings.fastReplies;
}

Session::~Session() { Finish(); }

void Session::Connect() {
    const HeldWhileConnecting held(host_);
    driver_.Open(settings_.portName);
    // A simulated instrument is let through without a port handle; otherwise -1 means that the
    // opening failed.
    if (!driver_.Simulated && driver_.PortHandle == -1) {
        const std::string advice = port_->OpenFailureAdvice();
        throw Failure(kPortError, "Cannot open port " + settings_.portName + ": " + port_->LastErrorText() +
                                      (advice.empty() ? "" : "\n" + advice));
    }

    const auto deadline = DeadlineIn(settings_.timeoutSeconds);
    for (;;) {
        if (port_->Failed() || driver_.LinkLost) FailOnLink();
        // Looked at before the deadline, so an unsupported model is named as soon as the driver
        // reports it instead of running into the timeout.
        for (const std::string& message : host_.Held())
            if (StartsWith(message, kUnsupportedPrefix))
                throw Failure(kPortError, "The instrument on " + settings_.portName + " (" + TerminalTextFromCp1251(driver_.ModelName) +
                                              ") is not supported: " + message);
        if (driver_.DeviceValid) break;
        if (stop_.Requested()) throw Failure(stop_.StoppedCode(), "Stopped before the instrument answered");
        // Tested before asking again, so an exchange begun just before the deadline runs to its
        // end, and an identification it brings is still accepted on the next pass.
        if (Steady::now() >= deadline) {
            // Silence and a wrong answer end differently: no byte since the port was opened gives
            // kNoAnswer, bytes that never became a valid identification give kPortError.
            if (port_->BytesReceived() == 0)
                throw Failure(kNoAnswer, "No answer from an instrument on " + settings_.portName);
            throw Failure(kPortError, "No supported instrument answers on " + settings_.portName);
        }
        driver_.ReadIdentification(std::string());
        // Bytes that are no identification make the driver wait for a quiet line
        // before it asks again; meanwhile the line is looked at no more often
        // than the window program's poll tick does.
        if (!driver_.DeviceValid) clock_.Sleep(kConnectRetryPauseMs);
    }
}

void Session::ReadMode() {
    Request(cmd::ModeQuery());
    foundLocal_ = !driver_.RemoteMode;
}

void Session::TakeRemoteControl(bool handBack) {
    if (driver_.RemoteMode) return;
    // Set before the request, so that if the instrument goes remote and a later step fails, Finish
    // still knows to hand it back. An instrument already in remote control returns above and
    // leaves the flag as it was.
    handBack_ = handBack && foundLocal_;
    Request(cmd::Remote(driver_.ModelName));
    if (!driver_.RemoteMode)
        throw Failure(kRefused, "The instrument refused remote control (is its REMOTE CONTROL switch off?)");
}

// The port is checked before the reply is judged, so a failed port is reported as a lost link and
// not as a missing answer. Commands pass through MaskServiceCode before they enter a message.
void Session::Request(const std::string& command) {
    const CheckedReply reply = CheckedRequest(driver_, command);
    CheckPort();
    if (reply.Answered()) return;
    if (reply.outcome == ReplyOutcome::Missing)
        throw Failure(kNoAnswer, "No answer from the instrument on " + settings_.portName + " to " + cmd::MaskServiceCode(command));
    std::string why = UnreadReason(cmd::MaskServiceCode(command), reply);
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
    if (reply.outcome == ReplyOutcome::Lost) throw Failure::LinkLost(why);
    throw Failure(ExitCodeFor(reply.outcome), why);
}

std::string Session::Query(const std::string& command) {
    std::string reply = driver_.Query(command);
    if (port_->Failed() || driver_.LinkLost) FailOnLink();
    return reply;
}

void Session::CheckLink() {
    CheckPort();
    if (!driver_.DeviceValid) throw Failure(kNoAnswer, "No answer from the instrument on " + settings_.portName);
}

void Session::CheckPort() {
    if (port_->Failed() || driver_.LinkLost) FailOnLink();
}

void Session::FailOnLink() {
    // The text is empty when only the driver's LinkLost flag brought us here and no port call has
    // failed.
    const std::string why = port_->FailureText().empty() ? "the line hung up" : port_->FailureText();
    throw Failure::LinkLost("The port " + settings_.portName + " failed: " + why);
}

void Session::Finish() noexcept {
    if (finished_) return;
    // Set before any work, so the destructor does nothing after an explicit Finish. The hand-back
    // and the release have separate try blocks: an error while sending the local command must not
    // keep the port from being released.
    finished_ = true;
    try {
        if (handBack_ && driver_.RemoteMode && driver_.PortHandle != -1 && !port_->Failed())
            driver_.Request(cmd::Local());
    } catch (...) {
    }
    try {
        driver_.Release();
    } catch (...) {
    }
}

}  // namespace qv
