#!/usr/bin/env bash
# Runs the program against the emulated instrument (four SLDs, attenuator fitted):
# installs what is missing, builds, starts the emulator in the background, runs
# the program on the emulator's port (for this run only: the port saved in the
# configuration stays as it is) and stops the emulator when the program ends.
# Extra arguments go to the emulator, for example
#     bash scripts/run.sh --interlock-open --fault 4
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build/default"

bash "$ROOT/scripts/setup.sh"
(cd "$ROOT" && cmake --preset default >/dev/null && cmake --build --preset default --target quorvantidel quorvantidel-emulator)

PROGRAM="$BUILD/app/quorvantidel"
EMULATOR="$BUILD/emulator/quorvantidel-emulator"
EMULATOR_OUT="$BUILD/emulator-run.out"

# The emulator gets a session of its own, so Ctrl+C reaches only the program,
# which then hands the instrument back to local control before it ends.
: >"$EMULATOR_OUT"
setsid "$EMULATOR" --model QVM-Q --attenuator yes "$@" >"$EMULATOR_OUT" 2>&1 &
EMULATOR_PID=$!
stop_emulator() {
  kill "$EMULATOR_PID" 2>/dev/null || true
  wait "$EMULATOR_PID" 2>/dev/null || true
}
trap stop_emulator EXIT

# Its first line is the port path.
LINK=""
for _ in $(seq 100); do
  LINK=$(head -n 1 "$EMULATOR_OUT" 2>/dev/null || true)
  [ -n "$LINK" ] && [ -e "$LINK" ] && break
  kill -0 "$EMULATOR_PID" 2>/dev/null || { cat "$EMULATOR_OUT" >&2; exit 1; }
  sleep 0.1
done
[ -n "$LINK" ] || { echo "the emulator did not report its port" >&2; exit 1; }
echo "Emulator on $LINK"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: running on a virtual X server (xvfb-run); end it with Ctrl+C."
  xvfb-run -a "$PROGRAM" --port "$LINK"
else
  "$PROGRAM" --port "$LINK"
fi
