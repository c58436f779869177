"""The lines of Source.record(), one by one as the script reads them, with the
warning the command line gives when the interval cannot be kept."""

import ctypes
import warnings

from . import _library as L
from ._monitor import Monitor


class Recording:
    """The lines of Source.record(), as an iterator of dicts."""

    def __init__(self, calls, handle, sld_count):
        self._calls = calls
        self._handle = handle
        self._values = (ctypes.c_double * (2 + 4 * sld_count))()
        self._over = False
        self._warned = False

    def __iter__(self):
        return self

    def __next__(self):
        if self._over:
            raise StopIteration
        time = ctypes.create_string_buffer(64)
        count, got = ctypes.c_int32(), ctypes.c_int32()
        values = self._values
        try:
            self._calls.run(lambda _: L.lib.qv_record_next(self._handle, time, 64, values, len(values),
                                                           ctypes.byref(count), ctypes.byref(got)))
        except BaseException:
            self._over = True
            raise
        self._warn_of_pace()
        if not got.value:
            self.close()
            raise StopIteration
        slds = {n + 1: Monitor(*values[2 + 4 * n:6 + 4 * n]) for n in range((count.value - 2) // 4)}
        return {"time": time.value.decode(), "slds": slds, "output_power_mw": values[0],
                "temperature_c": int(values[1])}

    def _warn_of_pace(self):
        if self._warned or self._handle is None:
            return
        code, text = L.text_of(L.lib.qv_record_pace, self._handle)
        if code == L.OK and text:
            self._warned = True
            warnings.warn(text, RuntimeWarning, stacklevel=3)

    def close(self):
        """Ends the recording and hands back what it took."""
        self._over = True
        handle, self._handle = self._handle, None
        if handle is None:
            return
        # Also once the Source is closed: the library frees the recording then.
        self._calls.release(lambda: L.lib.qv_record_stop(handle))

    def __enter__(self):
        return self

    def __exit__(self, exc_type, exc, traceback):
        self.close()
        return False

    def __del__(self):
        try:
            self.close()
        except BaseException:
            pass
