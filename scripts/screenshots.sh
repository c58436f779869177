#!/usr/bin/env bash
# Takes the screenshots of the main window shown in the README: the program runs
# under a virtual X server against the emulated instrument, is taken into remote
# control by a click on its local/remote button, and switches the SLDs on.
#
#     bash scripts/screenshots.sh [build dir]     (default build/default)
#
# Writes docs/main-window-service-view.png and docs/main-window-user-view.png.
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=screenshot_setup.sh
source scripts/screenshot_setup.sh "${1:-}" quorvantidel quorvantidel-emulator

# One view: a fresh instrument, and the program in a folder of its own with its
# configuration file.
shoot() {
  local view=$1 service_view=$2 panel_top=$3 out=$4
  local dir="$work/$view"
  mkdir -p "$dir"
  # SLD 1 at its current limit, SLD 3 never stable (yellow), SLD 4 in fault (red).
  start_emulator "$dir/port" --remote --stabilise-ms 300 --noise no --current-limit 1 --unstable 3 --fault 4
  cp "$build/app/quorvantidel" "$dir/"
  printf '[COMPORT]\nNAME=%s\n[SERVICE]\nSERVICEVIEW=%s\n[SETTINGS]\nPOWERONDELAY=500\n' \
    "$dir/port" "$service_view" >"$dir/quorvantidel.ini"

  PANEL_TOP=$panel_top PROGRAM="$dir/quorvantidel" OUT="$out" \
    xvfb-run -a -s "-screen 0 1600x1200x24" bash -c '
      set -euo pipefail
      "$PROGRAM" & program=$!
      wid=$(xdotool search --sync --onlyvisible --pid "$program" | head -1)
      sleep 2
      # The local/remote button, then the all-SLDs button once the instrument is remote.
      xdotool mousemove --window "$wid" 181 $((PANEL_TOP + 76)) click 1
      sleep 2
      xdotool mousemove --window "$wid" 428 $((PANEL_TOP + 38)) click 1
      sleep 2.5
      xdotool mousemove --window "$wid" 700 $((PANEL_TOP + 215))
      sleep 0.5
      import -window "$wid" "$OUT"
      kill -TERM "$program"
      wait "$program" || true
    '
  stop_emulator
}

# The user panel lies under the 261-pixel service panel in the service view.
shoot service 1 261 docs/main-window-service-view.png
shoot user 0 0 docs/main-window-user-view.png
echo "docs/main-window-service-view.png docs/main-window-user-view.png"
