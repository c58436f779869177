/*
 * Builds Tango attributes from the device's attribute table entries and routes client access back
 * to the device. The attribute objects hold no value: each read or write casts the Tango device to
 * its own class and passes the call on. MakeAttribute picks the scalar or list class, then sets
 * properties and events before handing the attribute out.
 */
#include "value_attribute.h"

#include "source_device.h"

namespace QuorvantidelSource_ns {

namespace {

long TangoType(qv::tango::ValueType type) {
    switch (type) {
        case qv::tango::ValueType::Bool: return Tango::DEV_BOOLEAN;
        case qv::tango::ValueType::Long: return Tango::DEV_LONG;
        case qv::tango::ValueType::Double: return Tango::DEV_DOUBLE;
        default: return Tango::DEV_STRING;
    }
}

void Describe(Tango::Attr& attr, const qv::tango::AttributeInfo& info) {
    Tango::UserDefaultAttrProp properties;
    properties.set_description(info.description.c_str());
    properties.set_label(info.name.c_str());
    if (!info.unit.empty()) properties.set_unit(info.unit.c_str());
    // Without a change step both absolute thresholds stay unset; with one, change and archive
    // events share it.
    if (!info.changeStep.empty()) {
        properties.set_abs_change(info.changeStep.c_str());
        properties.set_archive_abs_change(info.changeStep.c_str());
    }
    attr.set_default_properties(properties);
    // Pushed by the device's loop; Tango checks the abs_change and rel_change
    // properties (and the archive ones) before it sends each.
    attr.set_change_event(true, true);
    attr.set_archive_event(true, true);
}

// The cast is unchecked, so these attributes may be added only to a QuorvantidelSource.
QuorvantidelSource& SourceOf(Tango::DeviceImpl* device) { return *static_cast<QuorvantidelSource*>(device); }

}  // namespace

ValueAttribute::ValueAttribute(const qv::tango::AttributeInfo& info)
    : Tango::Attr(info.name.c_str(), TangoType(info.type), info.writable ? Tango::READ_WRITE : Tango::READ) {}

void ValueAttribute::read(Tango::DeviceImpl* device, Tango::Attribute& attribute) { SourceOf(device).ReadValue(attribute); }

void ValueAttribute::write(Tango::DeviceImpl* device, Tango::WAttribute& attribute) {
    SourceOf(device).WriteValue(attribute);
}

// The entry's type and writable flag are not used here: a list is read-only strings, at most
// kMaxLines long.
ValueListAttribute::ValueListAttribute(const qv::tango::AttributeInfo& info)
    : Tango::SpectrumAttr(info.name.c_str(), Tango::DEV_STRING, Tango::READ, kMaxLines) {}

void ValueListAttribute::read(Tango::DeviceImpl* device, Tango::Attribute& attribute) {
    SourceOf(device).ReadValue(attribute);
}

Tango::Attr* MakeAttribute(const qv::tango::AttributeInfo& info) {
    // The two classes are siblings, so one branch needs the cast to give the conditional a common
    // pointer type. The caller takes over the new object.
    Tango::Attr* attr = info.type == qv::tango::ValueType::Strings ? static_cast<Tango::Attr*>(new ValueListAttribute(info))
                                                                   : new ValueAttribute(info);
    Describe(*attr, info);
    return attr;
}

}  // namespace QuorvantidelSource_ns
