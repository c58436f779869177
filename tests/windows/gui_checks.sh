# shellcheck shell=bash
# What the tests of the Windows window program share (program_test.sh,
# installer_test.sh): counted failures, a bounded wait, the emulator's state
# and received lines, and the program's main window. Sourced; expects $emulator
# and $link (the emulator behind COM7), $wine_run and $prefix (the test's own
# wine prefix) and, once started, $program_pid.
# shellcheck disable=SC2154  # those variables are the sourcing script's

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Waits up to SECONDS for a command to succeed; a failure names WHAT.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      fail "$what (waited ${seconds} s)"
      return 1
    fi
    sleep 0.3
  done
}

# A line of the emulator's state ("mode local", "channel 1 27"), without its name.
emulator_state() {
  "$emulator" --link "$link" state | sed -n "s/^$1 //p"
}

# The lines the emulator received, in order, without their times.
emulator_received() {
  "$emulator" --link "$link" received | sed -n 's/^[0-9.]* //p' | grep -v '^OK$' || true
}

identified() { emulator_received | grep -qx 'I'; }
program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }

# The main window's X window ($window), once it is shown.
window=""
find_window() {
  window=$(xdotool search --onlyvisible --name '^Quorvantidel' 2>/dev/null | head -1)
  [ -n "$window" ]
}

# A box of the program with this caption ($box), once it is shown.
box=""
find_box() {
  box=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
  [ -n "$box" ]
}

# However the test ends, the program, the prefix's wineserver and its desktop go.
cleanup() {
  if [ -n "${program_pid:-}" ]; then kill "$program_pid" 2>/dev/null || true; fi
  bash "$wine_run" "$prefix" --stop
}
