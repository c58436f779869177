// quorvantidel-tango INSTANCE: the Tango device server of the instruments the
// database lists for this instance. Tango ends it on SIGINT, SIGTERM or the
// admin device's Kill; each device then hands its instrument back as found.
#include <tango.h>

#include <iostream>

int main(int argc, char* argv[]) {
    Tango::Util* util = nullptr;
    try {
        util = Tango::Util::init(argc, argv);
        util->server_init(false);
        // Told once every device has tried its instrument: a script that
        // starts the server waits for this line rather than for the port.
        std::cout << "Ready to accept request" << std::endl;
        util->server_run();
    } catch (const std::bad_alloc&) {
        std::cerr << "quorvantidel-tango: out of memory" << std::endl;
        return 1;
    } catch (const CORBA::Exception& e) {
        Tango::Except::print_exception(e);
        std::cerr << "quorvantidel-tango: the server could not start (see above)" << std::endl;
        if (util) util->server_cleanup();
        return 1;
    }
    util->server_cleanup();
    return 0;
}
