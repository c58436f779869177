"""The Tango device server quorvantidel-tango (QV_TANGO_SERVER) against the
emulated instrument (QV_EMULATOR, tests/python_support/emulator.py), each test
with a file database written fresh for its own server instance; ctest sets
both. Every process a test starts is stopped at its end, passed or failed."""

import os
import sys
import time
from pathlib import Path

import pytest
import tango

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "python_support"))
from emulator import Emulators  # noqa: E402
from device_server import DeviceServer  # noqa: E402
from file_database import file_database_text  # noqa: E402

SERVER = os.environ.get("QV_TANGO_SERVER", "")
SERVER_NAME = "quorvantidel-tango"
DEVICE_CLASS = "QuorvantidelSource"
DEADLINE_S = 30

# Two SLDs whose values do not wander and whose temperature settles within
# 0.3 s, under local control as a real one starts.
INSTRUMENT = ("--model", "QVM-D", "--serial", "QV4242", "--temperature", "31",
              "--noise", "no", "--stabilise-ms", "300")


def device_name(n):
    return f"test/quorvantidel/{n}"


def wait_for(condition, what, deadline_s=DEADLINE_S):
    """Polls `condition` until it holds; the test fails with `what` after the deadline."""
    deadline = time.monotonic() + deadline_s
    while True:
        result = condition()
        if result:
            return result
        assert time.monotonic() < deadline, f"no {what} within {deadline_s} s"
        time.sleep(0.05)


def valid_value(device, attribute):
    """The attribute's value, None unless its quality is VALID."""
    reading = device.read_attribute(attribute)
    return reading.value if reading.quality == tango.AttrQuality.ATTR_VALID else None


def wait_for_value(device, attribute, expected):
    return wait_for(lambda: valid_value(device, attribute) == expected or None,
                    f"{attribute} {expected!r} (it is {device.read_attribute(attribute).value!r})")


def reason_of(failure):
    """The reason of the first error of a pytest.raises(tango.DevFailed)."""
    return failure.value.args[0].reason


def wait_for_state(device, *states):
    wait_for(lambda: device.state() in states,
             f"state {' or '.join(map(str, states))} of {device.dev_name()} (it is {device.state()}: {device.status()!r})")
    return device.state()


@pytest.fixture
def emulators(tmp_path):
    emulators = Emulators(tmp_path)
    try:
        yield emulators
    finally:
        emulators.stop_all()


@pytest.fixture
def start_server(tmp_path):
    """start_server(ports, properties=..., attribute_properties=...,
    wait_until_ready=...): one server instance with a device per emulator link
    in `ports`, named test/quorvantidel/1, 2, ...; stopped after the test."""
    assert SERVER, "QV_TANGO_SERVER names no program"
    started = []

    def start(ports, properties=None, attribute_properties=None, wait_until_ready=True):
        folder = tmp_path / f"server{len(started)}"
        folder.mkdir()
        devices = {device_name(n): {"Port": port, **(properties or {})} for n, port in enumerate(ports, 1)}
        database = folder / "tango.db"
        database.write_text(file_database_text(f"{SERVER_NAME}/test", DEVICE_CLASS, devices, attribute_properties))
        started.append(DeviceServer(SERVER, "test", folder, [f"-file={database}"],
                                    wait_until_ready=wait_until_ready))
        return started[-1]

    try:
        yield start
    finally:
        for server in started:
            server.stop()


class Source:
    """One emulated instrument, the server's device for it and a client of that device."""

    def __init__(self, emulator, server):
        self.emulator = emulator
        self.server = server
        self.device = server.proxy(device_name(1))


@pytest.fixture
def start_source(emulators, start_server):
    """start_source(*emulator_options, **properties): an instrument (INSTRUMENT
    plus the options) whose device polls every 200 ms with fast replies,
    once the device has left INIT."""

    def start(*emulator_options, **properties):
        emulator = emulators.start(*INSTRUMENT, *emulator_options)
        server = start_server([emulator.link], {"FastReplies": True, "PollPeriod": 200, **properties})
        source = Source(emulator, server)
        wait_for(lambda: source.device.state() != tango.DevState.INIT, "end of INIT")
        return source

    return start


@pytest.fixture
def remote_source(start_source):
    """The instrument taken under remote control at start, its SLDs settled."""
    source = start_source(RemoteAtStart=True)
    source.emulator.wait_until_stable(1, 2)
    wait_for_state(source.device, tango.DevState.OFF, tango.DevState.ON)
    return source
