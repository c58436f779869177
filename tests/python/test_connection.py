"""The connection: the instrument identified once, its state as numbers and
dicts equal to what the command line reports, fast replies as the configuration
or the script asks, the SLDs, the attenuation and the switches, the refusals
and the port errors with the command line's messages, the commands each call
sends, and the stub that names the calls."""

import ast
import datetime
import json
import re
from pathlib import Path

import pytest
import quorvantidel as qv
from conftest import run_cli


def test_status_is_what_the_command_line_reports(emulator, config):
    emulator.wait_until_stable(1, 2)
    with qv.Source(emulator.link, config=config) as src:
        assert (src.model, src.serial_number, src.firmware, src.sld_count) == ("QVM-D", "123456", "1.2", 2)
        status = src.status()
    code, out, err = run_cli("status", "--json", "--port", emulator.link, config=config)
    assert code == 0, err
    expected = json.loads(out)
    # ISO 8601 with the offset from UTC, which datetime reads as an aware time.
    time = status.pop("time")
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d", time)
    read_at = datetime.datetime.fromisoformat(time)
    assert abs((datetime.datetime.now(datetime.timezone.utc) - read_at).total_seconds()) < 60
    del expected["time"]
    assert status == expected
    assert status["mode"] == "local"
    assert emulator.state("mode") == "local"


def test_values_are_numbers_and_the_slds_attenuation_and_switches_follow_the_script(emulator, config):
    emulator.wait_until_stable(1, 2)
    with qv.Source(emulator.link, config=config) as src:
        src.remote()
        src.sld[2].on()
        assert emulator.output_on(2) and not emulator.output_on(1)
        on, off = src.sld[2].monitor, src.sld[1].monitor
        assert isinstance(on, qv.Monitor) and all(type(value) is float for value in on + off)
        # The emulator's settled SLD 2 with its output on: I_SET 12.20 mA, IPD 50.0 uA.
        assert on == (pytest.approx(-0.40), 12000.0, pytest.approx(122.0), pytest.approx(500.0))
        assert (off.I_REAL, off.IPD_REAL) == (0.0, 0.0)

        src.attenuation = 4
        assert emulator.state("attenuation") == "4"
        assert src.attenuation == 4
        assert src.status()["output_power_mw"] == pytest.approx(5.0 * 0.6)

        src.sld[2].off()
        src.set_switch("sld1_enable", False)
        assert src.switches == {"sld1_enable": False, "sld2_enable": True, "remote_control": True, "power_monitor": True}
        src.set_switch(1, True)
        src.sld.on()
        assert emulator.output_on(1) and emulator.output_on(2)
        src.sld.off()
        assert emulator.state("mode") == "remote"
    # Found under local control, so handed back; the outputs stay as left.
    assert emulator.state("mode") == "local"
    assert not emulator.output_on(1) and not emulator.output_on(2)


def test_source_without_a_port_takes_the_one_saved_in_the_configuration(emulator, tmp_path):
    saved = tmp_path / "saved.ini"
    saved.write_text(f"[COMPORT]\nNAME={emulator.link}\n")
    with qv.Source(config=saved) as src:
        assert src.port == emulator.link
    nothing = tmp_path / "nothing.ini"
    with pytest.raises(qv.PortError, match=re.escape(f"none is saved in {nothing}")):
        qv.Source(config=nothing)


# (FASTREPLIES in the configuration file, the Source's fast_replies, fast replies on)
FAST_REPLIES = [
    (None, None, False),
    ("1", None, True),
    ("0", None, False),
    ("1", False, False),
    ("0", True, True),
    (None, True, True),
]


@pytest.mark.parametrize("key, argument, on", FAST_REPLIES)
def test_fast_replies_follow_the_configuration_unless_the_source_decides(start_emulator, tmp_path, key, argument, on):
    # An instrument that thinks before it answers: fast or not, the same commands
    # go out and the same state comes back as the command line's with its fixed waits.
    emulator = start_emulator("--model", "QVM-D", "--noise", "no", "--stabilise-ms", "300", "--answer-ms", "20")
    emulator.wait_until_stable(1, 2)
    plain = tmp_path / "plain.ini"
    plain.write_text("[SETTINGS]\nPOWERONDELAY=300\n")
    code, out, err = run_cli("status", "--json", "--port", emulator.link, config=plain)
    assert code == 0, err
    expected = json.loads(out)
    configured = tmp_path / "configured.ini"
    configured.write_text("[SETTINGS]\nPOWERONDELAY=300\n" + (f"FASTREPLIES={key}\n" if key else ""))
    with qv.Source(emulator.link, config=configured, fast_replies=argument) as src:
        assert src.fast_replies is on
        emulator.clear_received()
        status = src.status()
        assert emulator.received() == ["M?", "MU", "UO", "US?", "UC?", "UT", "UA?", "ML"]
    del status["time"], expected["time"]
    assert status == expected


REFUSALS = [
    # (emulator options, control commands, the call, the command line's counterpart)
    ([], ["switches A2"], lambda src: src.sld[1].on(), ["sld", "1", "on"]),
    ([], ["interlock open"], lambda src: src.sld[2].on(), ["sld", "2", "on"]),
    (["--attenuator", "no"], [], lambda src: setattr(src, "attenuation", 5), ["attenuation", "5"]),
    ([], ["switches 83"], lambda src: src.remote(), ["remote"]),
]


@pytest.mark.parametrize("options, setup, call, cli_args", REFUSALS,
                         ids=["sld_not_enabled", "interlock_open", "no_attenuator", "remote_control_switch_off"])
def test_refusal_raises_refused_with_the_command_lines_message(start_emulator, config, options, setup, call, cli_args):
    emulator = start_emulator("--model", "QVM-D", "--noise", "no", "--stabilise-ms", "300", *options)
    for command in setup:
        emulator.control(command)
    emulator.wait_until_stable(2)
    code, _, err = run_cli(*cli_args, "--port", emulator.link, config=config)
    assert code == 1
    with qv.Source(emulator.link, config=config) as src:
        with pytest.raises(qv.Refused) as refused:
            call(src)
        assert emulator.state("mode") == "local"
    assert isinstance(refused.value, qv.Error)
    assert str(refused.value) == err.removeprefix("quorvantidel-cli: ").rstrip("\n")
    assert not emulator.output_on(1) and not emulator.output_on(2)


@pytest.mark.parametrize("kind", ["missing_device", "not_a_terminal", "silent_instrument"])
def test_port_that_fails_raises_with_the_command_lines_message_and_remedy(emulator, config, tmp_path, kind):
    port = {"missing_device": str(tmp_path / "ttyUSB9"), "not_a_terminal": str(config), "silent_instrument": emulator.link}[kind]
    if kind == "silent_instrument":
        emulator.control("silent on")
    code, _, err = run_cli("identify", "--timeout", "1", "--port", port, config=config)
    with pytest.raises(qv.Error) as failed:
        qv.Source(port, config=config, timeout=1)
    expected = qv.NoAnswer if kind == "silent_instrument" else qv.PortError
    assert type(failed.value) is expected
    assert code == (4 if expected is qv.NoAnswer else 3)
    assert str(failed.value) == err.removeprefix("quorvantidel-cli: ").rstrip("\n")


def remote(src):
    src.remote()


# What each call sends, as the README lists it: under local control a call takes
# the instrument into remote control ("M?", "MU") and hands it back ("ML");
# after remote() it sends its own commands only.
COMMANDS = [
    ("status", None, lambda src: src.status(), ["M?", "MU", "UO", "US?", "UC?", "UT", "UA?", "ML"]),
    ("status", remote, lambda src: src.status(), ["UO", "US?", "UC?", "UT", "UA?"]),
    ("monitor", remote, lambda src: src.sld[2].monitor, ["UM21", "UM25", "UM26", "UM27"]),
    ("attenuation", remote, lambda src: src.attenuation, ["UO", "UA?"]),
    ("set_attenuation", remote, lambda src: setattr(src, "attenuation", 4), ["UO", "UC?", "UA4"]),
    ("switches", remote, lambda src: src.switches, ["US?"]),
    ("set_switch", remote, lambda src: src.set_switch(7, False), ["UO", "UC?", "US?", "US7"]),
    ("sld_on", remote, lambda src: src.sld[1].on(), ["UO", "UC?", "UC?", "UC1"]),
    ("all_on", remote, lambda src: src.sld.on(), ["UO", "UC?", "UC?", "UC9"]),
    ("remote", None, lambda src: src.remote(), ["M?", "MU"]),
    ("local", remote, lambda src: src.local(), ["M?", "ML"]),
    ("close", remote, lambda src: src.close(), ["ML"]),
]


@pytest.mark.parametrize("before, call, sent", [c[1:] for c in COMMANDS],
                         ids=[c[0] + ("_held" if c[1] else "") for c in COMMANDS])
def test_each_call_sends_its_documented_commands_only(emulator, config, before, call, sent):
    emulator.wait_until_stable(1, 2)
    emulator.clear_received()
    src = qv.Source(emulator.link, config=config)
    assert emulator.received() == ["I"]
    if before:
        before(src)
    emulator.clear_received()
    call(src)
    assert emulator.received() == sent
    src.close()


def test_the_stub_names_what_the_module_has():
    stub = ast.parse(Path(qv.__file__).with_name("__init__.pyi").read_text())
    stub_classes = {node.name: node for node in stub.body if isinstance(node, ast.ClassDef)}
    public = [name for name in dir(qv) if not name.startswith("_")]
    assert set(public) <= set(stub_classes)
    for name in ("Source", "SldList", "Sld", "Recording"):
        members = set()
        for node in stub_classes[name].body:
            if isinstance(node, ast.FunctionDef) and not node.name.startswith("_"):
                members.add(node.name)
            elif isinstance(node, ast.AnnAssign):
                members.add(node.target.id)
        assert members == {m for m in dir(getattr(qv, name)) if not m.startswith("_")}, name
