// The classes this server holds, as Tango asks every device server for them.
#include <tango.h>

#include "source_device_class.h"

void Tango::DServer::class_factory() {
    add_class(QuorvantidelSource_ns::QuorvantidelSourceClass::init(QuorvantidelSource_ns::QuorvantidelSourceClass::kName));
}
