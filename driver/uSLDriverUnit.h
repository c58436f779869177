// The device driver of the light source: the in-memory device model, the serial
// link with its trace log, the blocking command exchange, the identification and
// the decoding of every reply. Free of any window toolkit: it reaches the operator
// only through the Host hooks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/formatting.h"
#include "platform/host.h"
#include "platform/serial_port.h"

namespace qv {

class TSLDriver;

// A notify event: an optional callback given the driver as its only argument.
using TNotifyEvent = std::function<void(TSLDriver& sender)>;

struct TChannelParametr {
    std::string Name;           // parameter name as shown to the operator
    std::int32_t Number = 0;    // the row's parameter number
    std::int32_t Value = 0;     // raw value as received
    double Scale = 0;           // raw value -> display value
    std::string Units;          // unit text shown after the value
    std::string DisplayFormat;  // picture format; for "SERIAL" the serial text itself
};

class TSLDChannel {
public:
    TSLDChannel();

    bool Installed = false;  // the optical unit reports this SLD as fitted
    // State flags, bits 0 to 7 of the channel's state byte.
    bool Enabled = false;
    bool Active = false;
    bool TemperatureStable = false;
    bool TecError = false;
    bool StateBit4 = false;
    bool SldOn = false;
    bool CurrentLimit = false;
    bool Fault = false;
    std::array<TChannelParametr, 9> MonitorTable{};   // rows 1..8 used; index 0 unused
    std::array<TChannelParametr, 10> ServiceTable{};  // rows 0..9
};

struct TOpticalUnit {
    bool Isolator = false;
    bool PowerMonitor = false;
    bool Attenuator = false;
    bool Modulator = false;
    std::int32_t Wavelength = 0;  // [nm] the instrument sends it divided by 10
    std::int32_t Firmware = 0;    // two decimal digits: 12 stands for 1.2
    std::string Serial;
};

// Sets the channel's eight state flags from the byte, flag n from bit n.
void SetStateFlags(TSLDChannel& channel, std::uint8_t byte);

class TSLDriver {
public:
    // The driver uses the port, the clock, the host and the log path for its whole life.
    TSLDriver(SerialPort& port, Clock& clock, Host& host, std::string logFileName = std::string());
    // Writes the count of a repeated trace-log record that is still pending.
    ~TSLDriver();
    TSLDriver(const TSLDriver&) = delete;
    TSLDriver& operator=(const TSLDriver&) = delete;

    // --- serial link and trace log ---
    void Open(const std::string& Name);
    void Close();
    // Gives the port back as Close does, but leaves the instrument in the control
    // mode it is in: a script that switched an SLD on under remote control means
    // it to stay on.
    void Release();
    void SendLine(const std::string& Line);
    std::string GetLine();
    void WriteLog(const std::string& Text);
    // True from the moment the line hung up (the instrument was unplugged or
    // switched off) until a port is opened again.
    bool LinkLost = false;
    // Looks at the line without reading from it or writing to the trace log, so
    // that a hang-up is noticed while nothing is exchanged (under local control
    // the poll cycle sends nothing); a hung-up line is lost as in GetLine.
    void WatchLine();
    // Whether the instrument was under remote control when its line was lost.
    bool RemoteBeforeLoss = false;
    // Tries the port quietly (no box, one log line on success) while the link is
    // lost: opens it and asks "I". True when the instrument answered and was
    // identified; otherwise the port is given back and the link stays lost.
    // PortName stays the saved name whichever port answered.
    bool Reopen(const std::string& Name);

    // --- command exchange and identification ---
    // Sends the command and returns what has come of its reply: the bytes waiting
    // after its fixed wait (200 ms for mode and parameter commands, 50 ms for the
    // others), after a second one when they hold no line end, and after another
    // second when the instrument was answering until then.
    std::string Query(const std::string& Command);
    // Fast replies: each fixed wait of an exchange (those of Query, and the probe
    // after opening the port) ends as soon as a whole reply line, up to its LF,
    // has come, and is kept as the time limit. Off, every wait is waited out, as
    // the program always has: for an instrument that needs its time before it
    // answers. The same commands go out, replies are read as far as they have
    // come, and a reply late, cut short or missing ends the same way.
    bool FastReplies = false;
    // Sends the command and returns its reply by the rule every exchange that
    // reads a value keeps: the line that replies to the command (RepliesTo), with
    // its line end. Lines the instrument sends that reply to nothing asked are
    // left aside and logged ("Unasked "); they neither end the waits nor lengthen
    // them: the waits are Query's, counted from the command. Without a reply,
    // the start of a line still coming (no line end), and DeviceValid goes false
    // as in Query.
    std::string QueryAnswer(const std::string& Command);
    // Waits up to ms for the line of a reply already asked for: the whole time
    // without fast replies, until its line end has come with them. What came is
    // left for GetLine.
    void AwaitReplyLine(int ms);
    void ReadIdentification(std::string Reply);

    // --- reply decoding ---
    // Decodes the reply QueryAnswer collects for the command.
    void Request(const std::string& Command);
    // Decodes the reply into the model. False when a parameter reply could not be
    // read: ReadParametr only logs it, so that the poll cycle and the self-test go
    // on. Any other reply that cannot be converted raises EConvertError.
    bool HandleReply(const std::string& Reply);
    // False when the reply's channel, row or value cannot be read (it is logged).
    bool ReadParametr(const std::string& Reply, bool Service);
    void ReadRemote(std::string Reply);
    void ReadChannelStates(std::string Reply);
    void ReadStatus(std::string Reply);
    void OpticalUnitInitialize(std::string Reply);

    // --- device model ---
    // Display text of row Parametr of channel Channel (1..4): monitor table when
    // Service is false (rows 1..8), service table otherwise (rows 0..9).
    std::string FormatParametr(int Channel, int Parametr, bool Service) const;
    TSLDChannel& Channel(int n) { return Channels[static_cast<std::size_t>(n - 1)]; }
    const TSLDChannel& Channel(int n) const { return Channels[static_cast<std::size_t>(n - 1)]; }

    // Number formatting with the system's locale (decimal separator, date formats).
    Locale FormatSettings;
    // The trace log file; empty means the log is never written.
    std::string LogFileName;

    int PortHandle = -1;
    SerialPort::Settings PortSettings, SavedPortSettings;

    TNotifyEvent OnDeviceChanged;
    TNotifyEvent OnModeChanged;
    TNotifyEvent OnStatusChanged;
    TNotifyEvent OnOpticalUnitChanged;
    TNotifyEvent OnParametrChanged;
    TNotifyEvent OnPowerLimitChanged;

    std::array<TSLDChannel, 4> Channels;  // channels 1..4 at indices 0..3
    std::int32_t ChannelCount = 0;
    std::int32_t Attenuation = 0;   // step 0..9
    std::int32_t Temperature = 0;   // [degC]
    float OutputPower = 0;          // [mW]
    std::int32_t PowerLimit = 0;    // [mW]
    std::string ModelName;
    std::string SerialNumber;
    std::string FirmwareVersion;
    bool Simulated = false;
    bool ErrorLogEnabled = false;
    bool DeviceValid = false;
    bool RemoteMode = false;
    bool ServiceMode = false;
    bool ModeE = false;
    bool InterlockOpen = false;
    std::int32_t ReplyWait = 0;  // [ms] wait of the current Query
    std::string PortName;
    std::int32_t ServiceReplyValue = 0;
    std::int32_t ServiceReplyField = 0;
    std::uint8_t SaveResult = 0;
    std::array<bool, 8> Switches{};
    TOpticalUnit OpticalUnit;

    // Milliseconds a write of n bytes may take before the port gives up.
    static int WriteTimeoutMs(std::size_t n) { return 500 + 500 * static_cast<int>(n); }

private:
    void Raise(const TNotifyEvent& event) {
        if (event) event(*this);
    }
    bool FirmwareVersion1() const { return !FirmwareVersion.empty() && FirmwareVersion[0] == '1'; }
    void CloseLink(bool returnToLocal);
    std::string AskIdentification();
    // Whether this exchange may end as soon as a line end has come: not while bytes
    // of an earlier exchange wait that the command will not throw away, since their
    // line end would end it before its own reply is in. Asked before sending.
    bool EndsEarly();
    // Waits ms for the reply: the whole time, or with endEarly until the bytes
    // held are complete (a line end among them, unless `complete` says otherwise).
    void WaitForReply(int ms, bool endEarly, const std::function<bool(const std::string&)>& complete = nullptr);
    // Takes what has arrived off the line into held_; false when the status read fails.
    bool HoldArrivedBytes();
    std::string WaitingIdentification();
    void NoteStaleBytes();
    // Done when the port finds its line hung up: the opening is of no more use.
    void LoseDevice();
    bool LineQuiet() const;
    // Appends one record; the system's text when the file cannot be written, else empty.
    std::string AppendLogRecord(const std::string& Text);
    void AppendLogRecordOrSwitchOff(const std::string& Text);
    void WriteLogRepeats();
    void DecodeIdentification(const std::string& Reply);
    void LogParametrFailure(const std::string& Reply) noexcept;

    SerialPort& port_;
    Clock& clock_;
    Host& host_;
    // When the identification last found bytes of an earlier exchange [ms].
    std::optional<std::int64_t> staleBytesAtMs_;
    // Bytes of the reply taken off the line while waiting for its line end; GetLine
    // hands them out first, so the trace log and the caller see them as ever.
    std::string held_;
    // The trace log's last record, and how often it came again since it was written.
    std::optional<std::string> lastLogRecord_;
    long long logRepeats_ = 0;
};

}  // namespace qv
