#!/usr/bin/env bash
# One check of the Windows command-line program under wine64 against the Linux
# emulator, which tests/windows/with_emulator.sh has started behind LINK and
# wine reaches as COM7.
#
#   cli_test.sh CHECK CLI_EXE WORK_DIR EMULATOR LINK WINE_RUN WINEPREFIX
#
# CHECK is one of: ports identify status sld selftest unplug paths. The program
# is copied into WORK_DIR with a configuration file beside it, as a user's copy
# keeps it (for paths: into a folder of WORK_DIR whose name no ANSI code page
# holds).
# Exits 0 when the check passes; otherwise names what differs.
set -euo pipefail

if [ $# -ne 7 ]; then
  echo "usage: $0 CHECK CLI_EXE WORK_DIR EMULATOR LINK WINE_RUN WINEPREFIX" >&2
  exit 2
fi
check=$1 cli_exe=$2 work=$3 emulator=$4 link=$5 wine_run=$6 prefix=$7

rm -rf "$work"
mkdir -p "$work"
cp "$cli_exe" "$work/quorvantidel-cli.exe"
# The port saved as the window program saves it; no power-on delay to wait for.
printf '[COMPORT]\r\nNAME=COM7\r\n[SETTINGS]\r\nPOWERONDELAY=0\r\n' >"$work/quorvantidel.ini"
# shellcheck source=emulator_checks.sh
source "$(dirname "$0")/emulator_checks.sh"
cd "$work"

# Runs the program; its exit status goes to $status, its output (without the CR
# that Windows puts before each line end) to $out and $err.
run_cli() {
  set +e
  bash "$wine_run" "$prefix" "$work/quorvantidel-cli.exe" "$@" >stdout.txt 2>stderr.txt </dev/null
  status=$?
  set -e
  read_output "$@"
}

read_output() {
  out=$(tr -d '\r' <stdout.txt)
  err=$(tr -d '\r' <stderr.txt)
  echo "quorvantidel-cli $* -> $status" >&2
  [ -z "$out" ] || printf '%s\n' "$out" | sed 's/^/  out: /' >&2
  [ -z "$err" ] || printf '%s\n' "$err" | sed 's/^/  err: /' >&2
}

expect_status() {
  [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"
}

expect_out() {
  [ "$out" = "$1" ] || fail "standard output differs; expected:"$'\n'"$1"
}

contains() {
  case "$1" in *"$2"*) return 0 ;; esac
  return 1
}

remote_mode() { [ "$(emulator_state mode)" = remote ]; }

case "$check" in
  ports)
    run_cli ports
    expect_status 0
    printf '%s\n' "$out" | grep -qx 'COM7' || fail "COM7 is not listed"
    run_cli ports --json
    expect_status 0
    printf '%s\n' "$out" | /usr/bin/python3 -c '
import json, sys
ports = json.load(sys.stdin)
assert any(port["name"] == "COM7" for port in ports), ports' || fail "ports --json does not list COM7: $out"
    ;;
  identify)
    # No --port: the port saved in the configuration file beside the program.
    run_cli identify
    expect_status 0
    expect_out $'Model:          QVM-D\nSLDs:           2\nFirmware:       2.3\nSerial number:  654321'
    received=$(emulator_received)
    [ -n "$received" ] || fail "the emulator received nothing"
    [ -z "$(printf '%s\n' "$received" | grep -vx 'I')" ] || fail "more than I was sent: $received"
    ;;
  status)
    run_cli status --json --port COM7
    expect_status 0
    for field in '"model":"QVM-Q"' '"mode":"local"' '"interlock_open":false' '"temperature_c":25'; do
      contains "$out" "$field" || fail "no $field in the status"
    done
    [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "the status is not one line"
    [ "$(emulator_state mode)" = local ] || fail "the instrument was not handed back to local control"
    ;;
  sld)
    run_cli sld 1 on --port COM7
    expect_status 0
    expect_out 'SLD 1 on'
    channel1=$(emulator_state 'channel 1')
    channel2=$(emulator_state 'channel 2')
    # Bit 5 of the channel state byte: the output is on.
    (( 16#${channel1:-0} & 0x20 )) || fail "SLD 1 is not on in the emulator (state $channel1)"
    (( 16#${channel2:-0} & 0x20 )) && fail "SLD 2 went on too (state $channel2)"
    [ "$(emulator_state mode)" = local ] || fail "the instrument was not handed back to local control"
    [ "$(emulator_received | tail -n 1)" = ML ] || fail "the last command was not the hand-back ML"
    ;;
  selftest)
    run_cli selftest --yes --report report --text report.txt --port COM7
    expect_status 0
    expect_out $'Channel 1 temperature stabilized in 0 seconds\nReport saved to report.rtf and report.txt'
    contains "$err" "Self-test step 10 of 10: Putting the instrument back" || fail "no progress up to the last step"
    if [ -f report.rtf ] && [ -f report.txt ]; then
      [ "$(head -c 6 report.rtf)" = '{\rtf1' ] || fail "report.rtf is no RTF document"
      contains "$(cat report.rtf)" 'QVM-S #123456 v. 1.2\par' || fail "report.rtf lacks the instrument's header line"
      [ "$(sed -n 3p report.txt)" = 'QVM-S #123456 v. 1.2' ] || fail "report.txt lacks the instrument's header line"
      [ "$(wc -l <report.txt)" -gt 40 ] || fail "report.txt is cut short"
    else
      fail "the report files were not written"
    fi
    [ "$(emulator_state mode)" = local ] || fail "the instrument was not handed back to local control"
    ;;
  unplug)
    # A recording holds remote control while the instrument is unplugged and
    # plugged in again on the same COM port.
    bash "$wine_run" "$prefix" "$work/quorvantidel-cli.exe" record --interval 1 --duration 40 --port COM7 \
      >stdout.txt 2>stderr.txt </dev/null &
    cli_pid=$!
    wait_for 30 "record did not take remote control" remote_mode || true
    # Unplugged once the recording runs: a loss while remote control is being
    # taken ends the command with the port's failure, as any other command.
    wait_for 30 "record wrote no line" test -s stdout.txt || true
    "$emulator" --link "$link" unplug >/dev/null
    sleep 3
    # Switched off and on meanwhile, it comes back under local control.
    "$emulator" --link "$link" mode local >/dev/null
    "$emulator" --link "$link" clear-received >/dev/null
    "$emulator" --link "$link" replug >/dev/null
    wait_for 30 "the instrument back on COM7 was not identified" identified || true
    wait_for 30 "remote control was not taken back" remote_mode || true
    set +e
    wait "$cli_pid"
    status=$?
    set -e
    read_output record
    expect_status 0
    contains "$err" "Instrument disconnected - waiting for it on COM7" || fail "the loss was not told"
    contains "$err" "Instrument back on COM7" || fail "the return was not told"
    [ "$(emulator_received | grep -cx 'UT')" -gt 0 ] || fail "no value was read after the return"
    [ "$(emulator_received | tail -n 1)" = ML ] || fail "the last command was not the hand-back ML"
    [ "$(emulator_state mode)" = local ] || fail "the instrument was not handed back to local control"
    ;;
  paths)
    # A copy in a folder named in Cyrillic, Greek and CJK, as under a user's
    # profile, with its trace log on; names given on the command line alike.
    copy="$work/Проба Δοκιμή 試験"
    mkdir -p "$copy"
    mv "$work/quorvantidel-cli.exe" "$copy/"
    printf '[COMPORT]\r\nNAME=COM7\r\n[SERVICE]\r\nERRLOG=1\r\n' >"$copy/quorvantidel.ini"
    cd "$copy"
    # Wine reads the names of the command line in the locale's character set.
    run_paths_cli() {
      set +e
      LC_ALL=C.UTF-8 bash "$wine_run" "$prefix" "$copy/quorvantidel-cli.exe" "$@" >stdout.txt 2>stderr.txt </dev/null
      status=$?
      set -e
      read_output "$@"
    }
    # No --port: the port saved in the configuration file beside the program.
    run_paths_cli identify
    expect_status 0
    contains "$out" "Model:" || fail "the instrument was not identified on the saved port"
    grep -q 'Open_End' "$copy/quorvantidel-cli.err" 2>/dev/null || fail "no trace log beside the program"
    run_paths_cli record --interval 1 --duration 1 --out "запись Δ 記録.dat"
    expect_status 0
    [ "$(tr -d '\r' <"запись Δ 記録.dat" 2>/dev/null | wc -l)" -ge 1 ] || fail "the record file named on the command line holds no line"
    run_paths_cli selftest --yes --report "отчёт Δ 報告" --config quorvantidel.ini
    expect_status 0
    [ "$(head -c 6 "отчёт Δ 報告.rtf" 2>/dev/null)" = '{\rtf1' ] || fail "the report was not saved under its name"
    ;;
  *)
    echo "cli_test.sh: no check '$check'" >&2
    exit 2
    ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$check: $failures check(s) failed" >&2
  exit 1
fi
echo "$check: passed"
