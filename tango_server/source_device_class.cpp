#include "source_device_class.h"

#include <signal.h>

#include "source_device.h"
#include "value_attribute.h"

namespace QuorvantidelSource_ns {

QuorvantidelSourceClass* QuorvantidelSourceClass::instance_ = nullptr;

namespace {

// The signals on which Tango ends the server.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

using Action = void (Tango::DeviceImpl::*)();
using ActionWithText = void (Tango::DeviceImpl::*)(Tango::DevString);

// A command without argument or result; what it does goes where a client
// shows the argument's description.
Tango::Command* Plain(const char* name, void (QuorvantidelSource::*action)(), const char* description) {
    return new Tango::TemplCommand(name, static_cast<Action>(action), description, "");
}

}  // namespace

QuorvantidelSourceClass::QuorvantidelSourceClass(std::string& name) : Tango::DeviceClass(name) {
    DescribeProperties();
    for (int signal : kStopSignals) register_signal(signal);
}

// Tango's own ending of the server does not survive a second stop signal
// during the first (a service manager's stop after a Ctrl+C, say): it crashes
// half-way, and the instruments would not all be handed back. The first one
// ends the server; those after it are ignored.
void QuorvantidelSourceClass::signal_handler(long) {
    for (int signal : kStopSignals) ::signal(signal, SIG_IGN);
}

QuorvantidelSourceClass* QuorvantidelSourceClass::init(const char* name) {
    if (instance_ == nullptr) {
        std::string className(name);
        instance_ = new QuorvantidelSourceClass(className);
    }
    return instance_;
}

QuorvantidelSourceClass* QuorvantidelSourceClass::instance() {
    if (instance_ == nullptr) Tango::Except::throw_exception("API_ClassNotFound", "QuorvantidelSource is not set up yet",
                                                               "QuorvantidelSourceClass::instance");
    return instance_;
}

void QuorvantidelSourceClass::ServerStarted() {
    if (instance_ == nullptr) return;
    for (Tango::DeviceImpl* device : instance_->get_device_list())
        static_cast<QuorvantidelSource*>(device)->ServerStarted();
}

// Shown by Jive and the database with each device's properties.
void QuorvantidelSourceClass::DescribeProperties() {
    const auto describe = [this](std::string name, std::string description, std::string defaultValue) {
        add_wiz_dev_prop(name, description, defaultValue);
    };
    describe("Port", "The instrument's serial port, as the command line takes it (/dev/ttyUSB0, ttyUSB0)", "");
    describe("FastReplies", "Each exchange ends once its reply line is in, for an instrument known to answer at once",
             "false");
    describe("RemoteAtStart", "Take the instrument under remote control when the device starts", "false");
    describe("PollPeriod", "The least time between two readings of the instrument [ms]", "1000");
}

void QuorvantidelSourceClass::command_factory() {
    command_list.push_back(Plain("On", &QuorvantidelSource::On, "Switches every fitted SLD on"));
    command_list.push_back(Plain("Off", &QuorvantidelSource::Off, "Switches every SLD off"));
    command_list.push_back(Plain("Remote", &QuorvantidelSource::Remote, "Takes the instrument under remote control"));
    command_list.push_back(Plain("Local", &QuorvantidelSource::Local, "Hands the instrument back to local control"));
    command_list.push_back(Plain("Abort", &QuorvantidelSource::Abort,
                                 "Stops a self-test or a power-on wait and puts the instrument back"));
    command_list.push_back(new Tango::TemplCommandIn<Tango::DevString>(
        "SelfTest", static_cast<ActionWithText>(&QuorvantidelSource::SelfTest),
        "The file the RTF report is saved in (.rtf added when it has no extension)", ""));
}

void QuorvantidelSourceClass::attribute_factory(std::vector<Tango::Attr*>& attributes) {
    for (const qv::tango::AttributeInfo& info : qv::tango::FixedAttributes()) attributes.push_back(MakeAttribute(info));
}

void QuorvantidelSourceClass::device_factory(const Tango::DevVarStringArray* names) {
    for (CORBA::ULong i = 0; i < names->length(); ++i)
        device_list.push_back(new QuorvantidelSource(this, (*names)[i].in()));
    for (CORBA::ULong i = 0; i < names->length(); ++i) {
        auto* device = static_cast<QuorvantidelSource*>(device_list[device_list.size() - names->length() + i]);
        if (Tango::Util::_UseDb && !Tango::Util::_FileDb)
            export_device(device);
        else
            export_device(device, device->get_name().c_str());
    }
}

}  // namespace QuorvantidelSource_ns
