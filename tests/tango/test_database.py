"""quorvantidel-tango registered in a real Tango database (a private MariaDB
with DataBaseds, private_database.py): one server instance with devices on
their own instruments, each configured by its own properties there, reached
by name; and the events its devices push, which a client follows for as long
as it likes only through a database (see test_file_database.py)."""

import pytest
import tango
from conftest import (DEVICE_CLASS, INSTRUMENT, SERVER, SERVER_NAME, device_name, valid_value, wait_for,
                      wait_for_state, wait_for_value)
from device_server import DeviceServer
from private_database import PrivateDatabase

ON, OFF = tango.DevState.ON, tango.DevState.OFF


@pytest.fixture
def private_database(tmp_path):
    folder = tmp_path / "database"
    folder.mkdir()
    database = PrivateDatabase(folder)
    try:
        yield database
    finally:
        database.stop()


def property_values(properties):
    return {key: [str(value).lower() if isinstance(value, bool) else str(value)] for key, value in properties.items()}


def register(database, server, devices, attribute_properties=None):
    """Adds `server` with `devices` (name -> properties) of the device class;
    `attribute_properties` maps a device name to {attribute: properties}."""
    infos = []
    for name in devices:
        info = tango.DbDevInfo()
        info.name, info._class, info.server = name, DEVICE_CLASS, server
        infos.append(info)
    database.add_server(server, infos)
    for name, properties in devices.items():
        database.put_device_property(name, property_values(properties))
    for name, attributes in (attribute_properties or {}).items():
        database.put_device_attribute_property(
            name, {attribute: property_values(properties) for attribute, properties in attributes.items()})


@pytest.fixture
def start_registered(private_database, tmp_path):
    """start_registered(devices, attribute_properties): registers one server
    instance with these devices, starts it and gives a client of each device
    by its name."""
    started = []

    def start(devices, attribute_properties=None):
        host, port = private_database.tango_host.split(":")
        register(tango.Database(host, int(port)), f"{SERVER_NAME}/test", devices, attribute_properties)
        started.append(DeviceServer(SERVER, "test", tmp_path, env=private_database.env()))
        return [tango.DeviceProxy(f"tango://{private_database.tango_host}/{name}") for name in devices]

    try:
        yield start
    finally:
        for server in started:
            server.stop()


POLLING = {"FastReplies": True, "PollPeriod": 200}


def test_devices_registered_in_the_database_are_read_by_name(emulators, start_registered):
    first = emulators.start(*INSTRUMENT)
    second = emulators.start(*INSTRUMENT, "--model", "QVM-S", "--serial", "QV0002")
    devices = start_registered({
        device_name(1): {"Port": first.link, **POLLING},
        device_name(2): {"Port": second.link, **POLLING, "RemoteAtStart": True},
    })
    for device, model, serial in zip(devices, ["QVM-D", "QVM-S"], ["QV4242", "QV0002"]):
        wait_for(lambda: valid_value(device, "Model"), f"model of {device.dev_name()}")
        assert (valid_value(device, "Model"), valid_value(device, "SerialNumber")) == (model, serial)
    # Only the second was to take remote control at start.
    assert wait_for_state(devices[0], tango.DevState.DISABLE) == tango.DevState.DISABLE
    wait_for(lambda: second.state("mode") == "remote", "remote control of the second instrument")
    assert first.state("mode") == "local"
    assert wait_for_state(devices[1], ON, OFF) in (ON, OFF)


class EventLog:
    """The events of subscriptions, as they arrive on Tango's threads."""

    def __init__(self):
        self.events = []

    def push_event(self, event):
        self.events.append(event)

    def values(self, attribute, kind):
        return [e.attr_value.value for e in list(self.events)
                if not e.err and e.attr_value is not None and e.attr_value.name.lower() == attribute.lower()
                and e.event == kind.name.lower().replace("_event", "")]

    def errors(self):
        return [e.errors[0].reason for e in list(self.events) if e.err]


SUBSCRIPTIONS = [
    ("OutputPower", tango.EventType.CHANGE_EVENT, 4.5),
    ("OutputPower", tango.EventType.ARCHIVE_EVENT, 4.5),
    ("Sld1On", tango.EventType.CHANGE_EVENT, True),
    ("State", tango.EventType.CHANGE_EVENT, ON),
    ("State", tango.EventType.ARCHIVE_EVENT, ON),
]
# Tango's standard event properties, above the 0.5 mW that one attenuation
# step takes off SLD 1's 4.5 mW (the instrument rounds to 4.0 mW).
POWER_CHANGES = {"abs_change": 1.0, "archive_abs_change": 1.0}


def test_events_arrive_for_values_changed_beyond_their_thresholds(emulators, start_registered):
    emulator = emulators.start(*INSTRUMENT)
    device, = start_registered({device_name(1): {"Port": emulator.link, **POLLING, "RemoteAtStart": True}},
                               {device_name(1): {"OutputPower": POWER_CHANGES}})
    emulator.wait_until_stable(1, 2)
    wait_for_state(device, OFF)
    log = EventLog()
    ids = [device.subscribe_event(attribute, kind, log) for attribute, kind, _ in SUBSCRIPTIONS]
    try:
        device.write_attribute("Sld1On", True)
        for attribute, kind, expected in SUBSCRIPTIONS:
            wait_for(lambda: expected in log.values(attribute, kind), f"{kind} of {attribute} = {expected}"
                     f" (had {log.values(attribute, kind)}, errors {log.errors()})")

        # 4.5 -> 4.0 mW stays within abs_change; 4.0 -> 8.5 mW does not. Events
        # arrive in order, so once 8.5 is there, a 4.0 would have come before it.
        device.write_attribute("Attenuation", 1)
        wait_for_value(device, "OutputPower", pytest.approx(4.0))
        device.write_attribute("Sld2On", True)
        for kind in (tango.EventType.CHANGE_EVENT, tango.EventType.ARCHIVE_EVENT):
            wait_for(lambda: pytest.approx(8.5) in log.values("OutputPower", kind), f"{kind} of 8.5 mW")
            assert pytest.approx(4.0) not in log.values("OutputPower", kind)
        assert not log.errors()
    finally:
        for event_id in ids:
            device.unsubscribe_event(event_id)


def test_init_after_the_port_changed_serves_the_new_instrument_alone(emulators, start_registered, private_database):
    two_slds = emulators.start(*INSTRUMENT)
    one_sld = emulators.start(*INSTRUMENT, "--model", "QVM-S", "--serial", "QV0001")
    device, = start_registered({device_name(1): {"Port": two_slds.link, **POLLING}})
    wait_for(lambda: valid_value(device, "SldCount") == 2, "the two-SLD instrument")
    assert "Sld2On" in device.get_attribute_list()

    device.put_property({"Port": [one_sld.link]})
    device.set_timeout_millis(10000)
    device.Init()
    wait_for(lambda: valid_value(device, "SerialNumber") == "QV0001", "the one-SLD instrument")
    assert valid_value(device, "SldCount") == 1
    attributes = device.get_attribute_list()
    assert "Sld1On" in attributes
    assert not [name for name in attributes if name.startswith("Sld2")]
