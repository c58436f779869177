// The serial port of the system the program is built for, for the programs'
// entry points; everything else takes a SerialPort&.
#pragma once

#if defined(_WIN32)
#include "win32_serial_port.h"
namespace qv {
using SystemSerialPort = Win32SerialPort;
}
#else
#include "posix_serial_port.h"
namespace qv {
using SystemSerialPort = PosixSerialPort;
}
#endif
