// The serial link: opening and closing the port, writing command lines, handing
// over the bytes that have arrived, and the trace log.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/datetime.h"
#include "uSLDriverUnit.h"

namespace qv {

namespace {
constexpr char kSimulationPrefix[] = "Velmoret";
constexpr std::size_t kIdentificationMinBytes = 7;
constexpr int kProbeWaitMs = 1000;
constexpr int kCloseWaitMs = 10;

// Simulation names carry the SLD count as their ninth character. Only 1 to 4 make
// a device the rest of the program can show; any other character counts as 1.
int SimulatedChannelCount(const std::string& name) {
    if (name.size() < 9) return 1;
    const char c = name[8];
    return c >= '1' && c <= '4' ? c - '0' : 1;
}

// The service access code is a password: its record in the trace log is masked.
std::string MaskServiceCode(const std::string& line) {
    if (line.size() < 2 || line[0] != 'M' || line[1] != 'S') return line;
    std::string masked = line;
    const auto end = masked.find_first_of("\r\n");
    for (std::size_t i = 2; i < (end == std::string::npos ? masked.size() : end); ++i) masked[i] = '*';
    return masked;
}
}  // namespace

void TSLDriver::Open(const std::string& Name) {
    WriteLog("Open_Begin");
    Close();
    PortName = Name;
    std::string reply;
    if (Name.compare(0, 8, kSimulationPrefix) == 0 && Name.size() >= 8) {
        Simulated = true;
        ChannelCount = SimulatedChannelCount(Name);
        DeviceValid = true;
    } else {
        Simulated = false;
        if (!port_.Open(DevicePathForPortName(Name))) {
            host_.ShowMessage("Can't open " + Name + "  \r" + port_.LastErrorText());
            return;
        }
        PortHandle = port_.Handle();
        port_.ReadSettings(PortSettings);
        port_.ReadSettings(SavedPortSettings);
        PortSettings = port_.ProtocolSettings();
        port_.ApplySettings(PortSettings);  // a refusal is ignored

        std::size_t waiting = 0;
        std::uint32_t flags = 0;
        port_.BytesWaiting(waiting, flags);
        if (waiting < kIdentificationMinBytes) {
            SendLine("I");
            clock_.Sleep(kProbeWaitMs);
            port_.BytesWaiting(waiting, flags);
        }
        if (waiting >= kIdentificationMinBytes) {
            reply = GetLine();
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
        if (!port_.Close()) throw EOSError(port_.LastErrorText());
        PortHandle = -1;
    }
    DeviceValid = false;
    WriteLog("Close_End");
}

void TSLDriver::SendLine(const std::string& Line) {
    if (Simulated || PortHandle == -1) return;
    if (!RemoteMode) GetLine();  // whatever the instrument sent unasked is thrown away
    const std::string bytes = Line + "\r\n";
    WriteLog("SendLine " + MaskServiceCode(bytes));
    if (!port_.Write(bytes, WriteTimeoutMs(bytes.size()))) WriteLog(port_.LastErrorText());
}

std::string TSLDriver::GetLine() {
    if (Simulated) return "\n";
    if (PortHandle == -1) return std::string();
    std::size_t waiting = 0;
    std::uint32_t flags = 0;
    if (!port_.BytesWaiting(waiting, flags)) {
        WriteLog("GetLineErr " + port_.LastErrorText() + "; " + std::to_string(flags));
        return std::string();
    }
    const std::string bytes = waiting > 0 ? port_.Read(waiting) : std::string();
    WriteLog("GetLine " + bytes);
    return bytes;
}

void TSLDriver::WriteLog(const std::string& Text) {
    if (!ErrorLogEnabled || LogFileName.empty()) return;
    std::FILE* f = std::fopen(LogFileName.c_str(), "ab");
    if (!f) throw EInOutError("I/O error: cannot open " + LogFileName + ": " + std::strerror(errno));
    const std::string record = DateTimeToStr(clock_.Now(), FormatSettings) + " " + Text + " !EOL\r\n";
    const bool written = std::fwrite(record.data(), 1, record.size(), f) == record.size();
    const int writeError = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed)
        throw EInOutError("I/O error: cannot write " + LogFileName + ": " + std::strerror(written ? errno : writeError));
}

}  // namespace qv
