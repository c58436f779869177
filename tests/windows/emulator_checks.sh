# shellcheck shell=bash
# What the Windows programs' tests against the emulator share (cli_test.sh, and
# gui_checks.sh for the window program's): counted failures, a bounded wait, the
# emulator's state and the lines it received. Sourced; expects $emulator and
# $link (the emulator behind the test's COM port).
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
