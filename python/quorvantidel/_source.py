"""The instrument on its port, held open across many calls: the calls of the
C interface with Python's values (numbers, dicts, the Monitor named tuple) and
exceptions. The package never prints."""

import ctypes
import json
import os
from ctypes import byref, c_double, c_int32
from pathlib import PurePath

from . import _library as L
from ._calls import LOOK_EVERY_S, Calls, Worker
from ._errors import raise_for
from ._monitor import Monitor
from ._numbers import seconds
from ._open_sources import note_opened
from ._recording import Recording

# The switches a status lists: each SLD's enable switch, remote control, power monitor.
_OTHER_SWITCHES = {6: "remote_control", 7: "power_monitor"}
_STATUS_SIZE = 1 << 16


def _switches(sld_count):
    """(number, key) of every switch, in the order of status()["switches"]."""
    return [(n, f"sld{n}_enable") for n in range(1, sld_count + 1)] + list(_OTHER_SWITCHES.items())


def _path(value):
    return None if value is None else os.fsencode(value)


def _open(port, config, timeout, fast_replies):
    """The library's handle of a source just opened; raises as the call fails."""
    opened = ctypes.c_void_p()
    fast = -1 if fast_replies is None else int(bool(fast_replies))
    worker = Worker(lambda: L.lib.qv_open_with_config(_path(port), _path(config), timeout, fast, byref(opened)),
                     None)
    try:
        while not worker.wait(LOOK_EVERY_S):
            pass
    except BaseException:
        # Nothing to cancel yet: what the opening opened is closed again.
        worker.wait_to_end()
        if opened.value:
            L.lib.qv_close(opened)
        raise
    if worker.error:
        raise worker.error
    if worker.code != L.OK:
        raise_for(worker.code, worker.message)
    return opened


def _selftest_step(handle, index):
    """(step, share done) of the self-test's step index."""
    buffer, fraction = ctypes.create_string_buffer(1024), c_double()
    code = L.lib.qv_selftest_step(handle, index, buffer, len(buffer), byref(fraction))
    if code != L.OK:
        raise_for(code, L.last_error(handle))
    return buffer.value.decode("utf-8", errors="replace"), fraction.value


class Sld:
    """One SLD of a Source."""

    def __init__(self, source, number):
        self._source = source
        self._number = number

    @property
    def number(self):
        return self._number

    def on(self):
        """Switches the SLD on once its temperature has settled, after the power-on delay; Ctrl+C stops it."""
        self._source._run(lambda h: L.lib.qv_sld_on(h, self._number))

    def off(self):
        """Switches the SLD off."""
        self._source._run(lambda h: L.lib.qv_sld_off(h, self._number))

    @property
    def monitor(self):
        """The measured values: Monitor(I_TEC [A], T_REAL [Ohm], I_REAL [mA], IPD_REAL [uA])."""
        values = [c_double() for _ in range(4)]
        self._source._run(lambda h: L.lib.qv_monitor(h, self._number, *map(byref, values)))
        return Monitor(*(v.value for v in values))

    def __repr__(self):
        return f"<quorvantidel.Sld {self._number}>"


class SldList:
    """The SLDs of a Source, numbered from 1."""

    def __init__(self, source):
        self._source = source

    def __len__(self):
        return self._source.sld_count

    def __getitem__(self, number):
        count = self._source.sld_count
        if not isinstance(number, int) or not 1 <= number <= count:
            raise IndexError(f"There is no SLD {number}: the instrument has {count} SLD{'' if count == 1 else 's'}")
        return Sld(self._source, number)

    def __iter__(self):
        return iter([Sld(self._source, n) for n in range(1, self._source.sld_count + 1)])

    def on(self):
        """Switches every SLD on, as one command."""
        self._source._run(lambda h: L.lib.qv_sld_on(h, L.ALL_SLDS))

    def off(self):
        """Switches every SLD off, as one command."""
        self._source._run(lambda h: L.lib.qv_sld_off(h, L.ALL_SLDS))


class Source:
    """The instrument on its port, held open across many calls.

    Source(port=None, *, config=None, timeout=10.0, fast_replies=None)

    port: the serial port ("/dev/ttyUSB0", "ttyUSB0", "COM5", the emulator's
    link); None takes the port saved in the configuration file, the one the
    window program and quorvantidel-cli read (config names another file).
    timeout: seconds to wait for an answer or for a state the instrument is
    asked to reach. fast_replies: each exchange ends as soon as the reply line
    is in, its fixed wait kept as the time limit (quorvantidel-cli
    --fast-replies); None leaves it to FASTREPLIES under [SETTINGS] in the
    configuration file. Opening identifies the instrument; use it as a context
    manager, which hands the instrument back as it was found on leaving."""

    def __init__(self, port=None, *, config=None, timeout=10.0, fast_replies=None):
        timeout = seconds("timeout", timeout)
        self._calls = Calls(_open(port, config, timeout, fast_replies))
        note_opened(self)

    def __enter__(self):
        return self

    def __exit__(self, exc_type, exc, traceback):
        self.close()
        return False

    def __del__(self):
        calls = getattr(self, "_calls", None)
        if calls is not None:
            calls.close()

    def close(self):
        """Ends the recordings still open, hands the instrument back to local control if remote() or a recording
        took it from there, and gives the port back. A call of another thread is stopped at its next command and
        waited for up to 10 s."""
        self._calls.close()

    @property
    def closed(self):
        return self._calls.closed

    def _run(self, call, between=None):
        self._calls.run(call, between)

    def _text(self, function):
        def read(handle):
            code, text = L.text_of(function, handle)
            if code != L.OK:
                raise_for(code, L.last_error(handle))
            return text

        return self._calls.read(read)

    def _number(self, function):
        def read(handle):
            value = c_int32()
            code = function(handle, byref(value))
            if code != L.OK:
                raise_for(code, L.last_error(handle))
            return value.value

        return self._calls.read(read)

    @property
    def port(self):
        return self._text(L.lib.qv_port)

    @property
    def fast_replies(self):
        """Whether each exchange ends as soon as the instrument's reply line is in."""
        return bool(self._number(L.lib.qv_fast_replies))

    @property
    def model(self):
        return self._text(L.lib.qv_model)

    @property
    def serial_number(self):
        return self._text(L.lib.qv_serial_number)

    @property
    def firmware(self):
        return self._text(L.lib.qv_firmware)

    @property
    def sld_count(self):
        return self._number(L.lib.qv_sld_count)

    @property
    def messages(self):
        """What the window program would show in a box, and the course of record(), oldest first."""
        def read(handle):
            count = c_int32()
            L.lib.qv_message_count(handle, byref(count))
            return [L.text_of(L.lib.qv_message, handle, n)[1] for n in range(count.value)]

        return self._calls.read(read)

    @property
    def connected(self):
        """Whether the instrument is on its port now (not unplugged or switched off)."""
        on = c_int32()
        self._run(lambda h: L.lib.qv_connected(h, byref(on)))
        return bool(on.value)

    def wait_for_instrument(self, timeout=None):
        """Waits until an instrument that went away is back and identified; False when timeout seconds passed first."""
        limit = seconds("timeout", timeout, none=-1.0)
        back = c_int32()
        self._run(lambda h: L.lib.qv_wait_for_instrument(h, limit, byref(back)))
        return bool(back.value)

    def __repr__(self):
        if self.closed:
            return "<quorvantidel.Source, closed>"
        return f"<quorvantidel.Source {self.model} #{self.serial_number} on {self.port}>"

    def remote(self):
        """Takes the instrument into remote control until local() or the end of the Source."""
        self._run(L.lib.qv_remote)

    def local(self):
        """Hands the instrument to local control."""
        self._run(L.lib.qv_local)

    def status(self):
        """The instrument's state: the fields of `quorvantidel-cli status --json`."""
        buffer = ctypes.create_string_buffer(_STATUS_SIZE)
        self._run(lambda h: L.lib.qv_status_json(h, buffer, _STATUS_SIZE))
        return json.loads(buffer.value.decode("utf-8"))

    @property
    def sld(self):
        """The SLDs: sld[1] to sld[sld_count]."""
        return SldList(self)

    @property
    def attenuation(self):
        """The attenuation step 0 to 9; None without an attenuator."""
        step = c_int32()
        self._run(lambda h: L.lib.qv_attenuation(h, byref(step)))
        return None if step.value < 0 else step.value

    @attenuation.setter
    def attenuation(self, step):
        if isinstance(step, bool) or not isinstance(step, int):
            raise TypeError(f"The attenuation step is a whole number, not {step!r}")
        if not 0 <= step <= 9:
            raise ValueError(f"The attenuation step is 0 to 9, not {step}")
        self._run(lambda h: L.lib.qv_set_attenuation(h, step))

    @property
    def switches(self):
        """The switches by name, as in status()['switches']."""
        bits = c_int32()
        self._run(lambda h: L.lib.qv_switches(h, byref(bits)))
        return {key: bool(bits.value >> (n - 1) & 1) for n, key in _switches(self.sld_count)}

    def set_switch(self, switch, on):
        """Sets a switch, by number (1 to 4 the SLDs' enable switches, 6 remote control, 7 power monitor) or by
        name ('sld1_enable', 'remote_control', 'power_monitor'); only while every SLD is off."""
        listed = _switches(self.sld_count)
        number = next((n for n, key in listed
                       if (isinstance(switch, str) and switch == key)
                       or (isinstance(switch, int) and not isinstance(switch, bool) and switch == n)), None)
        if number is None:
            known = ", ".join(f"{n} {key}" for n, key in listed)
            raise ValueError(f"No switch {switch!r}; the switches are {known}")
        self._run(lambda h: L.lib.qv_set_switch(h, number, 1 if on else 0))

    def selftest(self, report, *, text=None, progress=None):
        """Runs the self-test and saves its report as RTF (and as text)."""
        report, text = os.fspath(report), None if text is None else os.fspath(text)
        told = 0

        def tell_progress():
            nonlocal told
            if progress is None:
                return
            count = c_int32()
            L.lib.qv_selftest_step_count(self._calls.handle, byref(count))
            while told < count.value:
                step, fraction = _selftest_step(self._calls.handle, told)
                told += 1
                progress(step, fraction)

        passed = c_int32()
        self._run(lambda h: L.lib.qv_selftest(h, os.fsencode(report), _path(text), byref(passed)), tell_progress)
        tell_progress()

        def outcome(handle):
            return (L.text_of(L.lib.qv_selftest_results, handle)[1], L.text_of(L.lib.qv_selftest_report, handle)[1])

        results, lines = self._calls.read(outcome)
        return {"report": report if PurePath(report).suffix else report + ".rtf", "text": text,
                "passed": bool(passed.value), "results": results.split("\n") if results else [],
                "lines": lines.split("\n") if lines else []}

    def record(self, interval=1.0, duration=None, *, timeout=None):
        """The measured values, one dict per interval, for duration seconds (None: until stopped)."""
        interval = seconds("interval", interval, positive=True)
        duration = seconds("duration", duration, none=-1.0)
        timeout = seconds("timeout", timeout, none=-1.0)
        recording = ctypes.c_void_p()
        self._run(lambda h: L.lib.qv_record_start(h, interval, duration, timeout, byref(recording)))
        return Recording(self._calls, recording, self.sld_count)
