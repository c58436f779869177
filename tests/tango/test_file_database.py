"""quorvantidel-tango with a file database against the emulated instrument:
what the device reads, what its writes and commands do at the instrument,
local control, losing the instrument, the self-test, events and the hand-back
at the end."""

import re
import signal

import pytest
import tango
from conftest import INSTRUMENT, device_name, wait_for, wait_for_state

ON, OFF = tango.DevState.ON, tango.DevState.OFF


def valid_value(device, attribute):
    reading = device.read_attribute(attribute)
    return reading.value if reading.quality == tango.AttrQuality.ATTR_VALID else None


def wait_for_value(device, attribute, expected):
    return wait_for(lambda: valid_value(device, attribute) == expected or None,
                    f"{attribute} {expected!r} (it is {device.read_attribute(attribute).value!r})")


def reason_of(failure):
    return failure.value.args[0].reason


def test_identity(start_source):
    device = start_source().device
    wait_for(lambda: valid_value(device, "Model"), "model")
    assert valid_value(device, "Model") == "QVM-D"
    assert valid_value(device, "SerialNumber") == "QV4242"
    assert re.sub(r"\D", "", valid_value(device, "Firmware")) == "12"
    assert valid_value(device, "SldCount") == 2


# The instrument's readings in the units the attributes name, with every SLD off.
READINGS_ALL_OFF = [
    ("Temperature", 31.0), ("OutputPower", 0.0), ("Interlock", False), ("RemoteControl", True),
    ("Sld1On", False), ("Sld1Current", 0.0), ("Sld1Thermistor", 12000.0), ("Sld1TecCurrent", -0.40),
    ("Sld1PhotodiodeCurrent", 0.0), ("Sld1Fault", False), ("Sld2Thermistor", 12000.0),
]
# And with SLD 1 on: 4.5 mW, I_REAL 120.00 mA, IPD_REAL 500.0 uA.
READINGS_SLD1_ON = [
    ("OutputPower", 4.5), ("Sld1On", True), ("Sld1Current", 120.0), ("Sld1PhotodiodeCurrent", 500.0),
    ("Sld2On", False), ("Sld2Current", 0.0),
]


def assert_readings(device, readings):
    """Each attribute reaches its value (valid), of the expected Python type."""
    for attribute, expected in readings:
        wait_for(lambda: valid_value(device, attribute) == pytest.approx(expected, abs=1e-6),
                 f"{attribute} = {expected!r} (read {device.read_attribute(attribute).value!r}, "
                 f"quality {device.read_attribute(attribute).quality})")
        value = valid_value(device, attribute)
        assert type(value) is type(expected), f"{attribute} is a {type(value).__name__}"


def test_values_are_the_instruments_readings_as_numbers(remote_source):
    assert_readings(remote_source.device, READINGS_ALL_OFF)
    assert remote_source.device.state() == OFF


def test_sld_switched_through_its_attribute_is_switched_at_the_instrument(remote_source):
    device, emulator = remote_source.device, remote_source.emulator
    device.write_attribute("Sld1On", True)
    wait_for(lambda: emulator.output_on(1), "SLD 1 output on at the instrument")
    assert not emulator.output_on(2)
    assert_readings(device, READINGS_SLD1_ON)
    assert wait_for_state(device, ON) == ON

    device.write_attribute("Sld1On", False)
    wait_for(lambda: not emulator.output_on(1), "SLD 1 output off at the instrument")
    assert wait_for_state(device, OFF) == OFF


def test_on_and_off_switch_every_fitted_sld(remote_source):
    device, emulator = remote_source.device, remote_source.emulator
    device.On()
    wait_for(lambda: emulator.output_on(1) and emulator.output_on(2), "both outputs on")
    wait_for_value(device, "OutputPower", 9.5)
    device.Off()
    wait_for(lambda: not emulator.output_on(1) and not emulator.output_on(2), "both outputs off")
    assert wait_for_state(device, OFF) == OFF


def test_attenuation_written_reaches_the_instrument(remote_source):
    device, emulator = remote_source.device, remote_source.emulator
    device.write_attribute("Attenuation", 3)
    wait_for(lambda: emulator.state("attenuation") == "3", "attenuation 3 at the instrument")
    wait_for_value(device, "Attenuation", 3)


@pytest.mark.parametrize("step", [-1, 10])
def test_attenuation_out_of_range_is_refused_and_not_sent(remote_source, step):
    device, emulator = remote_source.device, remote_source.emulator
    emulator.clear_received()
    with pytest.raises(tango.DevFailed) as failure:
        device.write_attribute("Attenuation", step)
    assert reason_of(failure) in ("QV_OutOfRange", "API_WAttrOutsideLimit")
    assert not [line for line in emulator.received() if line.startswith("UA") and line != "UA?"]
    assert emulator.state("attenuation") == "0"


@pytest.mark.parametrize("options, present, absent", [
    (("--model", "QVM-D"), ["Sld1On", "Sld2On", "Sld2Fault", "Attenuation"], ["Sld3On", "Sld3Current"]),
    (("--model", "QVM-S", "--attenuator", "no"), ["Sld1On", "Sld1TecCurrent"], ["Sld2On", "Attenuation"]),
])
def test_attributes_follow_the_instrument_fitted(start_source, options, present, absent):
    device = start_source(*options, RemoteAtStart=True).device
    wait_for_state(device, ON, OFF)
    attributes = set(device.get_attribute_list())
    assert set(present) <= attributes
    assert not set(absent) & attributes


LOCAL_CONTROL_WRITES = [("Sld1On", True), ("Attenuation", 2)]


def test_under_local_control_writes_fail_until_remote(start_source):
    source = start_source()
    device, emulator = source.device, source.emulator
    assert wait_for_state(device, tango.DevState.DISABLE) == tango.DevState.DISABLE
    assert device.read_attribute("OutputPower").quality == tango.AttrQuality.ATTR_INVALID
    for attribute, value in LOCAL_CONTROL_WRITES:
        with pytest.raises(tango.DevFailed) as failure:
            device.write_attribute(attribute, value)
        assert reason_of(failure) == "QV_LocalControl", attribute
        assert "Remote" in failure.value.args[0].desc, attribute
    assert not [line for line in emulator.received() if line.startswith("U")]
    assert emulator.state("mode") == "local"

    device.Remote()
    wait_for(lambda: emulator.state("mode") == "remote", "remote control at the instrument")
    wait_for_state(device, OFF)
    emulator.wait_until_stable(1)
    device.write_attribute("Sld1On", True)
    wait_for(lambda: emulator.output_on(1), "SLD 1 output on at the instrument")

    device.Local()
    wait_for(lambda: emulator.state("mode") == "local", "local control at the instrument")
    assert wait_for_state(device, tango.DevState.DISABLE) == tango.DevState.DISABLE


def test_unplugged_instrument_gives_fault_and_comes_back_by_itself(remote_source):
    device, emulator = remote_source.device, remote_source.emulator
    device.write_attribute("Sld1On", True)
    wait_for_state(device, ON)
    emulator.control("unplug")
    wait_for_state(device, tango.DevState.FAULT)
    assert device.status()
    assert device.read_attribute("OutputPower").quality == tango.AttrQuality.ATTR_INVALID
    emulator.control("replug")
    assert wait_for_state(device, ON) == ON
    wait_for_value(device, "OutputPower", 4.5)


def test_self_test_runs_to_its_result(remote_source, tmp_path):
    device = remote_source.device
    report = tmp_path / "self-test.rtf"
    device.command_inout("SelfTest", str(report))
    wait_for_state(device, tango.DevState.RUNNING)
    with pytest.raises(tango.DevFailed) as failure:
        device.write_attribute("Attenuation", 1)
    assert reason_of(failure) == "QV_Busy"
    wait_for(lambda: device.state() != tango.DevState.RUNNING, "end of the self-test", deadline_s=180)
    assert valid_value(device, "SelfTestProgress") == 100
    result = valid_value(device, "SelfTestResult")
    assert result and all(isinstance(line, str) for line in result)
    assert report.read_bytes().startswith(b"{\\rtf")


class EventLog:
    """The events of subscriptions, as they arrive on Tango's threads."""

    def __init__(self):
        self.events = []

    def push_event(self, event):
        self.events.append(event)

    def values(self, attribute, kind):
        return [e.attr_value.value for e in list(self.events)
                if not e.err and e.attr_value is not None and e.attr_value.name.lower() == attribute.lower()
                and e.event == kind]


SUBSCRIPTIONS = [
    ("OutputPower", tango.EventType.CHANGE_EVENT, 4.5),
    ("OutputPower", tango.EventType.ARCHIVE_EVENT, 4.5),
    ("Sld1On", tango.EventType.CHANGE_EVENT, True),
    ("State", tango.EventType.CHANGE_EVENT, ON),
]
# Standard event properties in the file database, above the 0.5 mW that one
# attenuation step takes off SLD 1's 4.5 mW (the instrument rounds to 4.0 mW).
POWER_CHANGES = {"abs_change": 1.0, "archive_abs_change": 1.0}


def test_events_arrive_for_changed_values_beyond_their_thresholds(emulators, start_server):
    emulator = emulators.start(*INSTRUMENT)
    server = start_server([emulator.link], {"FastReplies": True, "PollPeriod": 200, "RemoteAtStart": True},
                          {f"{device_name(1)}/OutputPower": POWER_CHANGES})
    device = server.proxy(device_name(1))
    emulator.wait_until_stable(1, 2)
    wait_for_state(device, OFF)
    log = EventLog()
    ids = [device.subscribe_event(attribute, kind, log) for attribute, kind, _ in SUBSCRIPTIONS]
    try:
        device.write_attribute("Sld1On", True)
        for attribute, kind, expected in SUBSCRIPTIONS:
            wait_for(lambda: expected in log.values(attribute, kind), f"{kind} event of {attribute} = {expected}")

        # 4.5 -> 4.0 mW stays within abs_change; 4.0 -> 8.5 mW does not. Events
        # arrive in order, so once 8.5 is there, a 4.0 would have come before it.
        device.write_attribute("Attenuation", 1)
        wait_for_value(device, "OutputPower", pytest.approx(4.0))
        device.write_attribute("Sld2On", True)
        for kind in (tango.EventType.CHANGE_EVENT, tango.EventType.ARCHIVE_EVENT):
            wait_for(lambda: pytest.approx(8.5) in log.values("OutputPower", kind), f"{kind} event of 8.5 mW")
            assert pytest.approx(4.0) not in log.values("OutputPower", kind)
    finally:
        for event_id in ids:
            device.unsubscribe_event(event_id)


@pytest.mark.parametrize("number, found_remote, hand_back", [
    (signal.SIGTERM, False, ["ML"]),
    (signal.SIGINT, False, ["ML"]),
    (signal.SIGTERM, True, []),
])
def test_signal_hands_the_instrument_back_as_found(start_source, number, found_remote, hand_back):
    source = start_source(*(["--remote"] if found_remote else []), RemoteAtStart=True)
    emulator, server = source.emulator, source.server
    wait_for_state(source.device, ON, OFF)
    emulator.clear_received()
    server.signal(number)
    server.wait()
    assert [line for line in emulator.received() if line.startswith("M")] == hand_back
    assert emulator.state("mode") == ("remote" if found_remote else "local")
