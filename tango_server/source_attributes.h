// The attributes a device of an instrument has, and each one's value in a
// reading. Fixed ones every device has; an SLD's only where the instrument
// has it, the attenuation only with an attenuator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "source_reading.h"

namespace qv::tango {

enum class ValueType { Bool, Long, Double, String, Strings };

struct AttributeInfo {
    std::string name;
    ValueType type = ValueType::Double;
    std::string unit;
    bool writable = false;
    std::string description;
    // The default abs_change of a number (change and archive events): the
    // instrument's resolution, so every change it reports is sent. Empty for
    // the others, whose events go out on any change.
    std::string changeStep;
};

using AttributeValue = std::variant<bool, std::int32_t, double, std::string, std::vector<std::string>>;

// The attributes every device has.
std::vector<AttributeInfo> FixedAttributes();
// Those of what the instrument has fitted: the attenuation (with an
// attenuator), then SLD 1 to sldCount.
std::vector<AttributeInfo> InstrumentAttributes(int sldCount, bool attenuator);

// The attribute's value in the reading; nothing while it is not known or not
// valid (the instrument away or under local control; the output power while
// the power monitor switch is off).
std::optional<AttributeValue> ValueOf(const std::string& name, const SourceReading& reading);

// "Sld3On" -> (3, "On"); nothing for any other name.
std::optional<std::pair<int, std::string>> SldAttribute(const std::string& name);

}  // namespace qv::tango
