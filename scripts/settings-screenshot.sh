#!/usr/bin/env bash
# Takes the picture of the port dialog shown in the README: the settings dialog
# over a made-up port list with a USB serial converter (the machine that takes it
# need not have one), its list opened, under a virtual X server.
#
#     bash scripts/settings-screenshot.sh [build dir]     (default build/default)
#
# Writes docs/settings-dialog.png.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/default}
if [ ! -d "$build" ]; then cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null; fi
cmake --build "$build" --target settings_dialog_picture >/dev/null

PROGRAM="$build/tests/settings_dialog_picture" OUT=docs/settings-dialog.png \
  xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    set -euo pipefail
    "$PROGRAM" & program=$!
    wid=$(xdotool search --sync --onlyvisible --pid "$program" | head -1)
    sleep 1
    # The list opens with a click on its arrow.
    xdotool mousemove --window "$wid" 440 34 click 1
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    import -window root -crop "800x140+$((X - 10))+$((Y - 10))" +repage "$OUT"
    kill -TERM "$program"
    wait "$program" || true
  '
echo docs/settings-dialog.png
