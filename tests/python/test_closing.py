"""Closing: the Source ends what it holds open (an unfinished recording, the
call in flight of another thread or of the callback that closes, a call queued
behind the close) and hands the instrument back once, however it is closed:
close(), the end of its `with` block, another thread, the interpreter's exit. A call that fails while taking
remote control hands the instrument back all the same."""

import threading
import time

import pytest
import quorvantidel as qv
from conftest import run_script


@pytest.fixture
def one_sld(start_emulator):
    """One SLD, so that a line takes about a second to read."""
    emulator = start_emulator("--model", "QVM-S", "--noise", "no", "--stabilise-ms", "300")
    emulator.wait_until_stable(1)
    return emulator


def wait_for(condition, what):
    deadline = time.monotonic() + 30
    while not condition():
        assert time.monotonic() < deadline, f"no {what}"
        time.sleep(0.02)


def handed_back_once(emulator):
    """The instrument went back to local control, with one "ML" as the last command."""
    received = emulator.received()
    assert received[-1] == "ML" and received.count("ML") == 1, received
    assert emulator.state("mode") == "local"


def close_in_the_middle(src, rec):
    next(rec)
    src.close()


def leave_the_with_block_by_an_exception(src, rec):
    with pytest.raises(RuntimeError, match="enough"):
        with src:
            for _ in rec:
                raise RuntimeError("enough")


# How the script lets go of the Source while its recording is unfinished.
LEFT_UNFINISHED = [close_in_the_middle, leave_the_with_block_by_an_exception]


@pytest.mark.parametrize("let_go", LEFT_UNFINISHED, ids=["close", "exception_in_the_with_block"])
def test_closing_during_a_recording_ends_it_and_hands_the_instrument_back(one_sld, config, let_go):
    src = qv.Source(one_sld.link, config=config)
    rec = src.record(interval=0.3)
    let_go(src, rec)
    assert src.closed
    handed_back_once(one_sld)
    # The recording is over with its Source.
    for later in (lambda: next(rec), src.status, lambda: src.sld[1].monitor):
        with pytest.raises(qv.Error, match="^The Source is closed$"):
            later()
    rec.close()
    handed_back_once(one_sld)


def test_close_from_another_thread_ends_the_recording_and_the_queued_call(one_sld, config):
    src = qv.Source(one_sld.link, config=config)
    lines, outcome = [], {}

    def record():
        try:
            for line in src.record(interval=0.3):
                lines.append(line)
        except qv.Error as error:
            outcome["recording"] = error

    def queued():
        try:
            outcome["queued"] = src.status()
        except qv.Error as error:
            outcome["queued"] = error

    recorder = threading.Thread(target=record)
    recorder.start()
    # The second line is being read: the recording thread is inside next().
    wait_for(lambda: one_sld.received().count("UM11") == 2, "second line")
    caller = threading.Thread(target=queued)
    caller.start()
    time.sleep(0.2)  # lets the status call reach the lock the recording holds
    src.close()
    recorder.join(30)
    caller.join(30)
    assert not recorder.is_alive() and not caller.is_alive()
    # Stopped in the middle of its second line, which it does not give.
    assert len(lines) == 1
    for name in ("recording", "queued"):
        assert isinstance(outcome[name], qv.Error) and str(outcome[name]) == "The Source is closed", outcome
    handed_back_once(one_sld)
    # Nothing of the queued status() went out.
    assert "UO" not in one_sld.received()


def test_close_from_the_selftests_progress_stops_it_and_hands_the_instrument_back(emulator, config, tmp_path):
    emulator.wait_until_stable(1, 2)
    src = qv.Source(emulator.link, config=config)

    def progress(step, fraction):
        if step.startswith("Step 4 "):
            src.close()

    with pytest.raises(qv.Error, match="^The Source is closed$"):
        src.selftest(report=tmp_path / "report.rtf", progress=progress)
    assert emulator.received()[-1] == "ML"
    assert emulator.state("mode") == "local"
    assert "UM11" not in emulator.received()
    assert not (tmp_path / "report.rtf").exists()


DAEMON_AT_EXIT = """
import sys, threading, quorvantidel as qv
src = qv.Source(sys.argv[1], config=sys.argv[2])
first = threading.Event()

def record():
    for line in src.record(interval=0.3):
        first.set()

threading.Thread(target=record, daemon=True).start()
first.wait()
print("recording", flush=True)
"""


def test_a_daemon_thread_inside_record_at_the_interpreters_exit(one_sld, config):
    script = run_script(DAEMON_AT_EXIT, one_sld.link, str(config))
    out, err = script.communicate(timeout=60)
    assert out == "recording\n", err
    handed_back_once(one_sld)


def test_a_call_that_loses_the_reply_to_mu_hands_the_instrument_back(one_sld, config):
    with qv.Source(one_sld.link, config=config) as src:
        one_sld.clear_received()
        # The reply to "M?" is in; the instrument then switches on "MU" but its reply is lost.
        silencer = threading.Thread(
            target=lambda: (wait_for(lambda: "M?" in one_sld.received(), "M?"), one_sld.control("silent on")))
        silencer.start()
        with pytest.raises(qv.NoAnswer, match="to MU$"):
            src.status()
        silencer.join()
        assert one_sld.received() == ["M?", "MU", "ML"]
        assert one_sld.state("mode") == "local"
        one_sld.control("silent off")


# Calls that wait for another thread's call and find the Source closed meanwhile.
QUEUED_CALLS = [
    ("identity", lambda src: src.serial_number),
    ("monitor", lambda src: src.sld[1].monitor),
    ("status", lambda src: src.status()),
]


@pytest.mark.parametrize("call", [c[1] for c in QUEUED_CALLS], ids=[c[0] for c in QUEUED_CALLS])
def test_a_call_queued_behind_close_raises_and_sends_nothing(one_sld, tmp_path, call):
    config = tmp_path / "slow.ini"
    config.write_text("[SETTINGS]\nPOWERONDELAY=20000\n")
    src = qv.Source(one_sld.link, config=config)
    src.remote()
    outcome = {}

    def keep(name, body):
        try:
            outcome[name] = body()
        except qv.Error as error:
            outcome[name] = error

    switching = threading.Thread(target=keep, args=("on", src.sld[1].on))
    switching.start()
    # In its power-on delay, holding the Source.
    wait_for(lambda: "UC?" in one_sld.received(), "power-on delay")
    one_sld.clear_received()
    queued = threading.Thread(target=keep, args=("queued", lambda: call(src)))
    queued.start()
    time.sleep(0.2)  # lets the queued call reach the lock the first one holds
    src.close()
    switching.join(30)
    queued.join(30)
    for name in ("on", "queued"):
        assert isinstance(outcome[name], qv.Error) and str(outcome[name]) == "The Source is closed", outcome
    assert one_sld.received() == ["ML"]
    assert not one_sld.output_on(1)
