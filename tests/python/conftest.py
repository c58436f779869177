"""The emulated instrument for the module's tests: quorvantidel-emulator
(QV_EMULATOR) as a child process with its link and control socket in the
test's own folder (tests/python_support/emulator.py, shared with the Tango
server's tests), and quorvantidel-cli (QV_CLI) to compare with. The module
itself comes from PYTHONPATH (build/<preset>/python); ctest sets all three."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "python_support"))
from emulator import Emulators  # noqa: E402

CLI = os.environ.get("QV_CLI", "")


@pytest.fixture
def start_emulator(tmp_path):
    """start_emulator(*options): an emulator with these options, stopped after the test."""
    emulators = Emulators(tmp_path)
    try:
        yield emulators.start
    finally:
        emulators.stop_all()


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
