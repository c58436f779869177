// The Tango device of one instrument (class QuorvantidelSource): its
// properties name the port and how to watch it; a SourcePoller reads the
// instrument, and the device serves the last reading to clients and pushes
// change and archive events for each new one. Tango's headers stay in the
// server's own files.
#pragma once

#include <tango.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "device_error.h"
#include "source_attributes.h"
#include "source_poller.h"

namespace QuorvantidelSource_ns {

class QuorvantidelSource : public TANGO_BASE_CLASS {
public:
    QuorvantidelSource(Tango::DeviceClass* deviceClass, const char* name);
    ~QuorvantidelSource() override;

    void init_device() override;
    void delete_device() override;
    void always_executed_hook() override {}
    void read_attr_hardware(std::vector<long>&) override {}

    // The server is up: a stop signal is handled from now on.
    void ServerStarted();

    // From the attributes (value_attribute.h), under the device's monitor.
    void ReadValue(Tango::Attribute& attribute);
    void WriteValue(Tango::WAttribute& attribute);

    // The commands.
    void On();
    void Off();
    void Remote();
    void Local();
    void SelfTest(Tango::DevString reportPath);
    void Abort();

private:
    // A value as Tango reads it from memory: kept until the next reading.
    struct Slot {
        Tango::DevBoolean boolean = false;
        Tango::DevLong number = 0;
        Tango::DevDouble real = 0;
        std::string text;
        Tango::DevString textPointer = nullptr;
        std::vector<std::string> texts;
        std::vector<Tango::DevString> textPointers;
    };

    qv::tango::PollerSettings ReadProperties();
    // In the poller's thread.
    void Publish(const qv::tango::SourceReading& reading);
    // Under the device's monitor.
    void Show(const qv::tango::SourceReading& reading, bool pushEvents);
    void AddInstrumentAttributes(const qv::tango::SourceReading& reading);
    void AddAttribute(const qv::tango::AttributeInfo& info);
    void RemoveInstrumentAttributes();
    void ShowSetting(const qv::tango::AttributeInfo& info, const Slot& slot);
    Tango::AttrQuality Fill(Slot& slot, const qv::tango::AttributeInfo& info,
                            const std::optional<qv::tango::AttributeValue>& value);
    void SetAttribute(Tango::Attribute& attribute, Slot& slot, const qv::tango::AttributeInfo& info,
                      Tango::AttrQuality quality);
    void PushEvents(const qv::tango::AttributeInfo& info, Slot& slot, Tango::AttrQuality quality);
    qv::tango::SourcePoller& Poller();
    template <class Call>
    void Perform(const char* origin, Call&& call);

    std::unique_ptr<qv::tango::SourcePoller> poller_;
    std::atomic<bool> closing_{false};
    qv::tango::SourceReading shown_;  // under the monitor: what clients are served
    struct timeval shownTime_ {};
    std::map<std::string, qv::tango::AttributeInfo> attributes_;  // every attribute of the device, by name
    std::map<std::string, Slot> slots_;
    Tango::DevState lastState_ = Tango::UNKNOWN;
};

// Raises the failure as a Tango client gets it.
[[noreturn]] void ThrowDeviceError(const qv::tango::DeviceError& error, const char* origin);

}  // namespace QuorvantidelSource_ns
