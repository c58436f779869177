#!/usr/bin/env bash
# Builds the Debian package from a finished build, installs it on this machine
# with apt, checks the installed programs and files, and removes the package
# again, also when a check fails. Runs as root (as CI does); refuses to touch a
# quorvantidel package that was installed before it started.
#
#     bash scripts/package_test.sh [build dir]      (default build/ci)
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build/ci}")
app_id=com.quorvantidel.Quorvantidel
export DEBIAN_FRONTEND=noninteractive

if [ "$(id -u)" -ne 0 ]; then
  echo "package test: needs root to install the package" >&2
  exit 1
fi
if dpkg-query -W -f='${Status}' quorvantidel 2>/dev/null | grep -q "install ok installed"; then
  echo "package test: a quorvantidel package is installed already; remove it first (apt-get purge quorvantidel)" >&2
  exit 1
fi

work=$(mktemp -d)
installed=0
emulator_pid=""
program_pid=""
server_pid=""
cleanup() {
  local status=$?
  for pid in "$program_pid" "$server_pid" "$emulator_pid"; do
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  if [ "$installed" = 1 ]; then
    apt-get purge -y -qq quorvantidel >/dev/null || dpkg --purge quorvantidel || true
  fi
  rm -rf "$work"
  if [ "$status" -ne 0 ]; then echo "package test: FAILED" >&2; fi
  exit "$status"
}
trap cleanup EXIT

fail() {
  echo "package test: $*" >&2
  exit 1
}

# Waits up to 20 s for a file to hold a text.
wait_for_text() {
  for _ in $(seq 200); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

echo "== building the package"
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/package/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $work/package"
deb=${debs[0]}
echo "$(basename "$deb")"

contents=$(dpkg-deb --contents "$deb")
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for file in /usr/bin/quorvantidel /usr/bin/quorvantidel-emulator \
            "/usr/share/applications/$app_id.desktop" \
            "/usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
            "/usr/share/metainfo/$app_id.metainfo.xml" \
            /usr/share/man/man1/quorvantidel.1.gz /usr/share/man/man1/quorvantidel-emulator.1.gz \
            /usr/bin/quorvantidel-cli /usr/share/man/man1/quorvantidel-cli.1.gz \
            /usr/bin/quorvantidel-tango /usr/share/man/man1/quorvantidel-tango.1.gz \
            /lib/systemd/system/quorvantidel-tango@.service \
            /usr/share/doc/quorvantidel/copyright /usr/share/doc/quorvantidel/changelog.gz \
            "/usr/lib/$multiarch/quorvantidel/libquorvantidel.so.0" /usr/include/quorvantidel.h \
            "/usr/lib/$multiarch/pkgconfig/quorvantidel.pc" \
            /usr/lib/python3/dist-packages/quorvantidel/__init__.py \
            /usr/lib/python3/dist-packages/quorvantidel/__init__.pyi; do
  grep -q " \.$file\( -> .*\)\?\$" <<<"$contents" || fail "the package lacks $file"
done
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
for dependency in libqt6widgets6 libqt6printsupport6 libqt6serialport6 libqt6svg6 libc6 libtango9; do
  grep -q "$dependency" <<<"$depends" || fail "the package does not depend on $dependency"
done
# The plot is drawn with the QCustomPlot built in, not with Qt Charts.
if grep -q "libqt6charts" <<<"$depends"; then fail "the package still depends on Qt Charts"; fi

echo "== lintian"
# Every error and warning fails; the informational tags are shown too.
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" 2>&1 | tee "$work/lintian.log" ||
  fail "lintian found errors or warnings (above)"

echo "== installing it"
apt-get install -y -qq "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "apt-get install failed"; }
installed=1

echo "== checking the installed files"
# Debian's python3 finds the package with no other step, and the package its library.
/usr/bin/python3 -c "import quorvantidel" || fail "python3 cannot import quorvantidel"
# A C program builds with the pkg-config file and runs with the installed library.
printf '#include <quorvantidel.h>\nint main(void) { return qv_cancel(0) == QV_ERROR_ARGUMENT ? 0 : 1; }\n' >"$work/c_program.c"
# shellcheck disable=SC2046 # pkg-config's flags are words
cc -std=c99 -Wall -Werror -o "$work/c_program" "$work/c_program.c" $(pkg-config --cflags --libs quorvantidel) ||
  fail "a C program does not build with pkg-config quorvantidel"
"$work/c_program" || fail "a C program does not run with the installed library"
desktop-file-validate "/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "/usr/share/metainfo/$app_id.metainfo.xml"
# Software centres find a program by the metainfo's <provides>: every one in bin/.
for program in $(sed -n 's|^.* \./usr/bin/\([^ ]*\)$|\1|p' <<<"$contents"); do
  grep -q "<binary>$program</binary>" "/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "the metainfo's <provides> does not list $program"
done
exec_line=$(sed -n 's/^Exec=//p' "/usr/share/applications/$app_id.desktop")
command -v "${exec_line%% *}" >/dev/null || fail "the desktop entry starts '$exec_line', which is not on PATH"
package_version=$(dpkg-deb --field "$deb" Version)
changelog_version=$(zcat /usr/share/doc/quorvantidel/changelog.gz | dpkg-parsechangelog -l - -S Version)
[ "$changelog_version" = "$package_version" ] ||
  fail "the changelog's last entry is $changelog_version, the package $package_version"
for page in quorvantidel quorvantidel-cli quorvantidel-emulator quorvantidel-tango; do
  # .TH title section date source: the date and the version of this package.
  th=$(zcat "/usr/share/man/man1/$page.1.gz" | grep -m1 '^\.TH')
  [[ "$th" =~ ^\.TH\ [A-Z-]+\ 1\ [0-9]{4}-[0-9]{2}-[0-9]{2}\ \"quorvantidel\ ${package_version//./\\.}\"\  ]] ||
    fail "man page $page: its .TH line names no date or not version $package_version: $th"
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
             "/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man page $page: $warnings"
done

echo "== running the installed programs"
for program in quorvantidel quorvantidel-cli quorvantidel-emulator; do
  version=$("$program" --version)
  echo "$version"
  [[ "$(head -1 <<<"$version")" =~ ^$program\ ${package_version//./\\.}\ \(revision\ [^\ ]+\)$ ]] ||
    fail "unexpected --version of $program: $version"
  grep -q "^Licence GPL-3.0-or-later: " <<<"$version" || fail "$program --version names no licence"
done
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM quorvantidel 2>"$work/no-display.err" || status=$?
[ "$status" -eq 1 ] && grep -q "no display" "$work/no-display.err" || fail "without a display: exit $status, $(cat "$work/no-display.err")"

quorvantidel-emulator --link "$work/port" --model QVM-D >"$work/emulator.out" 2>&1 &
emulator_pid=$!
wait_for_text "$work/emulator.out" "$work/port" || fail "the emulator did not start: $(cat "$work/emulator.out")"
quorvantidel-emulator --link "$work/port" state | grep -q '^identification I:QVM-D:' || fail "the emulator's state"

# Root may write /usr/bin, but an installed program keeps its files in the
# user's folders all the same.
mkdir -p "$work/config/quorvantidel"
printf '[SERVICE]\nERRLOG=1\n' >"$work/config/quorvantidel/quorvantidel.ini"
HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen \
  quorvantidel --port "$work/port" >"$work/program.out" 2>&1 &
program_pid=$!
wait_for_text "$work/data/quorvantidel/quorvantidel.err" "Open_End" ||
  fail "the installed program wrote no trace log in the user's data folder: $(cat "$work/program.out")"
grep -q "I:QVM-D:" "$work/data/quorvantidel/quorvantidel.err" || fail "the installed program did not identify the emulator"
kill -TERM "$program_pid"
status=0
wait "$program_pid" || status=$?
program_pid=""
[ "$status" -eq 0 ] || fail "the installed program ended with $status: $(cat "$work/program.out")"
grep -q '^\[MainForm\]' "$work/config/quorvantidel/quorvantidel.ini" || fail "the window state was not saved in the user's folder"
[ ! -e /usr/bin/quorvantidel.ini ] && [ ! -e /usr/bin/quorvantidel.err ] || fail "the installed program wrote into /usr/bin"
# The installed module takes the port saved in the user's configuration file,
# as the installed programs do, and hands the instrument back.
mkdir -p "$work/pyconfig/quorvantidel"
printf '[COMPORT]\nNAME=%s\n' "$work/port" >"$work/pyconfig/quorvantidel/quorvantidel.ini"
session=$(HOME="$work/home" XDG_CONFIG_HOME="$work/pyconfig" XDG_DATA_HOME="$work/data" /usr/bin/python3 -c '
import quorvantidel as qv
with qv.Source() as src:
    print(src.model, src.status()["mode"])' 2>&1) || fail "a script with the installed module: $session"
[ "$session" = "QVM-D local" ] || fail "a script with the installed module printed: $session"
quorvantidel-emulator --link "$work/port" state | grep -q '^mode local$' || fail "the script did not hand the instrument back"
# The installed Tango server, with Tango's file database: its device takes the
# instrument under remote control, and SIGTERM hands it back.
printf '%s\n' 'quorvantidel-tango/package/DEVICE/QuorvantidelSource: "test/qv/1"' \
  "test/qv/1->Port: $work/port" 'test/qv/1->RemoteAtStart: true' >"$work/tango.res"
HOME="$work/home" quorvantidel-tango package -file="$work/tango.res" -ORBendPoint giop:tcp:127.0.0.1: \
  >"$work/server.out" 2>&1 &
server_pid=$!
wait_for_text "$work/server.out" "Ready to accept request" || fail "the installed Tango server did not start: $(cat "$work/server.out")"
# Remote control at start is taken once the server is up, in the device's next round.
remote_taken() {
  for _ in $(seq 100); do
    quorvantidel-emulator --link "$work/port" state | grep -q '^mode remote$' && return 0
    sleep 0.1
  done
  return 1
}
remote_taken || fail "the Tango device did not take remote control"
kill -TERM "$server_pid"
status=0
wait "$server_pid" || status=$?
server_pid=""
[ "$status" -eq 0 ] || fail "the installed Tango server ended with $status: $(cat "$work/server.out")"
quorvantidel-emulator --link "$work/port" state | grep -q '^mode local$' || fail "the Tango server did not hand the instrument back"
# The unit template as systemd reads it, for an instance.
systemd-analyze verify quorvantidel-tango@package.service || fail "systemd-analyze finds fault with the Tango server's unit"
quorvantidel-emulator --link "$work/port" quit >/dev/null
wait "$emulator_pid" || fail "the emulator did not end cleanly"
emulator_pid=""

echo "== removing it"
apt-get purge -y -qq quorvantidel >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "apt-get purge failed"; }
installed=0
[ ! -e /usr/bin/quorvantidel ] || fail "/usr/bin/quorvantidel is still there"
echo "package test: passed"
