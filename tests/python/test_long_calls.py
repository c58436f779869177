"""The long calls: the self-test with its report and progress, Ctrl+C during a
call that waits (the instrument put back as the command line puts it back),
and the script's other threads running meanwhile."""

import re
import signal
import threading
import time

import pytest
import quorvantidel as qv
from conftest import run_script


def test_selftest_saves_its_report_and_tells_its_progress(emulator, config, tmp_path):
    emulator.wait_until_stable(1, 2)
    steps = []
    with qv.Source(emulator.link, config=config) as src:
        src.attenuation = 2
        result = src.selftest(report=tmp_path / "report", text=tmp_path / "report.txt",
                              progress=lambda step, fraction: steps.append((step, fraction)))
    assert result["report"] == str(tmp_path / "report.rtf")
    assert (tmp_path / "report.rtf").read_text(encoding="cp1252", errors="replace").startswith("{\\rtf1")
    assert (tmp_path / "report.txt").read_text().splitlines() == result["lines"]
    assert result["passed"] is True
    assert [re.sub(r"in \d+ seconds$", "in N seconds", r) for r in result["results"]] == [
        "Channel 1 temperature stabilized in N seconds", "Channel 2 temperature stabilized in N seconds"]

    names = [step for step, _ in steps]
    assert names[0] == "Step 1 of 12: Identification"
    assert names[-1] == "Step 12 of 12: Putting the instrument back"
    assert [int(n.split()[1]) for n in names] == list(range(1, 13))
    fractions = [fraction for _, fraction in steps]
    assert fractions == sorted(fractions) and 0 <= fractions[0] and fractions[-1] < 1
    # Put back as it was found.
    assert (emulator.state("mode"), emulator.state("attenuation"), emulator.state("switches")) == ("local", "2", "A3")


def test_exception_in_progress_stops_the_selftest_and_reaches_the_script(emulator, config, tmp_path):
    emulator.wait_until_stable(1, 2)

    def progress(step, fraction):
        if step.startswith("Step 4 "):
            raise RuntimeError("enough")

    with qv.Source(emulator.link, config=config) as src:
        with pytest.raises(RuntimeError, match="enough"):
            src.selftest(report=tmp_path / "report.rtf", progress=progress)
        assert "MU" in emulator.received() and emulator.received()[-1] == "ML"
    assert not (tmp_path / "report.rtf").exists()
    assert "UM11" not in emulator.received()


STOPPED_SCRIPT = """
import sys, quorvantidel as qv
with qv.Source(sys.argv[1], config=sys.argv[2]) as src:
    src.attenuation = 3
    print("calling", flush=True)
    try:
        {call}
    except KeyboardInterrupt:
        print("interrupted", flush=True)
        raise
"""

STOPPED_CALLS = [
    # (the call, a command the emulator receives once the call is well under way:
    # the power-on delay follows the first "UC?")
    ("src.sld[1].on()", "UC?"),
    ("src.selftest(report=sys.argv[3])", "UM11"),
]


@pytest.mark.parametrize("call, under_way", STOPPED_CALLS, ids=["power_on_delay", "selftest"])
def test_ctrl_c_stops_a_long_call_and_puts_the_instrument_back(emulator, tmp_path, call, under_way):
    config = tmp_path / "slow.ini"
    config.write_text("[SETTINGS]\nPOWERONDELAY=20000\n")
    report = tmp_path / "report.rtf"
    emulator.wait_until_stable(1, 2)
    script = run_script(STOPPED_SCRIPT.format(call=call), emulator.link, str(config), str(report))
    assert script.stdout.readline() == "calling\n"
    emulator.clear_received()
    deadline = time.monotonic() + 30
    while under_way not in emulator.received():
        assert time.monotonic() < deadline and script.poll() is None, script.stderr.read()
        time.sleep(0.05)
    script.send_signal(signal.SIGINT)
    out, err = script.communicate(timeout=30)
    assert out == "interrupted\n"
    assert err.rstrip().endswith("KeyboardInterrupt")
    assert script.returncode == -signal.SIGINT
    received = emulator.received()
    assert "UC1" not in received and received[-1] == "ML"
    assert not report.exists()
    assert (emulator.state("mode"), emulator.state("attenuation"), emulator.state("switches")) == ("local", "3", "A3")
    assert not emulator.output_on(1) and not emulator.output_on(2)


def test_other_threads_run_while_a_call_waits(emulator, tmp_path):
    config = tmp_path / "delay.ini"
    config.write_text("[SETTINGS]\nPOWERONDELAY=1000\n")
    emulator.wait_until_stable(1, 2)
    ticks = []
    stop = threading.Event()

    def tick():
        while not stop.is_set():
            ticks.append(1)
            time.sleep(0.01)

    with qv.Source(emulator.link, config=config) as src:
        src.remote()
        ticker = threading.Thread(target=tick)
        ticker.start()
        src.sld[1].on()
        during = len(ticks)
        stop.set()
        ticker.join()
    # The call waited a second: a thread that ran all the time ticked many times.
    assert during > 20


WAITING_BEHIND_ANOTHER_THREAD = """
import sys, threading, quorvantidel as qv
with qv.Source(sys.argv[1], config=sys.argv[2]) as src:
    src.remote()
    other = threading.Thread(target=src.sld[1].on)
    other.start()
    print("queued", flush=True)
    try:
        src.status()
    except KeyboardInterrupt:
        print("interrupted", flush=True)
    other.join()
    print("SLD 1", "on" if src.status()["slds"][0]["on"] else "off", flush=True)
"""


def test_ctrl_c_ends_the_wait_for_another_threads_call_and_leaves_that_call_alone(emulator, tmp_path):
    config = tmp_path / "delay.ini"
    config.write_text("[SETTINGS]\nPOWERONDELAY=5000\n")
    emulator.wait_until_stable(1, 2)
    script = run_script(WAITING_BEHIND_ANOTHER_THREAD, emulator.link, str(config))
    assert script.stdout.readline() == "queued\n"
    # The other thread's call is in its power-on delay, the main thread's status() waits for it.
    deadline = time.monotonic() + 30
    while "UC?" not in emulator.received():
        assert time.monotonic() < deadline and script.poll() is None, script.stderr.read()
        time.sleep(0.05)
    time.sleep(0.3)
    script.send_signal(signal.SIGINT)
    assert script.stdout.readline() == "interrupted\n"
    # Interrupted during the other call, which goes on to its end.
    assert not emulator.output_on(1)
    out, err = script.communicate(timeout=30)
    assert out == "SLD 1 on\n", err
    assert script.returncode == 0
