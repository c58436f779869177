"""The Quorvantidel light source from a Python script, over the C interface of its programs.

    import quorvantidel as qv
    with qv.Source("/dev/ttyUSB0") as src:     # qv.Source() takes the saved port
        src.remote()
        src.sld[1].on()
        print(src.status())

Every call on the instrument lets the script's other threads run while it
waits, and Ctrl+C (KeyboardInterrupt) stops a long call at its next command,
after putting the instrument back as the command line does.
"""

import os
from types import TracebackType
from typing import Callable, Iterator, NamedTuple, TypedDict

_Path = str | os.PathLike[str]


class Error(Exception):
    """Any failure of a call on the instrument, with the command line's message."""


class PortError(Error):
    """The port cannot be opened (the message says why and what to do), or no
    supported instrument answers on it."""


class NoAnswer(Error):
    """The instrument does not answer."""


class Refused(Error):
    """The instrument refused the command, or reported a fault."""


class Lost(Error):
    """The instrument went away (unplugged, switched off). The Source finds it
    again by itself once it is back; Source.wait_for_instrument() waits for that."""


class Monitor(NamedTuple):
    """The measured values of one SLD, as the window shows them."""

    I_TEC: float
    """TEC current [A]"""
    T_REAL: float
    """thermistor [Ohm]"""
    I_REAL: float
    """SLD current [mA]"""
    IPD_REAL: float
    """photodiode current [uA]"""


class SldStatus(TypedDict):
    sld: int
    state: str  # "off", "on", "waiting" (temperature not yet stable), "fault"
    installed: bool
    enabled: bool
    active: bool
    temperature_stable: bool
    tec_error: bool
    on: bool
    current_limit: bool
    fault: bool


class Status(TypedDict):
    """The fields of `quorvantidel-cli status --json`."""

    time: str  # local time, ISO 8601 with its offset from UTC
    model: str
    serial_number: str
    firmware: str
    mode: str  # "local", "remote" or "service": as the call found it
    interlock_open: bool
    output_on: bool
    output_power_mw: float | None  # None with the power monitor switch off
    temperature_c: int
    attenuation: int | None  # None without an attenuator
    switches: dict[str, bool]  # "sld1_enable"..., "remote_control", "power_monitor"
    slds: list[SldStatus]


class RecordLine(TypedDict):
    time: str  # local time, ISO 8601 with its offset from UTC
    slds: dict[int, Monitor]  # by SLD number, from 1
    output_power_mw: float
    temperature_c: int


class SelfTestReport(TypedDict):
    report: str  # the RTF file written
    text: str | None  # the text file written, if asked for
    passed: bool  # no SLD failed a check
    results: list[str]  # how each SLD fared, as the command line prints it
    lines: list[str]  # the whole report


class Sld:
    """One SLD of a Source."""

    number: int

    def on(self) -> None:
        """Switches the SLD on once its temperature has settled, after the
        power-on delay of the configuration (POWERONDELAY, 3 s by default);
        Ctrl+C during the delay leaves it off. Raises Refused when it cannot
        go on (not enabled, interlock open, TEC error, fault)."""

    def off(self) -> None:
        """Switches the SLD off."""

    @property
    def monitor(self) -> Monitor:
        """The measured values, read now ("UM" n1, n5, n6, n7)."""


class SldList:
    """The SLDs of a Source: sld[1] to sld[sld_count]; IndexError for others."""

    def __len__(self) -> int: ...
    def __getitem__(self, number: int) -> Sld: ...
    def __iter__(self) -> Iterator[Sld]: ...

    def on(self) -> None:
        """Switches every SLD on, as `quorvantidel-cli sld all on` does."""

    def off(self) -> None:
        """Switches every SLD off."""


class Recording(Iterator[RecordLine]):
    """The lines of Source.record(). The instrument stays under remote control
    until the last line, close(), the end of a with block, or the Source's
    close(), after which next() raises Error."""

    def __iter__(self) -> "Recording": ...
    def __next__(self) -> RecordLine: ...

    def close(self) -> None:
        """Ends the recording and hands back what it took."""

    def __enter__(self) -> "Recording": ...
    def __exit__(self, exc_type: type[BaseException] | None, exc: BaseException | None,
                 traceback: TracebackType | None) -> bool: ...


class Source:
    """The instrument on its port, held open across many calls.

    port: the serial port ("/dev/ttyUSB0", "ttyUSB0", "COM5", the emulator's
    link); None takes the port saved in the configuration file, the one the
    window program and quorvantidel-cli read (config names another file).
    timeout: seconds to wait for an answer or for a state the instrument is
    asked to reach.
    fast_replies: each exchange ends as soon as the instrument's reply line is
    in, its fixed wait kept as the time limit (quorvantidel-cli
    --fast-replies); None leaves it to FASTREPLIES under [SETTINGS] in the
    configuration file, True and False decide for this Source.

    Opening identifies the instrument. A call that needs remote control and
    finds the instrument under local control takes it for the call and hands
    it back afterwards, as quorvantidel-cli does for each command; remote()
    takes it for the whole session, and leaving the with block (or close())
    hands it back as it was found.

    Raises PortError when the port cannot be opened or holds no supported
    instrument, NoAnswer when nothing answers.
    """

    def __init__(self, port: str | None = None, *, config: _Path | None = None,
                 timeout: float = 10.0, fast_replies: bool | None = None) -> None: ...
    def __enter__(self) -> "Source": ...
    def __exit__(self, exc_type: type[BaseException] | None, exc: BaseException | None,
                 traceback: TracebackType | None) -> bool: ...

    def close(self) -> None:
        """Ends the recordings still open, hands the instrument back to local
        control if remote() or a recording took it from there, and gives the
        port back. A call of another thread is stopped at its next command
        (it raises Error) and waited for up to 10 s; a call that was waiting
        for it raises Error without reaching the port. Later calls raise Error.
        The interpreter's exit closes every Source still open."""

    @property
    def closed(self) -> bool: ...
    @property
    def port(self) -> str: ...
    @property
    def fast_replies(self) -> bool:
        """Whether each exchange ends as soon as the reply line is in."""
    @property
    def model(self) -> str: ...
    @property
    def serial_number(self) -> str: ...
    @property
    def firmware(self) -> str: ...
    @property
    def sld_count(self) -> int: ...

    @property
    def messages(self) -> list[str]:
        """What the window program would show in a box (a trace log that
        cannot be written), and the course of record() (paused, disconnected,
        back), oldest first."""

    @property
    def connected(self) -> bool:
        """Whether the instrument is on its port now (not unplugged or switched off)."""

    def wait_for_instrument(self, timeout: float | None = None) -> bool:
        """Waits until an instrument that went away is back and identified
        (and under remote control again, if remote() took it); False when
        timeout seconds passed first. Every call also finds it again by
        itself; while it is away, calls raise Lost."""

    def remote(self) -> None:
        """Takes the instrument into remote control until local() or the end
        of the Source. Raises Refused when its REMOTE CONTROL switch is off."""

    def local(self) -> None:
        """Hands the instrument to local control."""

    def status(self) -> Status:
        """The instrument's state, the fields of `quorvantidel-cli status --json`."""

    @property
    def sld(self) -> SldList: ...

    @property
    def attenuation(self) -> int | None:
        """The attenuation step 0 to 9, None without an attenuator. Setting it
        raises Refused without an attenuator."""

    @attenuation.setter
    def attenuation(self, step: int) -> None: ...

    @property
    def switches(self) -> dict[str, bool]:
        """The switches by name, as in status()["switches"]."""

    def set_switch(self, switch: int | str, on: bool) -> None:
        """Sets a switch, by number (1 to 4 the SLDs' enable switches, 6 remote
        control, 7 power monitor) or by name ("sld1_enable", "remote_control",
        "power_monitor"). Only while every SLD is off, as in the window."""

    def selftest(self, report: _Path, *, text: _Path | None = None,
                 progress: Callable[[str, float], object] | None = None) -> SelfTestReport:
        """Runs the self-test of the window program (about half a minute for
        two SLDs) and saves its report as RTF (".rtf" added to a name without
        an extension) and, if asked, as text. progress(step, fraction) is
        called at the start of each step: ("Step 3 of 12: Optical unit",
        0.05). Ctrl+C, or an exception raised by progress, stops the run: the
        instrument is put back as the test found it and no report is saved.
        Raises Lost when the instrument goes away during the run."""

    def record(self, interval: float = 1.0, duration: float | None = None, *,
               timeout: float | None = None) -> Recording:
        """The measured values of every SLD with the output power and the
        temperature, one line per interval (reading a line takes about 0.8 s
        per SLD), for duration seconds (None: until the script stops reading).
        An instrument that goes away is waited for: no line for the time it is
        away. One that does not answer pauses the lines for up to timeout
        seconds (the Source's timeout by default), then raises. When the lines
        come later than the interval asks, a RuntimeWarning says so once.
        ValueError for an interval, duration or timeout that is not a finite
        number of seconds."""
