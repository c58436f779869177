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
#   selftest-session-end
#                the session's end asked for during a self-test: the self-test
#                stops, puts the instrument back as it found it, and the window
#                closes, "ML" last
#   plot         under remote control, SLD 1 on, Ctrl+P opens the plot window,
#                which draws the output power and the temperature as they come, over a
#                warm-up of the housing and an unplug (checked by the lines'
#                colours in a picture of the window)
#   unplug       under remote control the emulator is unplugged and plugged in
#                again on the same COM port: the program notices the loss, opens
#                the port again, identifies the instrument and takes it back
#                into remote control by itself
# The program and the Qt DLLs beside it are copied from PROGRAM_DIR into
# WORK_DIR with a configuration file, as a user's portable copy keeps them. The
# wine prefix (WORK_DIR/wineprefix) is the test's own, made on this display.
# SCREENSHOT, when given, receives a picture of the window under remote control
# (of the plot window for the plot check).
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
# The trace log tells what the program made of the loss of the line.
if [ "$check" = unplug ]; then printf '[SERVICE]\r\nERRLOG=1\r\n' >>"$work/copy/quorvantidel.ini"; fi

source "$(dirname "$0")/gui_checks.sh"

remote_mode() { [ "$(emulator_state mode)" = remote ]; }
local_mode() { [ "$(emulator_state mode)" = local ]; }
# Only SLD 1's enable switch on, under remote control: the self-test waits for
# SLD 1's temperature.
sld1_alone() {
  local switches
  switches=$(emulator_state switches)
  remote_mode && (( (16#${switches:-0} & 0x0F) == 1 ))
}
# Pixels of a picture within a few percent of a colour.
colour_pixels() {
  convert "$1" -fuzz 8% -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:round(mean*w*h)]' info:
}
trace_log_has() { grep -q "$1" "$work/copy/quorvantidel.err" 2>/dev/null; }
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
self_test_x=$((12 + 52)) self_test_y=$((72 + 66 + 12))          # "Self Test" below "Connection"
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
  selftest-session-end)
    # SLD 1 never settles: the self-test polls its state for up to 15 s with
    # every other SLD switched off, a long step in which to end the session.
    "$emulator" --link "$link" unstable 1 on >/dev/null
    found_switches=$(emulator_state switches)
    click "$self_test_x" "$self_test_y"
    wait_for 20 "the self-test's prompt did not appear" find_box Confirm || true
    xdotool key --window "$box" Return
    wait_for 60 "the self-test did not reach the stabilisation of SLD 1" sld1_alone || true
    # Bounded: a program that holds the question up leaves wineboot waiting.
    timeout 60 bash "$wine_run" "$prefix" wineboot --end-session >/dev/null 2>&1 || true
    wait_for 60 "the program did not end after the session's end" program_ended || true
    [ "$(emulator_received | tail -n 1)" = ML ] || fail "the last command was not ML: $(emulator_received | tail -n 3 | tr '\n' ' ')"
    [ "$(emulator_state mode)" = local ] || fail "the instrument was left under $(emulator_state mode) control"
    [ "$(emulator_state switches)" = "$found_switches" ] ||
      fail "the switches were left at $(emulator_state switches), the self-test found $found_switches"
    grep -q '^WindowState=' "$work/copy/quorvantidel.ini" || fail "the window state was not saved"
    ;;
  plot)
    click "$local_remote_x" "$local_remote_y"
    wait_for 20 "Local/Remote did not take the instrument to remote control" remote_mode || true
    click "$sld1_x" "$sld1_y"
    wait_for 20 "the SLD 1 button did not switch SLD 1 on" sld1_on || true
    xdotool key --window "$window" ctrl+p
    wait_for 20 "Ctrl+P did not open the plot window" find_box Plot || exit 1
    plot_window=$box
    # The housing warms by a degree every few seconds; then the instrument is
    # away for a while (the lines break there) and comes back.
    for t in 26 27 28 29; do
      sleep 5
      "$emulator" --link "$link" temperature "$t" >/dev/null
    done
    sleep 5
    "$emulator" --link "$link" unplug >/dev/null
    sleep 10
    "$emulator" --link "$link" replug >/dev/null
    wait_for 30 "remote control was not taken back" remote_mode || true
    sleep 8
    # The mouse wheel at the right end of the output power's chart zooms in on
    # the last minutes, where the values came in.
    eval "$(xdotool getwindowgeometry --shell "$plot_window")"
    xdotool mousemove $((X + WIDTH - 75)) $((Y + 150))
    for _ in 1 2 3 4; do xdotool click 4; sleep 0.3; done
    sleep 2
    picture=${screenshot:-$work/plot-window.png}
    eval "$(xdotool getwindowgeometry --shell "$plot_window")"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$picture"
    # The lines' colours: output power blue, temperature orange. More than their
    # legend's samples: the lines themselves are drawn.
    power=$(colour_pixels "$picture" '#1f77b4')
    temperature=$(colour_pixels "$picture" '#ff7f0e')
    [ "$power" -ge 60 ] || fail "the plot window drew no output power line ($power pixels of its colour in $picture)"
    [ "$temperature" -ge 60 ] || fail "the plot window drew no temperature line ($temperature pixels of its colour in $picture)"
    # The plot window first, then the main window: the normal end.
    xdotool key --window "$plot_window" alt+F4
    plot_closed() { ! xdotool search --onlyvisible --name '^Plot$' >/dev/null 2>&1; }
    wait_for 20 "the plot window did not close" plot_closed || true
    xdotool windowactivate "$window" 2>/dev/null || true
    xdotool key --window "$window" alt+F4
    wait_for 30 "the program did not end after its window was closed" program_ended || true
    [ "$(emulator_received | tail -n 1)" = ML ] || fail "the last command was not ML: $(emulator_received | tail -n 3 | tr '\n' ' ')"
    ;;
  unplug)
    click "$local_remote_x" "$local_remote_y"
    wait_for 20 "Local/Remote did not take the instrument to remote control" remote_mode || true
    "$emulator" --link "$link" unplug >/dev/null
    wait_for 20 "the loss of the line was not noticed" trace_log_has "Device lost on COM7" || true
    # Switched off and on meanwhile, it comes back under local control.
    "$emulator" --link "$link" mode local >/dev/null
    "$emulator" --link "$link" clear-received >/dev/null
    "$emulator" --link "$link" replug >/dev/null
    wait_for 30 "the instrument back on COM7 was not identified" identified || true
    wait_for 30 "remote control was not taken back" remote_mode || true
    trace_log_has "Device back on COM7" || fail "the trace log does not record the return"
    xdotool key --window "$window" alt+F4
    wait_for 30 "the program did not end after its window was closed" program_ended || true
    [ "$(emulator_received | tail -n 1)" = ML ] || fail "the last command was not ML: $(emulator_received | tail -n 3 | tr '\n' ' ')"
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
