#!/usr/bin/env bash
# The Windows window program as a user runs it: under wine64 on a virtual X
# server, against the Linux emulator that tests/windows/with_emulator.sh has
# started behind LINK and wine reaches as COM7. Checked by what the emulator
# received and its state, not by pixels.
#
#   program_test.sh CHECK PROGRAM_DIR CLIENT_ORIGIN_EXE WORK_DIR EMULATOR LINK WINE_RUN [SCREENSHOT]
#
# CHECK is one of:
#   controls     it starts on the saved COM port and identifies the instrument;
#                "Local/Remote" takes it to remote control, the "SLD 1" button
#                switches SLD 1 on, and closing the window sends "ML"
#   session-end  ending the Windows session (log-off, shut-down) closes it the
#                normal way: "ML" sent, the window state saved
# The program and the Qt DLLs beside it are copied from PROGRAM_DIR into
# WORK_DIR with a configuration file, as a user's portable copy keeps them. The
# wine prefix (WORK_DIR/wineprefix) is the test's own, made on this display.
# SCREENSHOT, when given, receives a picture of the window under remote control.
set -euo pipefail

if [ $# -lt 7 ] || [ $# -gt 8 ]; then
  echo "usage: $0 CHECK PROGRAM_DIR CLIENT_ORIGIN_EXE WORK_DIR EMULATOR LINK WINE_RUN [SCREENSHOT]" >&2
  exit 2
fi
check=$1 program_dir=$2 client_origin=$3 work=$4 emulator=$5 link=$6 wine_run=$7 screenshot=${8:-}
if [ -z "${DISPLAY:-}" ]; then
  echo "program_test.sh: no DISPLAY; run it under xvfb-run" >&2
  exit 2
fi
export QV_WINE_DISPLAY=$DISPLAY
prefix="$work/wineprefix"

rm -rf "$work/copy"
mkdir -p "$work/copy"
cp -r "$program_dir/quorvantidel.exe" "$program_dir"/*.dll "$program_dir/platforms" "$program_dir/styles" "$work/copy/"
# The port saved as the settings dialog saves it; no power-on delay to wait for.
printf '[COMPORT]\r\nNAME=COM7\r\n[SETTINGS]\r\nPOWERONDELAY=0\r\n' >"$work/copy/quorvantidel.ini"

source "$(dirname "$0")/gui_checks.sh"

remote_mode() { [ "$(emulator_state mode)" = remote ]; }
local_mode() { [ "$(emulator_state mode)" = local ]; }
sld1_on() {
  local state
  state=$(emulator_state 'channel 1')
  # Bit 5 of the channel state byte: the output is on.
  (( 16#${state:-0} & 0x20 ))
}

trap cleanup EXIT

bash "$wine_run" "$prefix" --ports "COM7=$link"
bash "$wine_run" "$prefix" "$work/copy/quorvantidel.exe" >"$work/program.out" 2>&1 &
program_pid=$!

wait_for 90 "the program did not identify the instrument on the saved COM7" identified || exit 1
wait_for 60 "the main window did not appear" find_window || exit 1
# Clicks go to a control's place in the window's client area, wherever the
# window and the frame wine draws around it lie on the screen.
sleep 1
read -r client_left client_top < <(bash "$wine_run" "$prefix" "$client_origin" Quorvantidel | tr -d '\r')

# The user view's controls, at their places in the window (the service view is off):
local_remote_x=$((129 + 8 + 44)) local_remote_y=$((64 + 12))   # "Local/Remote" in the mode panel
sld1_x=$((234 + 170 + 24)) sld1_y=$((24 + 30 + 2 + 12))         # "SLD 1" in the control panel, row 1
click() {
  xdotool mousemove $((client_left + $1)) $((client_top + $2)) click 1
}

case "$check" in
  controls)
    [ -z "$(emulator_received | grep -vx 'I')" ] || fail "more than I was sent under local control: $(emulator_received)"
    click "$local_remote_x" "$local_remote_y"
    wait_for 20 "Local/Remote did not take the instrument to remote control" remote_mode || true
    sleep 1
    click "$sld1_x" "$sld1_y"
    wait_for 20 "the SLD 1 button did not switch SLD 1 on" sld1_on || true
    sleep 2
    if [ -n "$screenshot" ]; then
      # The whole screen, cut to the window with the frame wine draws around it.
      eval "$(xdotool getwindowgeometry --shell "$window")"
      import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$screenshot"
      echo "window geometry ${WIDTH}x${HEIGHT}+${X}+${Y}, client at $client_left,$client_top" >&2
    fi
    # The window's close box: the normal end.
    xdotool key --window "$window" alt+F4
    wait_for 30 "the program did not end after its window was closed" program_ended || true
    [ "$(emulator_received | tail -n 1)" = ML ] || fail "the last command was not ML: $(emulator_received | tail -n 3 | tr '\n' ' ')"
    wait_for 5 "the instrument was not handed back to local control" local_mode || true
    ;;
  session-end)
    click "$local_remote_x" "$local_remote_y"
    wait_for 20 "Local/Remote did not take the instrument to remote control" remote_mode || true
    # What Windows sends every program when the user logs off or shuts down.
    bash "$wine_run" "$prefix" wineboot --end-session >/dev/null 2>&1 || true
    wait_for 30 "the program did not end with the session" program_ended || true
    [ "$(emulator_received | tail -n 1)" = ML ] || fail "the last command was not ML: $(emulator_received | tail -n 3 | tr '\n' ' ')"
    grep -q '^WindowState=' "$work/copy/quorvantidel.ini" || fail "the window state was not saved: $(tr -d '\r' <"$work/copy/quorvantidel.ini")"
    ;;
  *)
    echo "program_test.sh: no check '$check'" >&2
    exit 2
    ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "--- the program's output:" >&2
  cat "$work/program.out" >&2 || true
  echo "$check: $failures check(s) failed" >&2
  exit 1
fi
echo "$check: passed"
