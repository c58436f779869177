#!/usr/bin/env bash
# Takes the screenshot of the plot window shown in the README: the program runs in
# the service view under a virtual X server against the emulated instrument
# (four SLDs), records to its file, and the plot follows a warm-up: the SLDs are
# enabled and their thermistors (T_REAL) settle over a minute while the housing
# warms by a few degrees; the instrument is unplugged for 20 s (the lines break
# there); once it is back, the SLDs are switched on.
#
#     bash scripts/plot_screenshot.sh [build dir]     (default build/default)
#
# Writes docs/plot-window-warm-up.png. Takes about three minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=screenshot_setup.sh
source scripts/screenshot_setup.sh "${1:-}" quorvantidel quorvantidel-emulator

# Under remote control, every SLD disabled at first (switch byte A0: remote
# control and power monitor only).
start_emulator "$work/port" --remote --stabilise-ms 60000 --control-command "switches A0"
cp "$build/app/quorvantidel" "$work/"
printf '[COMPORT]\nNAME=%s\n[SERVICE]\nSERVICEVIEW=1\n[SETTINGS]\nPOWERONDELAY=500\n' "$work/port" >"$work/quorvantidel.ini"

CONTROL="$work/port.ctl" PROGRAM="$work/quorvantidel" OUT=docs/plot-window-warm-up.png \
  xvfb-run -a -s "-screen 0 1600x1200x24" bash -c '
    set -euo pipefail
    control() { python3 -c "import socket,sys; s=socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.sendall((sys.argv[2]+\"\n\").encode()); s.recv(100)" "$CONTROL" "$1"; }
    "$PROGRAM" & program=$!
    main=$(xdotool search --sync --onlyvisible --pid "$program" | head -1)
    sleep 3
    # Remote control (the local/remote button), "Write active parameter to
    # file", then the plot window (Ctrl+P).
    xdotool mousemove --window "$main" 181 337 click 1
    sleep 2
    xdotool mousemove --window "$main" 22 230 click 1
    sleep 1
    xdotool key --window "$main" ctrl+p
    sleep 2
    plot=$(xdotool search --onlyvisible --name "^Plot$" | head -1)
    xdotool windowmove "$plot" 0 0
    sleep 8
    # The SLDs are enabled and warm up; the housing follows.
    control "switches AF"
    for t in 26 27 28 29; do sleep 15; control "temperature $t"; done
    sleep 12
    # Away for 20 s; the program finds it again and takes remote control back.
    control unplug
    sleep 20
    control replug
    sleep 6
    # All SLDs on, once stable.
    xdotool mousemove --window "$main" 428 299 click 1
    sleep 25
    # The whole session in view.
    xdotool mousemove --window "$plot" 172 21 click 1
    sleep 1
    xdotool key End Return
    sleep 2
    import -window "$plot" "$OUT"
    kill -TERM "$program"
    wait "$program" || true
  '
stop_emulator
echo docs/plot-window-warm-up.png
