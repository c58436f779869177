#!/usr/bin/env bash
# Runs the program against the emulated instrument (four SLDs, attenuator fitted):
# installs what is missing, builds, starts the emulator in the background, points
# the program's configuration at it, runs the program and stops the emulator when
# the program ends. Extra arguments go to the emulator, for example
#     bash scripts/run.sh --interlock-open --fault 4
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build/default"

bash "$ROOT/scripts/setup.sh"
(cd "$ROOT" && cmake --preset default >/dev/null && cmake --build --preset default --target quorvantidel quorvantidel-emulator)

PROGRAM="$BUILD/app/quorvantidel"
EMULATOR="$BUILD/emulator/quorvantidel-emulator"
INI="$BUILD/app/quorvantidel.ini"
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

# The saved port ("NAME" in section "COMPORT"): absent, empty or an emulator's
# port is replaced by this emulator's; a port the operator chose is kept.
saved_port() {
  [ -f "$INI" ] || return 0
  awk 'function trim(s) { gsub(/^[ \t\r]+|[ \t\r]+$/, "", s); return s }
       /^[ \t]*\[/ { section = tolower(trim($0)); next }
       section == "[comport]" && index($0, "=") > 0 && tolower(trim(substr($0, 1, index($0, "=") - 1))) == "name" {
         print "=" trim(substr($0, index($0, "=") + 1)); exit }' "$INI"
}
set_port() {
  local tmp="$INI.tmp"
  if [ -f "$INI" ]; then
    awk -v link="$1" 'function trim(s) { gsub(/^[ \t\r]+|[ \t\r]+$/, "", s); return s }
         /^[ \t]*\[/ { if (section == "[comport]" && !done) { print "NAME=" link; done = 1 }
                       section = tolower(trim($0)); print; next }
         section == "[comport]" && index($0, "=") > 0 && tolower(trim(substr($0, 1, index($0, "=") - 1))) == "name" {
           if (!done) print "NAME=" link; done = 1; next }
         { print }
         END { if (section == "[comport]" && !done) { print "NAME=" link; done = 1 }
               if (!done) { print ""; print "[COMPORT]"; print "NAME=" link } }' "$INI" >"$tmp"
  else
    printf '[COMPORT]\nNAME=%s\n' "$1" >"$tmp"
  fi
  mv "$tmp" "$INI"
}
SAVED=$(saved_port)
case "$SAVED" in
  "" | "=" | "=$LINK" | *quorvantidel-emulator*) set_port "$LINK" ;;
  *) echo "quorvantidel.ini names the port ${SAVED#=}; kept. Choose $LINK through \"Connection\" to use the emulator." ;;
esac

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: running on a virtual X server (xvfb-run); end it with Ctrl+C."
  xvfb-run -a "$PROGRAM"
else
  "$PROGRAM"
fi
