"""The emulated instrument for the module's tests: quorvantidel-emulator
(QV_EMULATOR) as a child process with its link and control socket in the
test's own folder, and quorvantidel-cli (QV_CLI) to compare with. The module
itself comes from PYTHONPATH (build/<preset>/python); ctest sets all three."""

import os
import select
import socket
import subprocess
import sys
import time

import pytest

EMULATOR = os.environ.get("QV_EMULATOR", "")
CLI = os.environ.get("QV_CLI", "")


class Emulator:
    """One running emulator; control() speaks its control channel
    (emulator/README.md)."""

    def __init__(self, folder, options):
        self.link = str(folder / "port")
        self.control_path = str(folder / "port.ctl")
        self.process = subprocess.Popen(
            [EMULATOR, "--link", self.link, "--control", self.control_path, *options],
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
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()


@pytest.fixture
def start_emulator(tmp_path):
    """start_emulator(*options): an emulator with these options, stopped after the test."""
    started = []

    def start(*options):
        folder = tmp_path / f"emulator{len(started)}"
        folder.mkdir()
        started.append(Emulator(folder, options))
        return started[-1]

    yield start
    for emulator in started:
        emulator.stop()


@pytest.fixture
def emulator(start_emulator):
    """A two-SLD instrument whose values do not wander and whose temperature
    settles within 0.3 s, under local control as a real one starts."""
    return start_emulator("--model", "QVM-D", "--noise", "no", "--stabilise-ms", "300")


@pytest.fixture
def config(tmp_path):
    """A configuration file of the test's own, with a short power-on delay."""
    path = tmp_path / "quorvantidel.ini"
    path.write_text("[SETTINGS]\nPOWERONDELAY=300\n")
    return path


def run_cli(*args, config):
    """quorvantidel-cli with these arguments: (exit status, standard output, standard error)."""
    done = subprocess.run([CLI, *args, "--config", str(config)], capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout, done.stderr


def run_script(text, *args):
    """Starts `python3 -c text args...` with the module on its path; its
    standard output is read line by line."""
    return subprocess.Popen([sys.executable, "-c", text, *args], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, env=dict(os.environ))
