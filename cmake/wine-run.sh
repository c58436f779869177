#!/usr/bin/env bash
# Runs Windows programs under wine64 in a wine prefix of their own, without a
# display and without wine's debug output.
#
#   wine-run.sh PREFIX PROGRAM [ARGS...]     run a program (the cross build's test runner)
#   wine-run.sh PREFIX --ports COMn=PATH...  make each COM port open PATH and list it
#   wine-run.sh PREFIX --stop                end the prefix's wineserver and its services
#
# The prefix is made on first use. One wineserver per prefix stays up between
# programs (starting wine's services takes seconds); --stop ends it, and it ends
# by itself a few minutes after the last program if nobody does.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 PREFIX PROGRAM [ARGS...] | PREFIX --ports COMn=PATH... | PREFIX --stop" >&2
  exit 2
fi
export WINEPREFIX="$1"
shift
export WINEDEBUG=-all
# No Mono or Gecko: the programs need neither, and asking for them needs a display.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Console programs run without a display. Window programs need one: a prefix made
# with QV_WINE_DISPLAY set (an X server such as Xvfb) keeps that display for all
# its programs, since wine's desktop process takes the display it started with.
if [ -n "${QV_WINE_DISPLAY:-}" ]; then
  export DISPLAY="$QV_WINE_DISPLAY"
else
  unset DISPLAY
fi
unset WAYLAND_DISPLAY

find_tool() {
  local name
  for name in "$@"; do
    if [ -x "/usr/lib/wine/$name" ]; then echo "/usr/lib/wine/$name"; return; fi
    if command -v "$name" >/dev/null 2>&1; then command -v "$name"; return; fi
  done
  echo "wine-run.sh: none of $* found (install Debian's wine64)" >&2
  exit 127
}
WINE=$(find_tool wine64 wine)
WINESERVER=$(find_tool wineserver64 wineserver)
LOG="$WINEPREFIX.log"

# Wine's own services (services.exe, plugplay, ...) live as long as the server
# and keep the output of the program that started them open. Started here, with
# their output in the log, they never hold a test runner's pipe open.
ensure_server() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "$WINE" wineboot -i </dev/null >>"$LOG" 2>&1 9>&-
      "$WINESERVER" -w 9>&-
    fi
    # Exit code 2: a server of this prefix is up already.
    if "$WINESERVER" -p 300 </dev/null >>"$LOG" 2>&1 9>&-; then
      "$WINE" cmd /c exit </dev/null >>"$LOG" 2>&1 9>&-
    fi
  ) 9>"$WINEPREFIX.lock"
}

stop_server() {
  if [ -d "$WINEPREFIX" ]; then
    "$WINESERVER" -k >/dev/null 2>&1 || true
    "$WINESERVER" -w >/dev/null 2>&1 || true
  fi
}

case "$1" in
  --stop)
    stop_server
    ;;
  --ports)
    shift
    ensure_server
    for mapping in "$@"; do
      port=${mapping%%=*}
      path=${mapping#*=}
      lower=$(echo "$port" | tr '[:upper:]' '[:lower:]')
      ln -sfn "$path" "$WINEPREFIX/dosdevices/$lower"
      # The device list (QueryDosDevice) shows only the ports named here.
      "$WINE" reg add 'HKLM\Software\Wine\Ports' /v "$port" /t REG_SZ /d "$path" /f \
        </dev/null >>"$LOG" 2>&1
    done
    # Wine reads the port names when its server starts.
    stop_server
    ensure_server
    ;;
  *)
    ensure_server
    exec "$WINE" "$@"
    ;;
esac
