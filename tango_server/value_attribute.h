// A Tango attribute whose value comes from the device's last reading, scalar
// or (for the self-test's result lines) a list of strings.
#pragma once

#include <tango.h>

#include "source_attributes.h"

namespace QuorvantidelSource_ns {

class ValueAttribute : public Tango::Attr {
public:
    explicit ValueAttribute(const qv::tango::AttributeInfo& info);
    void read(Tango::DeviceImpl* device, Tango::Attribute& attribute) override;
    void write(Tango::DeviceImpl* device, Tango::WAttribute& attribute) override;
};

class ValueListAttribute : public Tango::SpectrumAttr {
public:
    static constexpr long kMaxLines = 1000;
    explicit ValueListAttribute(const qv::tango::AttributeInfo& info);
    void read(Tango::DeviceImpl* device, Tango::Attribute& attribute) override;
};

// The attribute for the info, with its unit, description and events set.
Tango::Attr* MakeAttribute(const qv::tango::AttributeInfo& info);

}  // namespace QuorvantidelSource_ns
