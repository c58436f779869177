"""The C interface's library (include/quorvantidel.h) through ctypes: found
beside the package (the build folder, the wheel), else the system's, else
where QUORVANTIDEL_LIBRARY says; every function declared with its types."""

import ctypes
import os
import sys
import sysconfig
from ctypes import POINTER, c_char_p, c_double, c_int32, c_void_p

_HERE = os.path.dirname(os.path.abspath(__file__))
if sys.platform == "win32":
    FILE_NAME = "quorvantidel.dll"
    SYSTEM_PLACES = [FILE_NAME]
else:
    FILE_NAME = "libquorvantidel.so.0"
    # An install keeps it in a folder of its own below the architecture's:
    # <prefix>/lib/<multiarch>/quorvantidel/, with the package in
    # <prefix>/lib/python3/dist-packages/ (Debian's package, cmake --install).
    _MULTIARCH = sysconfig.get_config_var("MULTIARCH") or ""
    SYSTEM_PLACES = [FILE_NAME,
                     os.path.normpath(os.path.join(_HERE, "../../..", _MULTIARCH, "quorvantidel", FILE_NAME)),
                     f"/usr/lib/{_MULTIARCH}/quorvantidel/{FILE_NAME}"]

OK = 0
ERROR_PORT = -1
ERROR_NO_ANSWER = -2
ERROR_REFUSED = -3
ERROR_LOST = -4
ERROR_CLOSED = -5
ERROR_ARGUMENT = -6
ERROR_CANCELLED = -7
ERROR_BUFFER = -8
ERROR_FILE = -9
ALL_SLDS = 0

_Handle = c_void_p
_Int = POINTER(c_int32)
_Double = POINTER(c_double)

# name: (argument types); every function returns int32_t.
_FUNCTIONS = {
    "qv_open_with_config": (c_char_p, c_char_p, c_double, c_int32, POINTER(c_void_p)),
    "qv_close": (_Handle,),
    "qv_last_error": (_Handle, c_char_p, c_int32),
    "qv_cancel": (_Handle,),
    "qv_model": (_Handle, c_char_p, c_int32),
    "qv_serial_number": (_Handle, c_char_p, c_int32),
    "qv_firmware": (_Handle, c_char_p, c_int32),
    "qv_port": (_Handle, c_char_p, c_int32),
    "qv_sld_count": (_Handle, _Int),
    "qv_fast_replies": (_Handle, _Int),
    "qv_message_count": (_Handle, _Int),
    "qv_message": (_Handle, c_int32, c_char_p, c_int32),
    "qv_connected": (_Handle, _Int),
    "qv_wait_for_instrument": (_Handle, c_double, _Int),
    "qv_remote": (_Handle,),
    "qv_local": (_Handle,),
    "qv_status_json": (_Handle, c_char_p, c_int32),
    "qv_sld_on": (_Handle, c_int32),
    "qv_sld_off": (_Handle, c_int32),
    "qv_monitor": (_Handle, c_int32, _Double, _Double, _Double, _Double),
    "qv_attenuation": (_Handle, _Int),
    "qv_set_attenuation": (_Handle, c_int32),
    "qv_switches": (_Handle, _Int),
    "qv_set_switch": (_Handle, c_int32, c_int32),
    "qv_selftest": (_Handle, c_char_p, c_char_p, _Int),
    "qv_selftest_step_count": (_Handle, _Int),
    "qv_selftest_step": (_Handle, c_int32, c_char_p, c_int32, _Double),
    "qv_selftest_results": (_Handle, c_char_p, c_int32),
    "qv_selftest_report": (_Handle, c_char_p, c_int32),
    "qv_record_start": (_Handle, c_double, c_double, c_double, POINTER(c_void_p)),
    "qv_record_next": (_Handle, c_char_p, c_int32, _Double, c_int32, _Int, _Int),
    "qv_record_pace": (_Handle, c_char_p, c_int32),
    "qv_record_stop": (_Handle,),
}


def _load_one(place):
    if sys.platform == "win32":
        # winmode=0: the system's search, PATH included, for a name without a folder.
        return ctypes.CDLL(place, winmode=0)
    return ctypes.CDLL(place)


def _load():
    places = [os.path.join(_HERE, FILE_NAME), *dict.fromkeys(SYSTEM_PLACES)]
    named = os.environ.get("QUORVANTIDEL_LIBRARY")
    if named:
        places.append(named)
    tried = []
    for place in places:
        try:
            return _load_one(place)
        except OSError as error:
            tried.append(f"{place}: {error}")
    if not named:
        tried.append("QUORVANTIDEL_LIBRARY: not set")
    raise ImportError("quorvantidel cannot load its library " + FILE_NAME + "; tried " + "; ".join(tried))


def _declare(library):
    for name, arguments in _FUNCTIONS.items():
        function = getattr(library, name)
        function.argtypes = arguments
        function.restype = c_int32
    return library


lib = _declare(_load())


def text_of(function, *arguments, size=4096):
    """(code, text) of a function that writes a text into a buffer, the buffer
    made larger until it fits. Only for functions that ask the instrument
    nothing, since a retry calls them again."""
    while True:
        buffer = ctypes.create_string_buffer(size)
        code = function(*arguments, buffer, size)
        if code != ERROR_BUFFER or size >= 1 << 26:
            return code, buffer.value.decode("utf-8", errors="replace")
        size *= 4


def last_error(handle):
    return text_of(lib.qv_last_error, handle)[1]
