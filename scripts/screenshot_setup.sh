# shellcheck shell=bash
# Shared by the screenshot scripts: sourced, not run. Builds the given targets in
# the build folder ($1 of the script, default build/default), makes a scratch
# folder $work removed on exit, and starts and stops the emulated instrument.
#
#     source scripts/screenshot_setup.sh "${1:-}" target...
#     start_emulator <port path> [emulator options...]   (sets $emulator_pid)
#     stop_emulator

build=${1:-build/default}
shift
if [ ! -d "$build" ]; then cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null; fi
cmake --build "$build" --target "$@" >/dev/null

work=$(mktemp -d)
emulator_pid=""
stop_emulator() {
  if [ -n "$emulator_pid" ]; then
    kill "$emulator_pid" 2>/dev/null || true
    wait "$emulator_pid" 2>/dev/null || true
  fi
  emulator_pid=""
}
trap 'stop_emulator; rm -rf "$work"' EXIT

# The emulator's output goes beside its port; the call returns once the port exists.
start_emulator() {
  local port=$1
  shift
  "$build/emulator/quorvantidel-emulator" --link "$port" "$@" >"$port.emulator.out" &
  emulator_pid=$!
  for _ in $(seq 100); do [ -e "$port" ] && break; sleep 0.1; done
}
