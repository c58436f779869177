"""Child processes of the tests and the benches: each is ended by its PID,
asked with SIGTERM first (so that it can hand its instrument back and remove
its files) and killed only when it does not end within the deadline. Should
the Python process itself die (a crash of a client library, a kill), the
system sends its children SIGTERM, so that none is left behind."""

import ctypes
import signal
import subprocess

PR_SET_PDEATHSIG = 1


def die_with_parent():
    """For Popen's preexec_fn: SIGTERM to the child when its parent ends."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def start_process(arguments, **options):
    """subprocess.Popen that ends with the Python process at the latest."""
    return subprocess.Popen(arguments, preexec_fn=die_with_parent, **options)


def stop_process(process, timeout=10):
    """Ends `process` (a subprocess.Popen) and reaps it; returns its exit status."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    return process.returncode
