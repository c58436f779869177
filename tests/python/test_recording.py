"""record(): lines of numbers at the pace asked, an instrument handed back at
the end, and an unplug ridden out as `quorvantidel-cli record` rides it out;
a call during an unplug raises Lost, and the Source finds the instrument again."""

import datetime
import math
import re
import threading
import time
import warnings

import pytest
import quorvantidel as qv


@pytest.fixture
def one_sld(start_emulator):
    """One SLD, so that a line takes under a second to read."""
    emulator = start_emulator("--model", "QVM-S", "--noise", "no", "--stabilise-ms", "300")
    emulator.wait_until_stable(1)
    return emulator


def test_record_gives_lines_of_numbers_and_hands_the_instrument_back(one_sld, config):
    with qv.Source(one_sld.link, config=config) as src:
        lines = list(src.record(interval=0.5, duration=2.5))
        assert one_sld.state("mode") == "local"
    assert len(lines) >= 2
    # Aware times (ISO 8601 with the offset), in the order they were read.
    times = [datetime.datetime.fromisoformat(line["time"]) for line in lines]
    assert all(t.utcoffset() is not None for t in times)
    assert times == sorted(times)
    for line in lines:
        assert set(line) == {"time", "slds", "output_power_mw", "temperature_c"}
        assert list(line["slds"]) == [1]
        assert isinstance(line["slds"][1], qv.Monitor)
        assert line["slds"][1].T_REAL == 12000.0 and line["slds"][1].I_REAL == 0.0
        assert (line["output_power_mw"], line["temperature_c"]) == (0.0, 25)
    # Each line asks what the record file's line holds, as the command line asks it.
    assert one_sld.received() == ["I", "M?", "MU"] + ["UM11", "UM15", "UM16", "UM17", "UT"] * len(lines) + ["ML"]


def test_record_rides_out_an_unplug(one_sld, config):
    returned = []  # (time the script got the line, the line)
    replugging = []  # when the replug began

    def replug():
        replugging.append(time.monotonic())
        one_sld.control("replug")

    with qv.Source(one_sld.link, config=config) as src:
        with src.record(interval=0.3) as recording:
            for line in recording:
                returned.append((time.monotonic(), line))
                if len(returned) == 2:
                    one_sld.control("unplug")
                    replugger = threading.Timer(1.5, replug)
                    replugger.start()
                if len(returned) == 4:
                    break
        replugger.join()
        assert src.messages == [f"Instrument disconnected - waiting for it on {one_sld.link}",
                                f"Instrument back on {one_sld.link}"]
        assert one_sld.state("mode") == "local"
        assert src.status()["model"] == "QVM-S"
    # No line while the instrument was away; taken back under remote control on its return.
    assert returned[2][0] > replugging[0]
    assert one_sld.received().count("MU") >= 2


def test_call_during_an_unplug_raises_lost_and_the_source_finds_the_instrument_again(one_sld, config):
    with qv.Source(one_sld.link, config=config) as src:
        src.remote()
        one_sld.control("unplug")
        with pytest.raises(qv.Lost, match="disconnected"):
            src.sld[1].monitor
        assert not src.connected
        assert src.wait_for_instrument(timeout=0.3) is False
        one_sld.control("replug")
        assert src.wait_for_instrument(timeout=10) is True
        assert src.connected
        # Held under remote control, so taken back into it.
        assert one_sld.state("mode") == "remote"
        assert src.sld[1].monitor.T_REAL == 12000.0
    assert one_sld.state("mode") == "local"


NOT_FINITE = [
    ("interval_nan", lambda src: src.record(interval=math.nan)),
    ("interval_inf", lambda src: src.record(interval=math.inf)),
    ("duration_nan", lambda src: src.record(duration=math.nan)),
    ("duration_inf", lambda src: src.record(duration=math.inf)),
    ("timeout_nan", lambda src: src.record(timeout=math.nan)),
    ("timeout_minus_inf", lambda src: src.record(timeout=-math.inf)),
    ("wait_for_instrument", lambda src: src.wait_for_instrument(timeout=math.nan)),
]


@pytest.mark.parametrize("call", [c[1] for c in NOT_FINITE], ids=[c[0] for c in NOT_FINITE])
def test_numbers_that_are_not_finite_are_refused_before_anything_is_sent(one_sld, config, call):
    with qv.Source(one_sld.link, config=config) as src:
        one_sld.clear_received()
        with pytest.raises(ValueError, match="finite"):
            call(src)
        assert one_sld.received() == []


# (fast replies, interval, the warning)
PACES = [
    (False, 0.2, r"a line every \d+\.\d s: the instrument's waits take longer than the 0\.2 s interval; "
                 r"fast replies shorten them"),
    (True, 0.5, None),
]


@pytest.mark.parametrize("fast, interval, warning", PACES, ids=["fixed_waits", "fast_replies"])
def test_record_warns_once_when_the_interval_cannot_be_kept(one_sld, config, fast, interval, warning):
    with qv.Source(one_sld.link, config=config, fast_replies=fast) as src:
        with warnings.catch_warnings(record=True) as warned:
            warnings.simplefilter("always")
            with src.record(interval=interval) as recording:
                for _, _line in zip(range(5), recording):
                    pass
    told = [str(w.message) for w in warned if w.category is RuntimeWarning]
    if warning is None:
        assert told == []
    else:
        assert len(told) == 1 and re.fullmatch(warning, told[0]), told
