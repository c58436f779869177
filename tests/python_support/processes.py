"""Ending a child process the tests or a bench started: asked with SIGTERM
first, so that it can hand its instrument back and remove its files, killed
only when it does not end within the deadline."""

import subprocess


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
