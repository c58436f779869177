// The simulated light source as a pure state machine: one command line in, one
// reply line out, with the time passed in by the caller. Nothing here touches a
// terminal, a socket or the real clock, so every behaviour can be tested directly.
//
// Replies are encoded here and nowhere else; this code shares nothing with the
// program's driver, so the two check each other.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>

namespace qv::emu {

struct InstrumentConfig {
    std::string model = "QVM-Q";    // last letter S, D, T, Q: 1 to 4 SLD channels
    std::string firmware = "12";    // two digits, "12" is version 1.2
    std::string serial = "123456";  // six characters
    std::string accessCode = "H0H3";
    bool remote = false;            // start under remote control
    int stabiliseMs = 3000;         // [ms] from activation until the temperature is stable
    bool attenuator = true;         // the optical unit carries an attenuator
    bool noise = true;              // measured values wander by a few counts
    int wavelength = 840;           // [nm]
    int powerLimit = 25;            // [mW]
    int temperature = 25;           // [degC] housing temperature
};

enum class ControlMode { Local, Remote, Service };

class Instrument {
public:
    static constexpr int kMaxChannels = 4;

    explicit Instrument(InstrumentConfig config);

    // Answers one command line (without its line end) received at nowMs on a
    // monotonic clock. Returns the reply line without its line end; an empty result
    // means the instrument says nothing (empty command lines).
    std::string Answer(const std::string& command, std::int64_t nowMs);

    // Conditions set from outside (fault injection).
    void SetInterlockOpen(bool open, std::int64_t nowMs);
    void SetTecError(int channel, bool on, std::int64_t nowMs);
    void SetFault(int channel, bool on, std::int64_t nowMs);
    void SetCurrentLimit(int channel, bool on);
    void SetNeverStable(int channel, bool on, std::int64_t nowMs);
    void SetSaveFails(bool fails) { saveFails_ = fails; }
    void SetTemperature(int celsius) { config_.temperature = celsius; }
    // The switches as set at the front panel: channels switched on start stabilising.
    void SetSwitchByte(std::uint8_t switches, std::int64_t nowMs);

    // Read-outs for the control channel and tests.
    int ChannelCount() const { return channelCount_; }
    ControlMode Mode() const { return mode_; }
    std::uint8_t SwitchByte() const { return switches_; }
    std::uint8_t StoredSwitchByte() const { return storedSwitches_; }
    std::uint8_t ChannelState(int channel, std::int64_t nowMs) const;
    bool InterlockOpen() const { return interlockOpen_; }
    int Attenuation() const { return attenuation_; }
    int DefaultAttenuation() const { return defaultAttenuation_; }
    int OutputPowerTenths() const;  // [0.1 mW] as the "UT" reply reports it
    const std::string& Serial() const { return config_.serial; }
    // A few lines of "name value" text describing the whole state.
    std::string Describe(std::int64_t nowMs) const;

    // Valid channel numbers for the fault setters: 1 to 4, fitted or not.
    static bool ValidChannel(int channel) { return channel >= 1 && channel <= kMaxChannels; }

private:
    struct Channel {
        bool outputOn = false;
        std::int64_t activatedAtMs = 0;
        bool tecError = false;
        bool fault = false;
        bool currentLimit = false;
        bool neverStable = false;
        std::string serial;
        int accMode = 1;                  // 1 ACC, 0 APC
        std::array<int, 7> service{};     // rows 2..6 used: T_SET, LIMIT, I_SET, IPD_HP_SET, IPD_LP_SET
    };

    // Command families.
    std::string Identification() const;
    std::string ModeCommand(const std::string& command);
    std::string UserCommand(const std::string& command, std::int64_t nowMs);
    std::string ServiceCommand(const std::string& command, std::int64_t nowMs);
    std::string Attenuator(const std::string& command);
    std::string Outputs(const std::string& command, std::int64_t nowMs);
    std::string SwitchCommand(const std::string& command, std::int64_t nowMs);
    std::string MonitorParameter(const std::string& command, std::int64_t nowMs);
    std::string ServiceParameter(const std::string& command, std::int64_t nowMs) const;
    std::string SetServiceParameter(const std::string& command, std::int64_t nowMs);
    std::string SetOpticalUnit(const std::string& command);
    std::string SetPowerLimit(const std::string& command);
    std::string SetSerialNumber(const std::string& command);

    // Replies.
    std::string ModeReply() const;
    std::string ChannelStateReply(std::int64_t nowMs) const;
    std::string StatusReply() const;
    std::string OpticalUnitReply(const char* prefix) const;
    std::string TemperatureReply() const;
    std::string ServiceRowReply(const char* prefix, int channel, int row, std::int64_t nowMs) const;

    // State rules.
    bool Fitted(int channel) const { return channel >= 1 && channel <= channelCount_; }
    bool Enabled(int channel) const { return (switches_ >> (channel - 1)) & 1u; }
    bool Stable(int channel, std::int64_t nowMs) const;
    bool ReadyForOutput(int channel, std::int64_t nowMs) const;
    bool AnyOutputOn() const;
    void ToggleEnable(int channel, std::int64_t nowMs);
    void DropOutputsNotReady(std::int64_t nowMs);
    Channel& At(int channel) { return channels_[static_cast<std::size_t>(channel - 1)]; }
    const Channel& At(int channel) const { return channels_[static_cast<std::size_t>(channel - 1)]; }
    int Noise(int amplitude);
    int MonitorValue(int channel, int row, std::int64_t nowMs);
    std::int64_t OperatingSeconds(std::int64_t nowMs) const;
    bool FirmwareVersion1() const { return !config_.firmware.empty() && config_.firmware[0] == '1'; }

    InstrumentConfig config_;
    int channelCount_ = 0;
    ControlMode mode_ = ControlMode::Local;
    std::uint8_t switches_ = 0;
    std::uint8_t storedSwitches_ = 0;
    int attenuation_ = 0;
    int defaultAttenuation_ = 0;
    bool interlockOpen_ = false;
    bool saveFails_ = false;
    std::uint8_t opticalFlags_ = 0;
    int wavelengthTenth_ = 0;          // wavelength / 10, as the instrument keeps it
    std::string opticalFirmware_ = "12";
    std::string opticalSerial_ = "OU0001";
    std::array<Channel, kMaxChannels> channels_{};
    std::minstd_rand noise_{12345};
};

// Channel count for a model text: its last letter S, D, T or Q gives 1 to 4; any
// other gives 0, a type the program does not support.
int ChannelCountForModel(const std::string& model);

}  // namespace qv::emu
