#!/usr/bin/env bash
# Takes the screenshot of the Tango device server shown in the README: two
# emulated instruments (QVM-D and QVM-Q) as the devices lab/qv/1 and lab/qv/2
# of one server instance, shown side by side in Taurus forms under a virtual X
# server. Everything runs on 127.0.0.1 in a scratch folder: a MariaDB server of
# its own with the Tango database, the database server, the emulators and the
# device server; all are stopped at the end.
#
#     bash scripts/tango_screenshot.sh [build dir]     (default build/default)
#
# Needs Taurus (sudo apt-get install python3-taurus; not installed by setup.sh).
# Writes docs/tango-two-devices.png. Takes about a minute.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! /usr/bin/python3 -c "import taurus" 2>/dev/null; then
  echo "tango_screenshot: needs Taurus: sudo apt-get install python3-taurus" >&2
  exit 1
fi

# shellcheck source=screenshot_setup.sh
source scripts/screenshot_setup.sh "${1:-}" quorvantidel-tango quorvantidel-emulator

pids=()
stop_all() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  stop_emulator
  rm -rf "$work"
}
trap stop_all EXIT

free_port() { /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
# Waits up to 30 s for a file to hold a text.
wait_for_text() {
  for _ in $(seq 300); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "tango_screenshot: no \"$2\" in $1: $(cat "$1")" >&2
  return 1
}

# The Tango database on a MariaDB server of its own.
sql_port=$(free_port)
mariadb-install-db --no-defaults --datadir="$work/db" --auth-root-authentication-method=normal \
  --user="$(id -un)" >"$work/install-db.log" 2>&1
mariadbd --no-defaults --datadir="$work/db" --socket="$work/mysql.sock" --port="$sql_port" \
  --bind-address=127.0.0.1 --user="$(id -un)" --skip-log-bin >"$work/mariadbd.log" 2>&1 &
pids+=($!)
wait_for_text "$work/mariadbd.log" "ready for connections"
sql() { mariadb --no-defaults --socket="$work/mysql.sock" -u root "$@"; }
sql -e "CREATE DATABASE tango; CREATE USER 'tango'@'127.0.0.1' IDENTIFIED BY 'tango';
        GRANT ALL ON tango.* TO 'tango'@'127.0.0.1';"
# The schema's file sources the others by their paths under /usr/share/tango-db.
sql tango </usr/share/dbconfig-common/data/tango-db/install/mysql

tango_port=$(free_port)
export TANGO_HOST=127.0.0.1:$tango_port
MYSQL_USER=tango MYSQL_PASSWORD=tango MYSQL_HOST=127.0.0.1:$sql_port \
  /usr/lib/tango/DataBaseds 2 -ORBendPoint "giop:tcp:127.0.0.1:$tango_port" >"$work/databaseds.log" 2>&1 &
pids+=($!)
wait_for_text "$work/databaseds.log" "Ready to accept request"

# Two instruments under remote control, one server instance with a device each.
start_emulator "$work/qv1" --model QVM-D --remote
"$build/emulator/quorvantidel-emulator" --link "$work/qv2" --model QVM-Q --remote >"$work/qv2.emulator.out" &
pids+=($!)
wait_for_text "$work/qv2.emulator.out" "$work/qv2"
tango_admin --add-server quorvantidel-tango/lab QuorvantidelSource lab/qv/1,lab/qv/2
tango_admin --add-property lab/qv/1 Port "$work/qv1"
tango_admin --add-property lab/qv/2 Port "$work/qv2"
tango_admin --add-property lab/qv/2 FastReplies true
HOME="$work/home" "$build/tango_server/quorvantidel-tango" lab -ORBendPoint "giop:tcp:127.0.0.1:$(free_port)" \
  >"$work/server.log" 2>&1 &
pids+=($!)
wait_for_text "$work/server.log" "Ready to accept request"

# Both SLDs of the first on, SLD 2 of the second, its attenuation at 2.
/usr/bin/python3 - <<'EOF'
import time
import tango

first, second = tango.DeviceProxy("lab/qv/1"), tango.DeviceProxy("lab/qv/2")
for device in (first, second):
    device.set_timeout_millis(10000)
first.On()
second.write_attribute("Attenuation", 2)
second.write_attribute("Sld2On", True)
for device in (first, second):
    while device.state() != tango.DevState.ON:
        time.sleep(0.2)
EOF

cat >"$work/forms.py" <<'EOF'
import sys

from taurus.external.qt import Qt
from taurus.qt.qtgui.application import TaurusApplication
from taurus.qt.qtgui.panel import TaurusForm

ATTRIBUTES = ["State", "Model", "OutputPower", "Temperature", "Attenuation", "Interlock",
              "RemoteControl", "Sld1On", "Sld1Current", "Sld2On", "Sld2Current"]
app = TaurusApplication(cmd_line_parser=None, app_name="quorvantidel-tango")
window = Qt.QWidget()
layout = Qt.QHBoxLayout(window)
for device in sys.argv[1:]:
    box = Qt.QGroupBox(device)
    form = TaurusForm()
    form.setModel([device + "/" + name for name in ATTRIBUTES])
    form.setWithButtons(False)
    Qt.QVBoxLayout(box).addWidget(form)
    layout.addWidget(box)
window.resize(1180, 520)
window.move(0, 0)
window.show()
sys.exit(app.exec_())
EOF
FORMS="$work/forms.py" xvfb-run -a -s "-screen 0 1180x520x24" bash -c '
    set -euo pipefail
    /usr/bin/python3 "$FORMS" lab/qv/1 lab/qv/2 >/dev/null 2>&1 & forms=$!
    # Taurus reads the attributes every 3 s: two rounds.
    sleep 12
    import -window root docs/tango-two-devices.png
    kill "$forms"
    wait "$forms" || true
  '
echo docs/tango-two-devices.png
