"""A Tango device server as a child process of a test or a bench: bound to a
free port on 127.0.0.1 (-ORBendPoint, never "localhost", so that its event
channels are bound there too), its output in a log file, ready once it has
printed the line Tango prints when its devices take requests."""

import os
import socket
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "python_support"))
from processes import start_process, stop_process  # noqa: E402

READY_LINE = "Ready to accept request"
START_DEADLINE_S = 60


def free_port():
    """A TCP port on 127.0.0.1 that nothing listens on at this moment."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class StartError(RuntimeError):
    pass


class DeviceServer:
    """`program instance *arguments -ORBendPoint giop:tcp:127.0.0.1:PORT`,
    started in `folder` (on a free port unless one is given); proxy() reaches
    its devices without a database."""

    def __init__(self, program, instance, folder, arguments=(), env=None, port=None,
                 start_deadline_s=START_DEADLINE_S, wait_until_ready=True):
        self.port = port or free_port()
        self.log_path = Path(folder) / f"{Path(program).name}-{instance}.log"
        with open(self.log_path, "w") as log:
            self.process = start_process(
                [program, instance, *arguments, "-ORBendPoint", f"giop:tcp:127.0.0.1:{self.port}"],
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                env=dict(os.environ, **(env or {})), cwd=folder)
        self.pid = self.process.pid
        if wait_until_ready:
            self.wait_until_ready(start_deadline_s)

    def ready(self):
        return READY_LINE in self.log()

    def wait_until_ready(self, deadline_s=START_DEADLINE_S):
        deadline = time.monotonic() + deadline_s
        while not self.ready():
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise StartError(f"{self.process.args[0]} did not start "
                                 f"(exit status {self.process.returncode}):\n{self.log()}")
            time.sleep(0.02)

    def log(self):
        return self.log_path.read_text(errors="replace")

    def address(self, device):
        return f"tango://127.0.0.1:{self.port}/{device}#dbase=no"

    def proxy(self, device):
        import tango
        return tango.DeviceProxy(self.address(device))

    def signal(self, number):
        self.process.send_signal(number)

    def wait(self, timeout=30):
        """The exit status once it has ended; killed after `timeout`."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            stop_process(self.process)
            raise

    def stop(self):
        return stop_process(self.process, timeout=20)
