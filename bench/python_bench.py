#!/usr/bin/env python3
"""The Python package against the emulator, which answers at once: the time to
connect (Source()), and the cost of one status() and of one sld[n].monitor,
each against the floor the protocol sets: the first wait of the driver's
exchange for every command the call sent (200 ms for mode, monitor and
service parameter commands, 50 ms for the others), counted from the commands
the emulator received during the call; for the connection the 1000 ms the
opening waits for the identification. What is left over is the module's own
cost, that of the package over the C interface (target: within 10 ms).
Prints figures only; not a test.

    PYTHONPATH=build/default/python /usr/bin/python3 bench/python_bench.py \\
        build/default/emulator/quorvantidel-emulator
"""

import os
import select
import socket
import statistics
import subprocess
import sys
import tempfile
import time

import quorvantidel as qv

RUNS = 10
PROBE_MS = 1000


def first_wait_ms(command):
    long_wait = command.startswith("M") or command[1:2] in ("M", "P")
    return 200 if long_wait else 50


class Emulator:
    def __init__(self, program, folder):
        self.link = os.path.join(folder, "port")
        self.control_path = self.link + ".ctl"
        self.process = subprocess.Popen(
            [program, "--link", self.link, "--model", "QVM-Q", "--noise", "no", "--stabilise-ms", "100"],
            stdout=subprocess.PIPE, text=True)
        select.select([self.process.stdout], [], [], 10)
        if self.process.stdout.readline().strip() != self.link:
            sys.exit("the emulator did not start")

    def control(self, command):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.connect(self.control_path)
            s.sendall((command + "\n").encode())
            text = b""
            while not (text.endswith(b"OK\n") or b"ERR" in text):
                text += s.recv(65536)
        return text.decode().split("\n")[:-2]

    def received(self):
        return [line.split(" ", 1)[1] for line in self.control("received") if " " in line]

    def stop(self):
        self.process.terminate()
        self.process.wait()


def measure(emulator, call):
    """(wall time of the call, its floor, the commands it sent) in ms."""
    emulator.control("clear-received")
    start = time.perf_counter()
    call()
    elapsed = (time.perf_counter() - start) * 1000
    sent = emulator.received()
    return elapsed, sum(first_wait_ms(c) for c in sent), sent


def report(title, samples, floor_text=None):
    over = sorted(elapsed - floor for elapsed, floor, _ in samples)
    elapsed, floor, sent = samples[0]
    print(f"{title} ({len(samples)} runs)")
    print(f"  floor: {floor_text or ' '.join(sent)} = {floor:.0f} ms")
    print(f"  call, median {statistics.median(s[0] for s in samples):8.1f} ms")
    print(f"  over the floor: min {over[0]:5.1f}  median {statistics.median(over):5.1f}  "
          f"max {over[-1]:5.1f} ms (target < 10)")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory() as folder:
        emulator = Emulator(sys.argv[1], folder)
        config = os.path.join(folder, "quorvantidel.ini")
        try:
            time.sleep(0.3)  # the SLDs settle
            connect = []
            for _ in range(RUNS):
                # The port is had by one at a time: each is closed before the next opens.
                opened = []
                connect.append(measure(emulator, lambda: opened.append(qv.Source(emulator.link, config=config))))
                opened[0].close()
            src = qv.Source(emulator.link, config=config)
            report("connect: Source(port)", [(e, PROBE_MS, s) for e, _, s in connect], f"probe {PROBE_MS} ms")
            report("status() under local control (taken into remote control and handed back)",
                   [measure(emulator, src.status) for _ in range(RUNS)])
            src.remote()
            report("status() after remote()", [measure(emulator, src.status) for _ in range(RUNS)])
            report("sld[1].monitor after remote()", [measure(emulator, lambda: src.sld[1].monitor) for _ in range(RUNS)])
            src.close()
        finally:
            emulator.stop()


if __name__ == "__main__":
    main()
