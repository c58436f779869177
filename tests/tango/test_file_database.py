"""quorvantidel-tango with a file database against the emulated instrument:
what the device reads, what its writes and commands do at the instrument,
local control, losing the instrument, the self-test and the hand-back at the
end. Events are in test_database.py: a client that reaches a server without a
database (#dbase=no) loses its event channel after about ten seconds under
Tango 9.3 (the server names its heartbeat after the host name), and PyTango
9.3 then crashes when it subscribes anew."""

import re
import signal

import pytest
import tango
from conftest import INSTRUMENT, device_name, reason_of, valid_value, wait_for, wait_for_state, wait_for_value

ON, OFF = tango.DevState.ON, tango.DevState.OFF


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
    # A client's form offers the instrument's own setting to change, not the
    # last value written to the attribute (none was).
    assert [device.read_attribute(f"Sld{n}On").w_value for n in (1, 2)] == [True, True]
    device.Off()
    wait_for(lambda: not emulator.output_on(1) and not emulator.output_on(2), "both outputs off")
    assert wait_for_state(device, OFF) == OFF
    assert device.read_attribute("Sld1On").w_value is False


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


def test_under_local_control_at_start_writes_fail_until_remote(start_source):
    source = start_source()
    device, emulator = source.device, source.emulator
    assert wait_for_state(device, tango.DevState.DISABLE) == tango.DevState.DISABLE
    assert device.read_attribute("OutputPower").quality == tango.AttrQuality.ATTR_INVALID
    with pytest.raises(tango.DevFailed) as failure:
        device.write_attribute("Sld1On", True)
    assert reason_of(failure) == "QV_LocalControl"
    assert "Remote" in failure.value.args[0].desc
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


def test_under_local_control_at_start_no_state_claims_what_was_not_read(emulators, start_server):
    """From the moment the server is ready, the device is connecting (INIT)
    or under local control (DISABLE): its SLDs were not read, so neither ON
    nor OFF. With the default properties: no fast replies, a 1 s poll."""
    emulator = emulators.start(*INSTRUMENT)
    device = start_server([emulator.link]).proxy(device_name(1))
    seen = []

    def disabled():
        seen.append((device.state(), device.status()))
        return seen[-1][0] == tango.DevState.DISABLE

    wait_for(disabled, "DISABLE")
    assert [(state, status) for state, status in seen
            if state not in (tango.DevState.INIT, tango.DevState.DISABLE)] == []
    assert seen[-1][1]


LOCAL_CONTROL_WRITES = [("Sld1On", True), ("Attenuation", 2)]


def test_taken_to_local_control_at_the_instrument_writes_fail(remote_source):
    device, emulator = remote_source.device, remote_source.emulator
    emulator.control("mode local")
    assert wait_for_state(device, tango.DevState.DISABLE) == tango.DevState.DISABLE
    emulator.clear_received()
    for attribute, value in LOCAL_CONTROL_WRITES:
        with pytest.raises(tango.DevFailed) as failure:
            device.write_attribute(attribute, value)
        assert reason_of(failure) == "QV_LocalControl", attribute
        assert "Remote" in failure.value.args[0].desc, attribute
    assert not [line for line in emulator.received() if line.startswith("U")]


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


@pytest.mark.parametrize("fault, cleared, attribute", [
    ("interlock open", "interlock closed", "Interlock"),
    ("tec-error 1 on", "tec-error 1 off", None),
    ("current-limit 2 on", "current-limit 2 off", None),
])
def test_instrument_alarm_gives_alarm_until_it_clears(remote_source, fault, cleared, attribute):
    device, emulator = remote_source.device, remote_source.emulator
    emulator.control(fault)
    assert wait_for_state(device, tango.DevState.ALARM) == tango.DevState.ALARM
    assert device.status()
    if attribute:
        wait_for_value(device, attribute, True)
    emulator.control(cleared)
    assert wait_for_state(device, ON, OFF) in (ON, OFF)


def test_abort_stops_the_self_test(remote_source, tmp_path):
    device, emulator = remote_source.device, remote_source.emulator
    device.command_inout("SelfTest", str(tmp_path / "self-test.rtf"))
    wait_for_state(device, tango.DevState.RUNNING)
    device.Abort()
    assert wait_for_state(device, ON, OFF) == OFF
    assert not emulator.output_on(1) and not emulator.output_on(2)
    device.write_attribute("Attenuation", 1)
    wait_for(lambda: emulator.state("attenuation") == "1", "attenuation 1 at the instrument after the abort")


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


def test_signal_during_start_up_leaves_the_instruments_as_found(emulators, start_server):
    """The other instruments do not answer, so the server is still starting
    (it waits up to 2 s for each silent one) when the signal comes. Tango
    cannot end a server cleanly before it is up, so remote control at start is
    taken only once it is: the first instrument, already identified, is still
    under local control when the server ends."""
    found = emulators.start(*INSTRUMENT)
    silent = [emulators.start(*INSTRUMENT, "--silent").link for _ in range(3)]
    server = start_server([found.link, *silent], {"FastReplies": True, "RemoteAtStart": True},
                          wait_until_ready=False)
    wait_for(lambda: "M?" in found.received(), "the first instrument watched")
    assert not server.ready()
    server.signal(signal.SIGTERM)
    wait_for(lambda: server.process.poll() is not None, f"end of the server (log: {server.log()!r})")
    assert "MU" not in found.received()
    assert found.state("mode") == "local"
