"""quorvantidel-tango registered in a real Tango database (a private MariaDB
with DataBaseds, private_database.py): one server instance with two devices on
two instruments, each device configured by its own properties there, reached
by name."""

import pytest
import tango
from conftest import DEVICE_CLASS, INSTRUMENT, SERVER, SERVER_NAME, device_name, wait_for, wait_for_state
from device_server import DeviceServer
from private_database import PrivateDatabase


@pytest.fixture
def private_database(tmp_path):
    folder = tmp_path / "database"
    folder.mkdir()
    database = PrivateDatabase(folder)
    try:
        yield database
    finally:
        database.stop()


def register(database, server, devices):
    """Adds `server` with `devices` (name -> properties) of the device class."""
    infos = []
    for name in devices:
        info = tango.DbDevInfo()
        info.name, info._class, info.server = name, DEVICE_CLASS, server
        infos.append(info)
    database.add_server(server, infos)
    for name, properties in devices.items():
        database.put_device_property(name, {key: [str(value).lower() if isinstance(value, bool) else str(value)]
                                            for key, value in properties.items()})


def test_devices_registered_in_the_database_are_read_by_name(private_database, emulators, tmp_path):
    first = emulators.start(*INSTRUMENT)
    second = emulators.start(*INSTRUMENT, "--model", "QVM-S", "--serial", "QV0002")
    host, port = private_database.tango_host.split(":")
    register(tango.Database(host, int(port)), f"{SERVER_NAME}/test", {
        device_name(1): {"Port": first.link, "FastReplies": True, "PollPeriod": 200},
        device_name(2): {"Port": second.link, "FastReplies": True, "PollPeriod": 200, "RemoteAtStart": True},
    })
    server = DeviceServer(SERVER, "test", tmp_path, env=private_database.env())
    try:
        devices = [tango.DeviceProxy(f"tango://{private_database.tango_host}/{device_name(n)}") for n in (1, 2)]
        for device, model, serial in zip(devices, ["QVM-D", "QVM-S"], ["QV4242", "QV0002"]):
            wait_for(lambda: device.read_attribute("Model").quality == tango.AttrQuality.ATTR_VALID,
                     f"model of {device.dev_name()}")
            assert (device.Model, device.SerialNumber) == (model, serial)
        # Only the second was to take remote control at start.
        assert wait_for_state(devices[0], tango.DevState.DISABLE) == tango.DevState.DISABLE
        wait_for(lambda: second.state("mode") == "remote", "remote control of the second instrument")
        assert first.state("mode") == "local"
        assert wait_for_state(devices[1], tango.DevState.ON, tango.DevState.OFF)
    finally:
        server.stop()
