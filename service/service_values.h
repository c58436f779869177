// What the service staff type, turned into the command texts of the service mode
// window. Header-only and free of Qt, so the conversions are tested on their own.
//
// Entries the instrument cannot hold are refused before anything is queued: a
// negative number or one wider than its field would go out as a two's-complement
// pattern or as extra digits, and in "SO" extra wavelength digits would push the
// serial out of place. The service staff get a message naming the allowed range.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "driver/commands.h"
#include "platform/errors.h"
#include "platform/formatting.h"

namespace qv::service {

// An entry that is a number, but not one the instrument can hold.
class ERangeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The service parameters of rows 2 to 6 are four hexadecimal digits on the wire.
inline constexpr std::int64_t kMaxServiceRaw = 0xFFFF;
// The optical unit keeps its wavelength divided by 10 in one byte.
inline constexpr std::int32_t kMaxWavelength = 255 * 10 + 9;

// Grid rows of the service parameters.
inline constexpr int kSerialRow = 0;
inline constexpr int kOperationModeRow = 1;
inline constexpr int kFirstValueRow = 2;
inline constexpr int kLastValueRow = 6;
inline constexpr int kOperatingTimeRow = 7;
inline constexpr int kOperatingTimeParametr = 9;  // the table entry row 7 shows
// The pick list of the operation mode row: the stored mode value is the index.
inline constexpr const char* kOperationModes[] = {"APC", "ACC"};

// "'%s' is not a valid floating point value", the runtime's message.
inline EConvertError InvalidFloat(const std::string& text) {
    return EConvertError("'" + text + "' is not a valid floating point value");
}

// StrToInt: a 32-bit decimal integer ("$" or "0x" hexadecimal too), or the
// runtime's conversion error.
inline std::int32_t StrToInt(const std::string& text) {
    long long value = 0;
    if (!TryStrToInt(text, value) || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        throw InvalidInteger(text);
    return static_cast<std::int32_t>(value);
}

// The raw value of a service parameter (rows 2 to 6) from the display text typed:
// read with the locale's decimal separator, rounded to single precision, divided by
// the row's scale, rounded to single precision again, cut toward zero. The double
// rounding matters: 150.5 / 0.1 is 1504.99... in extended precision, 1505 in single.
inline std::int64_t ServiceRawValue(const std::string& text, double scale, const std::string& keyText,
                                    const Locale& locale) {
    long double entered = 0;
    if (!TryStrToFloat(text, locale, entered) || !std::isfinite(entered)) throw InvalidFloat(text);
    const std::string range = FormatFloat(scale < 1 ? "0.0" : "0", kMaxServiceRaw * static_cast<long double>(scale),
                                          locale);
    const ERangeError outOfRange("'" + text + "' is out of range for " + keyText + ": 0 to " + range);
    if (entered < 0 || entered > FLT_MAX) throw outOfRange;
    if (!(scale > 0)) throw std::runtime_error("Floating point division by zero");
    const float single = static_cast<float>(entered);
    const long double quotient = static_cast<long double>(single) / static_cast<long double>(scale);
    if (quotient > FLT_MAX) throw outOfRange;
    const float truncated = std::trunc(static_cast<float>(quotient));
    if (truncated > static_cast<float>(kMaxServiceRaw)) throw outOfRange;
    return static_cast<std::int64_t>(truncated);
}

// "SP" for grid row `row` of SLD `channel`; empty for the operating time, which is
// never written. Rows 0 and 1 go out as typed.
inline std::string ServiceParameterCommand(int channel, int row, const std::string& text, double scale,
                                           const std::string& keyText, const Locale& locale) {
    if (row == kSerialRow || row == kOperationModeRow) return cmd::SetServiceParameter(channel, row, text);
    if (row < kFirstValueRow || row > kLastValueRow) return std::string();
    return cmd::SetServiceParameterValue(channel, row, ServiceRawValue(text, scale, keyText, locale));
}

// "SL" with the power limit typed, in milliwatts. Only a negative limit is refused:
// the value is the last field of its command, so more digits shift nothing.
inline std::string PowerLimitCommand(const std::string& text) {
    const std::int32_t limit = StrToInt(text);
    if (limit < 0) throw ERangeError("'" + text + "' is out of range for the power limit: it cannot be negative");
    return cmd::SetPowerLimit(limit);
}

// "SO": the flags byte of the ticked items, the wavelength divided by 10 (toward
// zero) and the first six characters of the serial.
inline std::string OpticalUnitCommand(std::uint8_t flags, const std::string& wavelengthText,
                                      const std::string& serial) {
    const std::int32_t wavelength = StrToInt(wavelengthText);
    if (wavelength < 0 || wavelength > kMaxWavelength)
        throw ERangeError("'" + wavelengthText + "' is out of range for the wavelength: 0 to " +
                          std::to_string(kMaxWavelength));
    return cmd::SetOpticalUnit(flags, wavelength / 10, serial);
}

}  // namespace qv::service
