"""quorvantidel-emulator as a child process with its link and control socket
in a folder of the caller's (emulator/README.md), for the tests of the Python
package and of the Tango device server. The program is QV_EMULATOR unless one
is given."""

import os
import select
import socket
import subprocess
import time

import pytest

from processes import start_process, stop_process


class Emulator:
    """One running emulator; control() speaks its control channel."""

    def __init__(self, folder, options, program=None):
        self.link = str(folder / "port")
        self.control_path = str(folder / "port.ctl")
        self.process = start_process(
            [program or os.environ.get("QV_EMULATOR", ""), "--link", self.link,
             "--control", self.control_path, *options],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        # Its first line is the link path, once the line is ready.
        ready, _, _ = select.select([self.process.stdout], [], [], 10)
        first = self.process.stdout.readline() if ready else ""
        if first.strip() != self.link:
            self.stop()
            pytest.fail(f"the emulator did not start: {first!r}")

    def control(self, command):
        """The data lines of one control command; a refusal fails the test."""
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(10)
            s.connect(self.control_path)
            s.sendall((command + "\n").encode())
            received = b""
            while True:
                lines = received.decode(errors="replace").split("\n")
                done = [l for l in lines[:-1] if l == "OK" or l.startswith("ERR")]
                if done:
                    assert done[0] == "OK", f"the emulator refused {command!r}: {done[0]}"
                    return lines[:lines.index(done[0])]
                chunk = s.recv(65536)
                if not chunk:
                    pytest.fail(f"the emulator closed the control channel during {command!r}")
                received += chunk

    def state(self, name):
        """One value of the emulator's state ("mode", "attenuation", "channel 1")."""
        for line in self.control("state"):
            if line.startswith(name + " "):
                return line[len(name) + 1:]
        pytest.fail(f"the emulator's state has no {name!r}")

    def output_on(self, sld):
        return int(self.state(f"channel {sld}"), 16) & 0x20 != 0

    def received(self):
        """The lines the instrument received, oldest first."""
        return [line.split(" ", 1)[1] for line in self.control("received") if " " in line]

    def clear_received(self):
        self.control("clear-received")

    def wait_until_stable(self, *slds):
        """Waits for the temperature of these SLDs to settle."""
        deadline = time.monotonic() + 10
        while not all(int(self.state(f"channel {n}"), 16) & 0x04 for n in slds):
            assert time.monotonic() < deadline, "the SLDs' temperature did not settle"
            time.sleep(0.05)

    def stop(self):
        stop_process(self.process)
        self.process.stdout.close()


class Emulators:
    """start(*options) starts one more emulator in a folder of its own under
    `folder`; stop_all() stops every one started."""

    def __init__(self, folder):
        self.folder = folder
        self.started = []

    def start(self, *options):
        folder = self.folder / f"emulator{len(self.started)}"
        folder.mkdir()
        self.started.append(Emulator(folder, options))
        return self.started[-1]

    def stop_all(self):
        for emulator in self.started:
            emulator.stop()
