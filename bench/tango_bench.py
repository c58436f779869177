#!/usr/bin/env python3
"""The Tango device server quorvantidel-tango against the emulator, driven
from PyTango as a client would:

- read: the round trip of one read of OutputPower (median of 1000; target
  < 1 ms), the value the device's own loop read last;
- event delay: from the time stamp the device gave a reading of the
  instrument to the client's callback for its change event (target < 5 ms);
- scale: one server instance with 1, 4, 16 and 32 devices on as many
  instruments answering in 5 ms, with fast replies and a 1 s poll period:
  the period each device achieves (from the time stamps of its change
  events), the server's CPU share and its resident memory.

The server runs under a private Tango database (tests/tango/private_database.py):
a client of a server without one loses its event channel after ten seconds
under Tango 9.3. Prints figures only; not a test. Every process it starts is
stopped by its PID.

    /usr/bin/python3 bench/tango_bench.py build/default/tango_server/quorvantidel-tango \\
        build/default/emulator/quorvantidel-emulator
"""

import os
import statistics
import sys
import tempfile
import threading
import time
from pathlib import Path

TESTS = Path(__file__).resolve().parent.parent / "tests"
sys.path.insert(0, str(TESTS / "tango"))
sys.path.insert(0, str(TESTS / "python_support"))

import tango  # noqa: E402
from device_server import DeviceServer  # noqa: E402
from emulator import Emulators  # noqa: E402
from private_database import PrivateDatabase  # noqa: E402

READS = 1000
EVENT_SECONDS = 10
SCALE = [1, 4, 16, 32]
SCALE_SECONDS = 15
SETTLE_SECONDS = 5
# The server waits for each device's first reading in turn before it is ready.
START_DEADLINE_S = 600
# Thermistor readings wander by a few ohms each reading (--noise yes): nearly
# every poll gives a change event, with the poll's time stamp.
NOISY_ATTRIBUTE = "Sld1Thermistor"
INSTRUMENT = ("--model", "QVM-Q", "--noise", "yes", "--stabilise-ms", "100")
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def property_values(properties):
    return {key: [str(value).lower() if isinstance(value, bool) else str(value)] for key, value in properties.items()}


def start_server(program, database, instance, folder, links, poll_period_ms):
    """Registers `instance` with a device per link and starts it; the clients
    of its devices, by name."""
    names = [f"{instance}/quorvantidel/{n}" for n in range(1, len(links) + 1)]
    host, port = database.tango_host.split(":")
    db = tango.Database(host, int(port))
    infos = []
    for name in names:
        info = tango.DbDevInfo()
        info.name, info._class, info.server = name, "QuorvantidelSource", f"quorvantidel-tango/{instance}"
        infos.append(info)
    db.add_server(infos[0].server, infos)
    for name, link in zip(names, links):
        db.put_device_property(name, property_values({"Port": link, "FastReplies": True, "RemoteAtStart": True,
                                                      "PollPeriod": poll_period_ms}))
        db.put_device_attribute_property(name, {NOISY_ATTRIBUTE: {"abs_change": ["0.001"]}})
    server = DeviceServer(program, instance, folder, env=database.env(), start_deadline_s=START_DEADLINE_S)
    return server, [tango.DeviceProxy(f"tango://{database.tango_host}/{name}") for name in names]


def wait_until_on_or_off(devices, deadline_s=60):
    deadline = time.monotonic() + deadline_s
    for device in devices:
        while device.state() not in (tango.DevState.ON, tango.DevState.OFF):
            if time.monotonic() > deadline:
                sys.exit(f"{device.dev_name()} stays {device.state()}: {device.status()}")
            time.sleep(0.1)


class StampLog:
    """Per device: (attribute time stamp, receipt time) of each change event."""

    def __init__(self):
        self.lock = threading.Lock()
        self.stamps = {}

    def push_event(self, event):
        received = time.time()
        if event.err or event.attr_value is None:
            return
        with self.lock:
            self.stamps.setdefault(event.device.dev_name(), []).append(
                (event.attr_value.time.totime(), received))

    def take(self):
        with self.lock:
            taken, self.stamps = self.stamps, {}
        return taken


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime, stime


def rss_mib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    return float("nan")


def bench_read(device):
    device.read_attribute("OutputPower")
    times = []
    for _ in range(READS):
        start = time.perf_counter()
        device.read_attribute("OutputPower")
        times.append((time.perf_counter() - start) * 1000)
    print(f"read OutputPower ({READS} reads)")
    print(f"  median {statistics.median(times):6.3f} ms  90% {percentile(times, 0.9):6.3f}  "
          f"max {max(times):6.3f} ms (target: median < 1 ms)")


def bench_event_delay(device):
    log = StampLog()
    ids = [device.subscribe_event(NOISY_ATTRIBUTE, tango.EventType.CHANGE_EVENT, log)]
    time.sleep(1)
    log.take()  # the events the subscription itself brings
    time.sleep(EVENT_SECONDS)
    stamps = log.take().get(device.dev_name(), [])
    for event_id in ids:
        device.unsubscribe_event(event_id)
    delays = [(received - stamp) * 1000 for stamp, received in stamps]
    print(f"event delay, time stamp to callback ({len(delays)} change events of {NOISY_ATTRIBUTE} "
          f"in {EVENT_SECONDS} s, PollPeriod 200 ms)")
    if delays:
        print(f"  median {statistics.median(delays):6.2f} ms  90% {percentile(delays, 0.9):6.2f}  "
              f"max {max(delays):6.2f} ms (target < 5 ms)")


def bench_scale(program, database, count, folder):
    emulators = Emulators(folder)
    server = None
    try:
        links = [emulators.start(*INSTRUMENT, "--answer-ms", "5").link for _ in range(count)]
        started = time.monotonic()
        server, devices = start_server(program, database, f"scale{count}", folder, links, 1000)
        wait_until_on_or_off(devices)
        ready_s = time.monotonic() - started
        log = StampLog()
        ids = [(d, d.subscribe_event(NOISY_ATTRIBUTE, tango.EventType.CHANGE_EVENT, log)) for d in devices]
        time.sleep(SETTLE_SECONDS)
        log.take()
        cpu_before, wall_before = cpu_seconds(server.pid), time.monotonic()
        time.sleep(SCALE_SECONDS)
        cpu = (cpu_seconds(server.pid) - cpu_before) / (time.monotonic() - wall_before) * 100
        stamps = log.take()
        rss = rss_mib(server.pid)
        for device, event_id in ids:
            device.unsubscribe_event(event_id)
        report_scale(count, devices, stamps, ready_s, cpu, rss)
    finally:
        if server:
            server.stop()
        emulators.stop_all()


def report_scale(count, devices, stamps, ready_s, cpu, rss):
    """The gaps between one device's time stamps are its poll periods, or a
    multiple where a reading repeated the last value and pushed no event (one
    in five): the median gap of each device is its period."""
    medians = []
    for name in (d.dev_name() for d in devices):
        times = sorted(stamp for stamp, _ in stamps.get(name, []))
        gaps = [(b - a) * 1000 for a, b in zip(times, times[1:])]
        if gaps:
            medians.append(statistics.median(gaps))
    silent = sum(1 for d in devices if d.dev_name() not in stamps)
    print(f"{count:3} devices: ready after {ready_s:5.1f} s; period, median of the devices' medians "
          f"{statistics.median(medians) if medians else float('nan'):6.0f} ms, slowest device "
          f"{max(medians) if medians else float('nan'):6.0f} ms; server CPU {cpu:5.1f} % of a core, "
          f"RSS {rss:5.1f} MiB" + (f"; {silent} devices without events" if silent else ""))


def bench_single(program, database, folder):
    emulators = Emulators(folder)
    server = None
    try:
        link = emulators.start(*INSTRUMENT).link
        server, (device,) = start_server(program, database, "single", folder, [link], 200)
        wait_until_on_or_off([device])
        bench_read(device)
        bench_event_delay(device)
    finally:
        if server:
            server.stop()
        emulators.stop_all()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, emulator_program = (str(Path(p).resolve()) for p in sys.argv[1:])
    os.environ["QV_EMULATOR"] = emulator_program
    with tempfile.TemporaryDirectory() as name:
        folder = Path(name)
        (folder / "database").mkdir()
        database = PrivateDatabase(folder / "database")
        try:
            (folder / "single").mkdir()
            bench_single(program, database, folder / "single")
            print(f"scale: one server instance, QVM-Q instruments answering in 5 ms, fast replies, "
                  f"PollPeriod 1000 ms, {SCALE_SECONDS} s each")
            for count in SCALE:
                (folder / f"scale{count}").mkdir()
                bench_scale(program, database, count, folder / f"scale{count}")
        finally:
            database.stop()


if __name__ == "__main__":
    main()
