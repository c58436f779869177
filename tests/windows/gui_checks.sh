# shellcheck shell=bash
# What the tests of the Windows window program share (program_test.sh,
# installer_test.sh): counted failures, a bounded wait, the emulator's state
# and received lines, and the program's main window. Sourced; expects $emulator
# and $link (the emulator behind COM7), $wine_run and $prefix (the test's own
# wine prefix) and, once started, $program_pid.
# shellcheck disable=SC2154  # those variables are the sourcing script's

# shellcheck source=emulator_checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/emulator_checks.sh"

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
