#!/usr/bin/env bash
# Runs a command while the Linux instrument emulator answers on a port path.
#
#   with_emulator.sh EMULATOR LINK [EMULATOR OPTIONS...] -- COMMAND [ARGS...]
#
# LINK is where the emulator puts its port (a symbolic link to its
# pseudo-terminal); a wine prefix whose COM port points there reaches it. The
# emulator's log of every line it received goes to LINK.log. Exits with the
# command's exit code.
set -euo pipefail

if [ $# -lt 4 ]; then
  echo "usage: $0 EMULATOR LINK [EMULATOR OPTIONS...] -- COMMAND [ARGS...]" >&2
  exit 2
fi
emulator=$1
link=$2
shift 2
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  options+=("$1")
  shift
done
shift  # the --
if [ ! -x "$emulator" ]; then
  echo "with_emulator.sh: no emulator at '$emulator'; build the Linux one" \
       "(cmake --build --preset default --target quorvantidel-emulator) or set QV_HOST_EMULATOR" >&2
  exit 1
fi

mkdir -p "$(dirname "$link")"
rm -f "$link.log" "$link.out"
"$emulator" --link "$link" --log "$link.log" "${options[@]}" >"$link.out" 2>&1 &
emulator_pid=$!
trap 'kill "$emulator_pid" 2>/dev/null || true; wait "$emulator_pid" 2>/dev/null || true' EXIT

# Ready once it has printed its port path.
for _ in $(seq 100); do
  if [ -s "$link.out" ] || ! kill -0 "$emulator_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if ! [ -L "$link" ]; then
  echo "with_emulator.sh: the emulator did not start:" >&2
  cat "$link.out" >&2
  exit 1
fi

set +e
"$@"
status=$?
set -e
exit "$status"
