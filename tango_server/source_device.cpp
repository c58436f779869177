/*
 * Serves one instrument as a Tango device from memory. Init reads the properties and starts a
 * SourcePoller, whose thread hands each reading to Publish; Show then stores it, adds attributes
 * the instrument turns out to have, fills the slots and pushes events. Client reads are answered
 * from the stored reading, while writes and commands go to the poller through Perform, which turns
 * failures into Tango exceptions. The device's monitor guards the stored reading, attributes and
 * slots, so the poller's thread must be ended without this thread holding that monitor.
 */
#include "source_device.h"

#include "connection/control.h"
#include "connection/record_format.h"
#include "connection/text_output.h"
#include "device_error.h"
#include "platform/file_locations.h"
#include "platform/system_serial_port.h"
#include "value_attribute.h"

namespace QuorvantidelSource_ns {

namespace {

using qv::tango::AttributeInfo;
using qv::tango::DeviceError;
using qv::tango::SourceReading;
using qv::tango::SourceState;
using qv::tango::ValueType;

// How long start-up waits for each instrument to answer, so that its
// attributes are there when the server is ready. One that takes longer (a
// silent one can take the whole wait for an answer) gets them when it answers:
// a server of many instruments does not wait on each in turn.
constexpr std::chrono::seconds kFirstAttemptWait{2};
constexpr double kAnswerTimeoutSeconds = 10;

Tango::DevState TangoState(SourceState state) {
    switch (state) {
        case SourceState::Init: return Tango::INIT;
        case SourceState::On: return Tango::ON;
        case SourceState::Off: return Tango::OFF;
        case SourceState::Running: return Tango::RUNNING;
        case SourceState::Disable: return Tango::DISABLE;
        case SourceState::Alarm: return Tango::ALARM;
        case SourceState::Fault: return Tango::FAULT;
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn of a state left out.
    return Tango::UNKNOWN;
}

struct timeval TimeOf(std::chrono::system_clock::time_point time) {
    // A time at the clock's epoch counts as not set, as before a first reading, and the present
    // time stands in for it.
    if (time.time_since_epoch().count() == 0) time = std::chrono::system_clock::now();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
    struct timeval tv {};
    // Tango takes seconds and the microseconds left over: 2500000 us become 2 s and 500000 us.
    tv.tv_sec = static_cast<time_t>(us / 1000000);
    tv.tv_usec = static_cast<suseconds_t>(us % 1000000);
    return tv;
}

// Lets this thread's hold on a device monitor go for its lifetime, and takes
// it again as often as it was held.
class MonitorLetGo {
public:
    // One thread can hold the monitor several times over, for instance by Tango's call and again
    // by init_device. Other threads get in only when the count is back to 0, so each hold is
    // released and counted.
    explicit MonitorLetGo(Tango::TangoMonitor& monitor) : monitor_(monitor) {
        omni_thread* self = omni_thread::self();
        if (self == nullptr) return;
        // Only holds of this very thread are released; with another thread as owner the loop ends
        // at once and nothing is taken back later.
        while (monitor_.get_locking_thread_id() == self->id() && monitor_.get_locking_ctr() > 0) {
            monitor_.rel_monitor();
            ++held_;
        }
    }
    ~MonitorLetGo() {
        // An exception leaving a destructor would end the process, so it is caught for each hold
        // and the loop goes on with the next.
        for (; held_ > 0; --held_) {
            try {
                monitor_.get_monitor();
            } catch (...) {
                // Tango's wait for a monitor ran out: what holds it lets it go in time.
            }
        }
    }
    MonitorLetGo(const MonitorLetGo&) = delete;
    MonitorLetGo& operator=(const MonitorLetGo&) = delete;

private:
    Tango::TangoMonitor& monitor_;
    int held_ = 0;
};

template <class Value>
Value PropertyOr(Tango::DbDatum& datum, Value fallback) {
    // Empty when the property is not set or no database was asked, so the caller's fallback
    // becomes the default.
    if (datum.is_empty()) return fallback;
    Value value = fallback;
    datum >> value;
    return value;
}

}  // namespace

[[noreturn]] void ThrowDeviceError(const DeviceError& error, const char* origin) {
    Tango::Except::throw_exception(error.Reason(), error.what(), origin);
}

QuorvantidelSource::QuorvantidelSource(Tango::DeviceClass* deviceClass, const char* name)
    : TANGO_BASE_CLASS(deviceClass, name) {
    // A virtual call made in a constructor stays in this class, so a class derived from it would
    // not have its own init_device run here.
    init_device();
}

// The poller's callback uses this object, so its thread has to end before any member is destroyed.
QuorvantidelSource::~QuorvantidelSource() { delete_device(); }

qv::tango::PollerSettings QuorvantidelSource::ReadProperties() {
    Tango::DbData data;
    // The values are taken out below by position, 0 to 3: keep this order and the indexes in step.
    for (const char* name : {"Port", "FastReplies", "RemoteAtStart", "PollPeriod"}) data.push_back(Tango::DbDatum(name));
    if (Tango::Util::instance()->_UseDb) get_db_device()->get_property(data);

    qv::tango::PollerSettings settings;
    settings.connection.files = qv::SystemFileLocations();
    settings.connection.configurationFile = settings.connection.files.configFile;
    settings.connection.configuration = qv::ReadConfiguration(settings.connection.configurationFile);
    settings.connection.portName = PropertyOr<std::string>(data[0], "");
    settings.connection.timeoutSeconds = kAnswerTimeoutSeconds;
    settings.connection.fastReplies = PropertyOr<Tango::DevBoolean>(data[1], false);
    settings.remoteAtStart = PropertyOr<Tango::DevBoolean>(data[2], false);
    const Tango::DevLong period = PropertyOr<Tango::DevLong>(data[3], 1000);
    // Zero, negative and very small periods are raised to 10 ms, so the loop cannot run without a
    // pause: 0 gives 10, 1000 stays 1000.
    settings.pollPeriod = std::chrono::milliseconds(std::max<Tango::DevLong>(period, 10));
    settings.locale = qv::CsvLocale();
    return settings;
}

void QuorvantidelSource::init_device() {
    // Held to the end of Init. The new poller's thread can take readings meanwhile, but its
    // Publish waits here until the device is set up.
    Tango::AutoTangoMonitor sync(this);
    // Init on a running server comes after delete_device, which set this; left true, Publish would
    // drop every reading.
    closing_ = false;
    for (const AttributeInfo& info : qv::tango::FixedAttributes()) attributes_[info.name] = info;
    // The device pushes State events itself and Tango applies no change check of its own; Show
    // compares with the last state instead.
    set_change_event("State", true, false);
    set_archive_event("State", true, false);

    const qv::tango::PollerSettings settings = ReadProperties();
    // Without a port no poller is made. Commands and writes then fail in Poller() with the status
    // text set here as their message.
    if (settings.connection.portName.empty()) {
        set_state(Tango::FAULT);
        set_status("No port: set the device property Port (as the command line takes it, e.g. /dev/ttyUSB0) and "
                   "run Init");
        return;
    }
    set_state(Tango::INIT);
    set_status("Connecting to the instrument on " + settings.connection.portName);
    // The callback runs in the poller's thread. It may use this object because delete_device joins
    // that thread before the object goes.
    poller_ = std::make_unique<qv::tango::SourcePoller>(
        settings, [] { return std::make_unique<qv::SystemSerialPort>(); },
        [this](const SourceReading& reading) { Publish(reading); });
    poller_->Start();
    // Its attributes are there when the server says it is ready; an instrument
    // that answers later gets them then.
    poller_->AwaitFirstAttempt(kFirstAttemptWait);
    // Shown without events, whether or not the first try was over in time. A reading that waits in
    // Publish for the monitor follows with its events once Init returns.
    Show(poller_->Latest(), false);
    // Init of a running server: it is up.
    if (!Tango::Util::instance()->is_svr_starting()) poller_->StartedUp();
}

void QuorvantidelSource::ServerStarted() {
    // A device without a port has no poller to tell.
    if (poller_) poller_->StartedUp();
}

void QuorvantidelSource::delete_device() {
    // Set before the monitor is let go, so that a Publish waiting for it returns without touching
    // attributes that are about to be removed.
    closing_ = true;
    // Taken out first: a client let in meanwhile finds no instrument.
    std::unique_ptr<qv::tango::SourcePoller> poller = std::move(poller_);
    // Also the way out on a second call, such as the destructor's after an earlier delete_device.
    if (!poller) return;
    // The loop may be waiting for the device's monitor (held here during Init)
    // to show its last reading: it is let go while the loop ends.
    {
        // The inner block matters: its end takes the monitor again, and the removal of attributes
        // below needs it.
        const MonitorLetGo letGo(get_dev_monitor());
        poller->Stop();
    }
    // Init may find another instrument on the port (a property changed): the
    // attributes of this one go. The server's end leaves them to Tango.
    if (!Tango::Util::instance()->is_svr_shutting_down()) RemoveInstrumentAttributes();
}

void QuorvantidelSource::RemoveInstrumentAttributes() {
    std::set<std::string> fixed;
    for (const AttributeInfo& info : qv::tango::FixedAttributes()) fixed.insert(info.name);
    // Erasing returns the next entry, so the iterator moves on by hand only past a fixed
    // attribute.
    for (auto info = attributes_.begin(); info != attributes_.end();) {
        if (fixed.count(info->first) != 0) {
            ++info;
            continue;
        }
        // Its configuration (alarm limits, event thresholds) stays in the database.
        std::string name = info->first;
        // The name is a copy because erase destroys the key. The attribute goes from Tango first
        // and its slot after it, as Tango may have been given pointers into the slot.
        remove_attribute(name, true, false);
        slots_.erase(name);
        info = attributes_.erase(info);
    }
}

void QuorvantidelSource::Publish(const SourceReading& reading) {
    // Checked again under the monitor: the device may begin to close while this thread waits for
    // it. Errors are logged and go no further, since they would otherwise rise through the
    // poller's loop.
    if (closing_) return;
    try {
        Tango::AutoTangoMonitor sync(this);
        if (closing_) return;
        Show(reading, true);
    } catch (const Tango::DevFailed& e) {
        ERROR_STREAM << "A reading was not shown: " << e.errors[0].desc << std::endl;
    } catch (const std::exception& e) {
        ERROR_STREAM << "A reading was not shown: " << e.what() << std::endl;
    }
}

void QuorvantidelSource::Show(const SourceReading& reading, bool pushEvents) {
    // Order counts here: the reading is stored first, then missing attributes are added, so that
    // the loop below fills and sends the new ones from this same reading.
    shown_ = reading;
    shownTime_ = TimeOf(reading.time);
    AddInstrumentAttributes(reading);
    const Tango::DevState state = TangoState(reading.state);
    set_state(state);
    set_status(reading.status);
    for (const auto& [name, info] : attributes_) {
        // A map's elements do not move when others are added, so pointers into a slot stay good
        // until that slot is erased.
        Slot& slot = slots_[name];
        const Tango::AttrQuality quality = Fill(slot, info, qv::tango::ValueOf(name, reading));
        // Without a valid value the last setting stays as it was, rather than being replaced by a
        // stale slot.
        if (info.writable && quality == Tango::ATTR_VALID) ShowSetting(info, slot);
        if (pushEvents) PushEvents(info, slot, quality);
    }
    // State is sent only when it differs from the last one shown. The silent call in init_device
    // counts too: if it showed ON, a following ON sends no State event.
    if (pushEvents && state != lastState_) {
        Tango::DevState pushed = state;
        push_change_event("State", &pushed);
        push_archive_event("State", &pushed);
    }
    lastState_ = state;
}

void QuorvantidelSource::AddInstrumentAttributes(const SourceReading& reading) {
    if (!reading.identified) return;
    // The fitted attenuator is known only from a status, while the SLD count comes with the
    // identity. The SLDs' attributes can thus appear one reading before Attenuation; the lookup
    // below adds only what is still missing.
    const bool attenuator = reading.values && reading.values->attenuator;
    for (const AttributeInfo& info : qv::tango::InstrumentAttributes(reading.identity.sldCount, attenuator))
        if (attributes_.find(info.name) == attributes_.end()) AddAttribute(info);
}

void QuorvantidelSource::AddAttribute(const AttributeInfo& info) {
    // Registered with Tango first: if that throws, the map has no entry and the next reading tries
    // again.
    add_attribute(MakeAttribute(info));
    attributes_[info.name] = info;
}

Tango::AttrQuality QuorvantidelSource::Fill(Slot& slot, const AttributeInfo& info,
                                            const std::optional<qv::tango::AttributeValue>& value) {
    // The slot keeps its old content, and only the quality tells a client not to use it.
    if (!value) return Tango::ATTR_INVALID;
    switch (info.type) {
        case ValueType::Bool: slot.boolean = std::get<bool>(*value); break;
        case ValueType::Long: slot.number = std::get<std::int32_t>(*value); break;
        case ValueType::Double: slot.real = std::get<double>(*value); break;
        case ValueType::String:
            slot.text = std::get<std::string>(*value);
            // Taken anew at each fill, since assigning a longer text can move the characters.
            slot.textPointer = const_cast<char*>(slot.text.c_str());
            break;
        case ValueType::Strings:
            slot.texts = std::get<std::vector<std::string>>(*value);
            if (slot.texts.size() > static_cast<std::size_t>(ValueListAttribute::kMaxLines))
                slot.texts.resize(static_cast<std::size_t>(ValueListAttribute::kMaxLines));
            // The pointers are collected only after the list is copied and cut to the most lines
            // the attribute can hold; doing it earlier would leave them pointing at freed text.
            slot.textPointers.clear();
            for (std::string& text : slot.texts) slot.textPointers.push_back(const_cast<char*>(text.c_str()));
            break;
    }
    return Tango::ATTR_VALID;
}

void QuorvantidelSource::SetAttribute(Tango::Attribute& attribute, Slot& slot, const AttributeInfo& info,
                                      Tango::AttrQuality quality) {
    // Tango is handed addresses inside the slot, so the slot must not change until the value has
    // been sent. A string goes as the address of its pointer, a list as an array of pointers with
    // its length.
    switch (info.type) {
        case ValueType::Bool: attribute.set_value_date_quality(&slot.boolean, shownTime_, quality); break;
        case ValueType::Long: attribute.set_value_date_quality(&slot.number, shownTime_, quality); break;
        case ValueType::Double: attribute.set_value_date_quality(&slot.real, shownTime_, quality); break;
        case ValueType::String: attribute.set_value_date_quality(&slot.textPointer, shownTime_, quality); break;
        case ValueType::Strings:
            attribute.set_value_date_quality(slot.textPointers.data(), shownTime_, quality,
                                             static_cast<long>(slot.textPointers.size()));
            break;
    }
}

// A client's form shows the instrument's setting as the one to change, not
// the last value some client wrote.
void QuorvantidelSource::ShowSetting(const AttributeInfo& info, const Slot& slot) {
    Tango::WAttribute& setting = get_device_attr()->get_w_attr_by_name(info.name.c_str());
    // Only Bool and Long occur among the writable attributes (the SLDs' On and Attenuation); a
    // writable attribute of another type needs a line here.
    if (info.type == ValueType::Bool) setting.set_write_value(slot.boolean);
    if (info.type == ValueType::Long) setting.set_write_value(slot.number);
}

void QuorvantidelSource::PushEvents(const AttributeInfo& info, Slot& slot, Tango::AttrQuality quality) {
    const std::string& name = info.name;
    // Generic so that each type reaches Tango's matching overload. The last argument, false,
    // leaves the memory with the slot; Tango must not free it.
    auto push = [&](auto* data, long count) {
        push_change_event(name, data, shownTime_, quality, count, 0, false);
        push_archive_event(name, data, shownTime_, quality, count, 0, false);
    };
    switch (info.type) {
        case ValueType::Bool: push(&slot.boolean, 1); break;
        case ValueType::Long: push(&slot.number, 1); break;
        case ValueType::Double: push(&slot.real, 1); break;
        case ValueType::String: push(&slot.textPointer, 1); break;
        case ValueType::Strings: push(slot.textPointers.data(), static_cast<long>(slot.textPointers.size())); break;
    }
}

void QuorvantidelSource::ReadValue(Tango::Attribute& attribute) {
    const std::string name = attribute.get_name();
    const auto info = attributes_.find(name);
    if (info == attributes_.end()) return;
    Slot& slot = slots_[name];
    try {
        // Served from the last reading shown, so a client's read never waits for the serial port.
        // Fill runs before SetAttribute's body, which therefore sees the fresh slot.
        SetAttribute(attribute, slot, info->second, Fill(slot, info->second, qv::tango::ValueOf(name, shown_)));
    } catch (const std::exception& error) {
        Tango::Except::throw_exception("QV_Internal", error.what(), "QuorvantidelSource::read " + name);
    }
}

void QuorvantidelSource::WriteValue(Tango::WAttribute& attribute) {
    const std::string name = attribute.get_name();
    if (name == "Attenuation") {
        Tango::DevLong step = 0;
        attribute.get_write_value(step);
        // Poller() is called inside the lambda, so that its error for a missing port is also
        // turned into a Tango exception by Perform.
        Perform("QuorvantidelSource::write Attenuation", [&] { Poller().SetAttenuation(step); });
        return;
    }
    const auto sld = qv::tango::SldAttribute(name);
    if (sld && sld->second == "On") {
        Tango::DevBoolean on = false;
        attribute.get_write_value(on);
        Perform(("QuorvantidelSource::write " + name).c_str(), [&] {
            // Switching on is queued and the write returns before the SLD is on; switching off is
            // done when the write returns.
            if (on)
                Poller().SwitchOn(sld->first);
            else
                Poller().SwitchOff(sld->first);
        });
    }
}

qv::tango::SourcePoller& QuorvantidelSource::Poller() {
    // The status says why there is no poller, such as the missing port property.
    if (!poller_) throw DeviceError(qv::tango::kReasonPortError, get_status());
    return *poller_;
}

template <class Call>
void QuorvantidelSource::Perform(const char* origin, Call&& call) {
    try {
        // Runs in the client's thread. DeviceError is caught ahead of the general case to keep its
        // own reason, which a client can tell apart from QV_Internal.
        call();
    } catch (const DeviceError& error) {
        ThrowDeviceError(error, origin);
    } catch (const std::exception& error) {
        // Nothing but a DevFailed may reach Tango from a client's call.
        Tango::Except::throw_exception("QV_Internal", error.what(), origin);
    }
    // A command that started something long is RUNNING when it returns.
    if (poller_ && poller_->Latest().state == SourceState::Running) Show(poller_->Latest(), true);
}

void QuorvantidelSource::On() {
    // Returns once the job is queued; a later failure shows up in the device's status, not as an
    // exception here.
    Perform("QuorvantidelSource::On", [this] { Poller().SwitchOn(qv::kAllSlds); });
}

void QuorvantidelSource::Off() {
    Perform("QuorvantidelSource::Off", [this] { Poller().SwitchOff(qv::kAllSlds); });
}

void QuorvantidelSource::Remote() {
    Perform("QuorvantidelSource::Remote", [this] { Poller().Remote(); });
}

void QuorvantidelSource::Local() {
    Perform("QuorvantidelSource::Local", [this] { Poller().Local(); });
}

void QuorvantidelSource::SelfTest(Tango::DevString reportPath) {
    // A null path becomes an empty one, which StartSelfTest refuses with a message.
    Perform("QuorvantidelSource::SelfTest", [&] { Poller().StartSelfTest(reportPath ? reportPath : ""); });
}

void QuorvantidelSource::Abort() {
    Perform("QuorvantidelSource::Abort", [this] { Poller().Abort(); });
}

}  // namespace QuorvantidelSource_ns
