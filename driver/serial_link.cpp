// The serial link: opening and closing the port, writing command lines, handing
// over the bytes that have arrived, and the trace log.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "commands.h"
#include "platform/datetime.h"
#include "platform/file_access.h"
#include "uSLDriverUnit.h"

namespace qv {

namespace {
constexpr char kSimulationPrefix[] = "Velmoret";
constexpr std::size_t kIdentificationMinBytes = 7;
constexpr int kProbeWaitMs = 1000;
constexpr int kCloseWaitMs = 10;

std::string RepeatsRecord(long long repeats) {
    return "Last record repeated " + std::to_string(repeats) + (repeats == 1 ? " time" : " times");
}

// Simulation names carry the SLD count as their ninth character. Only 1 to 4 make
// a device the rest of the program can show; any other character counts as 1.
int SimulatedChannelCount(const std::string& name) {
    if (name.size() < 9) return 1;
    const char c = name[8];
    return c >= '1' && c <= '4' ? c - '0' : 1;
}

// The system's text says what went wrong; the port adds the cause and the remedy
// below it, so the message still starts as it always has.
std::string OpenFailureMessage(const std::string& name, const SerialPort& port) {
    std::string message = "Can't open " + name + "  \r" + port.LastErrorText();
    const std::string advice = port.OpenFailureAdvice();
    if (!advice.empty()) message += "\r\r" + advice;
    return message;
}
}  // namespace

void TSLDriver::Open(const std::string& Name) {
    WriteLog("Open_Begin");
    Close();
    PortName = Name;
    LinkLost = false;
    staleBytesAtMs_.reset();  // nothing of an exchange on another port can come here
    held_.clear();
    std::string reply;
    if (Name.compare(0, 8, kSimulationPrefix) == 0 && Name.size() >= 8) {
        Simulated = true;
        ChannelCount = SimulatedChannelCount(Name);
        DeviceValid = true;
    } else {
        Simulated = false;
        if (!port_.Open(DevicePathForPortName(Name))) {
            // Reported once; the wait for the instrument tries again quietly.
            LinkLost = true;
            host_.ShowMessage(OpenFailureMessage(Name, port_));
            return;
        }
        PortHandle = port_.Handle();
        // Opening a terminal raises DTR and RTS; the line settings hold both off.
        // A refusal (a pseudo-terminal has no modem lines) is of no consequence.
        port_.DropDtr();
        port_.DropRts();
        port_.ReadSettings(PortSettings);
        port_.ReadSettings(SavedPortSettings);
        PortSettings = port_.ProtocolSettings();
        port_.ApplySettings(PortSettings);  // a refusal is ignored

        std::size_t waiting = 0;
        std::uint32_t flags = 0;
        port_.BytesWaiting(waiting, flags);
        if (waiting < kIdentificationMinBytes) {
            const bool endEarly = EndsEarly();
            SendLine("I");
            WaitForReply(kProbeWaitMs, endEarly);
            waiting = port_.BytesWaiting(waiting, flags) ? waiting + held_.size() : 0;
        }
        if (waiting >= kIdentificationMinBytes) {
            reply = WaitingIdentification();
        } else {
            host_.ShowMessage("No valid device in " + Name);
        }
        DeviceValid = true;
    }
    ReadIdentification(reply);
    WriteLog("Open_End");
}

void TSLDriver::Close() { CloseLink(true); }

void TSLDriver::Release() { CloseLink(false); }

void TSLDriver::CloseLink(bool returnToLocal) {
    WriteLog("Close_berin");
    if (PortHandle != -1) {
        if (returnToLocal) {
            SendLine("ML");
            clock_.Sleep(kCloseWaitMs);
        }
        port_.DropDtr();
        port_.DropRts();
        port_.ApplySettings(SavedPortSettings);
        PortHandle = -1;  // the port forgets its descriptor even when close() fails
        held_.clear();
        if (!port_.Close()) throw EOSError(port_.LastErrorText());
    }
    DeviceValid = false;
    WriteLog("Close_End");
}

void TSLDriver::SendLine(const std::string& Line) {
    if (Simulated || PortHandle == -1) return;
    if (!RemoteMode) GetLine();  // whatever the instrument sent unasked is thrown away
    const std::string bytes = Line + "\r\n";
    WriteLog("SendLine " + cmd::MaskServiceCode(bytes));
    if (port_.Write(bytes, WriteTimeoutMs(bytes.size()))) return;
    WriteLog(port_.LastErrorText());
    if (port_.HungUp()) LoseDevice();
}

std::string TSLDriver::GetLine() {
    if (Simulated) return "\n";
    if (PortHandle == -1) return std::string();
    std::size_t waiting = 0;
    std::uint32_t flags = 0;
    if (!port_.BytesWaiting(waiting, flags)) {
        // Bytes held stay, as unread bytes stay in a port whose status read failed.
        WriteLog("GetLineErr " + port_.LastErrorText() + "; " + std::to_string(flags));
        if (port_.HungUp()) LoseDevice();
        return std::string();
    }
    std::string bytes = std::move(held_);
    held_.clear();
    if (waiting > 0) bytes += port_.Read(waiting);
    WriteLog("GetLine " + bytes);
    return bytes;
}

void TSLDriver::WatchLine() {
    if (Simulated || PortHandle == -1) return;
    std::size_t waiting = 0;
    std::uint32_t flags = 0;
    if (port_.BytesWaiting(waiting, flags) || !port_.HungUp()) return;
    WriteLog("GetLineErr " + port_.LastErrorText() + "; " + std::to_string(flags));
    LoseDevice();
}

// The descriptor is closed at once: held open it would keep the device's number
// busy, and a USB instrument plugged in again would come back under another name.
// Nothing is sent and no settings are restored, the line is gone. The instrument
// that comes back is under local control and out of service mode.
void TSLDriver::LoseDevice() {
    const std::string reason = port_.LastErrorText();
    port_.Close();  // its outcome changes nothing: the port forgets the descriptor
    PortHandle = -1;
    held_.clear();
    LinkLost = true;
    DeviceValid = false;
    if (RemoteMode) RemoteBeforeLoss = true;  // a second loss before the return keeps the first state
    RemoteMode = false;
    ServiceMode = false;
    WriteLog("Device lost on " + PortName + ": " + reason);
    Raise(OnModeChanged);
    Raise(OnDeviceChanged);
}

bool TSLDriver::Reopen(const std::string& Name) {
    if (Simulated || !LinkLost) return false;
    if (!port_.Open(DevicePathForPortName(Name))) return false;
    PortHandle = port_.Handle();
    port_.DropDtr();
    port_.DropRts();
    port_.ReadSettings(SavedPortSettings);
    PortSettings = port_.ProtocolSettings();
    port_.ApplySettings(PortSettings);
    staleBytesAtMs_.reset();
    LinkLost = false;
    ReadIdentification(std::string());
    if (DeviceValid) {
        WriteLog("Device back on " + Name);
        return true;
    }
    // Nothing answered (yet): the port is given back so the next try starts afresh.
    if (PortHandle != -1) {
        port_.ApplySettings(SavedPortSettings);
        port_.Close();
        PortHandle = -1;
    }
    LinkLost = true;
    return false;
}

// The trace log is a diagnostic aid: its failure must never stop control of the
// instrument. The first failure is told once and the log stays off from then on;
// it is switched off before the box is shown, because the box lets timer events
// run and they log too.
// A record that repeats the one before it (a line that keeps sending the same
// bytes, a wait that keeps finding nothing) is counted, not written again; the
// count is written once another record comes, or the driver ends.
void TSLDriver::WriteLog(const std::string& Text) {
    if (!ErrorLogEnabled || LogFileName.empty()) return;
    if (lastLogRecord_ && Text == *lastLogRecord_) {
        ++logRepeats_;
        return;
    }
    WriteLogRepeats();
    lastLogRecord_ = Text;
    AppendLogRecordOrSwitchOff(Text);
}

TSLDriver::~TSLDriver() {
    // Nobody is left to be told of a failure now.
    if (ErrorLogEnabled && !LogFileName.empty() && logRepeats_ > 0) {
        try {
            AppendLogRecord(RepeatsRecord(logRepeats_));
        } catch (...) {
        }
    }
}

void TSLDriver::WriteLogRepeats() {
    if (logRepeats_ == 0) return;
    AppendLogRecordOrSwitchOff(RepeatsRecord(std::exchange(logRepeats_, 0)));
}

void TSLDriver::AppendLogRecordOrSwitchOff(const std::string& Text) {
    const std::string failure = AppendLogRecord(Text);
    if (failure.empty()) return;
    ErrorLogEnabled = false;
    host_.ShowMessage("Cannot write the trace log " + LogFileName + ": " + failure +
                      ". The trace log is off until the program is started again.");
}

std::string TSLDriver::AppendLogRecord(const std::string& Text) {
    std::FILE* f = OpenFile(LogFileName, "ab");
    if (!f) return std::strerror(errno);
    const std::string record = DateTimeToStr(clock_.Now(), FormatSettings) + " " + Text + " !EOL\r\n";
    const bool written = std::fwrite(record.data(), 1, record.size(), f) == record.size();
    const int writeError = errno;
    const bool closed = std::fclose(f) == 0;
    if (written && closed) return std::string();
    return std::strerror(written ? errno : writeError);
}

}  // namespace qv
