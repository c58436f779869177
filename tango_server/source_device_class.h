// The Tango class QuorvantidelSource: its commands, its fixed attributes, its
// device properties with their defaults, and one device per name the
// database lists for this server.
#pragma once

#include <tango.h>

#include <string>
#include <vector>

namespace QuorvantidelSource_ns {

class QuorvantidelSourceClass : public Tango::DeviceClass {
public:
    static constexpr const char* kName = "QuorvantidelSource";
    static QuorvantidelSourceClass* init(const char* name);
    static QuorvantidelSourceClass* instance();

protected:
    explicit QuorvantidelSourceClass(std::string& name);
    void command_factory() override;
    void attribute_factory(std::vector<Tango::Attr*>& attributes) override;
    void device_factory(const Tango::DevVarStringArray* names) override;
    // Told a stop signal before Tango ends the server.
    void signal_handler(long signal) override;

private:
    void DescribeProperties();
    static QuorvantidelSourceClass* instance_;
};

}  // namespace QuorvantidelSource_ns
