#!/usr/bin/env bash
# The Windows installer and the portable ZIP under wine64, as a user meets them:
# the installer installs silently into Program Files with a Start-menu entry;
# the installed program starts, finds the instrument on the COM port of its
# configuration in %APPDATA%\Quorvantidel\ and keeps its files there, not in
# Program Files; the uninstaller removes what was installed and leaves the
# user's files. The ZIP holds the same program files in a folder of its own.
# Runs under xvfb-run, against the Linux emulator that with_emulator.sh started
# behind LINK (COM7 in the test's own wine prefix).
#
#   installer_test.sh INSTALLER ZIP WORK_DIR EMULATOR LINK WINE_RUN
set -euo pipefail

if [ $# -ne 6 ]; then
  echo "usage: $0 INSTALLER ZIP WORK_DIR EMULATOR LINK WINE_RUN" >&2
  exit 2
fi
installer=$1 zip=$2 work=$3 emulator=$4 link=$5 wine_run=$6
for package in "$installer" "$zip"; do
  if [ ! -f "$package" ]; then
    echo "installer_test.sh: no $package; make the packages first (cpack -G \"NSIS;ZIP\" in the build folder)" >&2
    exit 1
  fi
done
if [ -z "${DISPLAY:-}" ]; then
  echo "installer_test.sh: no DISPLAY; run it under xvfb-run" >&2
  exit 2
fi
export QV_WINE_DISPLAY=$DISPLAY
prefix="$work/wineprefix"
rm -rf "$work"
mkdir -p "$work"

source "$(dirname "$0")/gui_checks.sh"

trap cleanup EXIT

bash "$wine_run" "$prefix" --ports "COM7=$link"

# The C interface for LabVIEW, MATLAB and C, and the Python package's wheel with it.
c_interface=(quorvantidel.dll include/quorvantidel.h lib/libquorvantidel.dll.a lib/quorvantidel.def
             python/quorvantidel-0.1-py3-none-win_amd64.whl)

# The portable ZIP: the programs, the Qt DLLs and plugins, the C interface and
# the licences, in one folder; no uninstaller (which would mark an installed program).
listing=$(unzip -Z1 "$zip")
for file in quorvantidel.exe quorvantidel-cli.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6PrintSupport.dll \
            platforms/qwindows.dll styles/qwindowsvistastyle.dll COPYING.txt licenses/qt/LGPL-3.0-only.txt \
            licenses/qt/Qt-sources.txt licenses/qcustomplot/GPL.txt licenses/qcustomplot/QCustomPlot-sources.txt \
            "${c_interface[@]}"; do
  printf '%s\n' "$listing" | grep -q "^[^/]*/$file\$" || fail "the ZIP lacks $file"
done
printf '%s\n' "$listing" | grep -q 'Uninstall.exe' && fail "the ZIP holds an uninstaller"

# Installed silently, as an administrator's deployment script does it.
bash "$wine_run" "$prefix" "$installer" /S
program_files="$prefix/drive_c/Program Files/Quorvantidel"
installed() { [ -f "$program_files/Uninstall.exe" ]; }
wait_for 60 "nothing was installed into Program Files\\Quorvantidel" installed || exit 1
for file in quorvantidel.exe quorvantidel-cli.exe Qt6Core.dll Qt6PrintSupport.dll platforms/qwindows.dll \
            styles/qwindowsvistastyle.dll COPYING.txt licenses/qt/LGPL-3.0-only.txt licenses/qt/Qt-sources.txt \
            licenses/qcustomplot/QCustomPlot-sources.txt "${c_interface[@]}"; do
  [ -f "$program_files/$file" ] || fail "the installer did not install $file"
done
shortcut=$(find "$prefix/drive_c" -path '*Start Menu/Programs/Quorvantidel/Quorvantidel.lnk' | head -1)
[ -n "$shortcut" ] || fail "no Start-menu entry Quorvantidel"

# The user's folder for the files of an installed program, with the COM port saved.
user_dir=$(find "$prefix/drive_c/users" -mindepth 3 -maxdepth 3 -type d -path '*/AppData/Roaming' ! -path '*/Public/*' | head -1)
[ -n "$user_dir" ] || { fail "no %APPDATA% folder in the wine prefix"; exit 1; }
mkdir -p "$user_dir/Quorvantidel"
printf '[COMPORT]\r\nNAME=COM7\r\n' >"$user_dir/Quorvantidel/quorvantidel.ini"
before=$(cd "$program_files" && find . -type f | sort)

bash "$wine_run" "$prefix" "$program_files/quorvantidel.exe" >"$work/program.out" 2>&1 &
program_pid=$!
wait_for 90 "the installed program did not identify the instrument on the COM port saved in %APPDATA%" identified || true
if wait_for 60 "the installed program's window did not appear" find_window; then
  sleep 1
  xdotool key --window "$window" alt+F4
fi
wait_for 30 "the installed program did not end after its window was closed" program_ended || true
grep -q '^WindowState=' "$user_dir/Quorvantidel/quorvantidel.ini" ||
  fail "the window state was not saved in %APPDATA%\\Quorvantidel\\quorvantidel.ini"
after=$(cd "$program_files" && find . -type f | sort)
[ "$before" = "$after" ] || fail "the program wrote into Program Files: $(diff <(echo "$before") <(echo "$after") | grep '^>' | tr '\n' ' ')"

# The uninstaller runs a copy of itself and returns at once: wait for its work.
bash "$wine_run" "$prefix" "$program_files/Uninstall.exe" /S
removed() { [ ! -e "$program_files/quorvantidel.exe" ] && [ ! -e "$program_files/Qt6Core.dll" ]; }
wait_for 60 "the uninstaller did not remove the program" removed || true
left=$(find "$program_files" -type f 2>/dev/null || true)
[ -z "$left" ] || fail "the uninstaller left files: $left"
[ -z "$(find "$prefix/drive_c" -path '*Start Menu/Programs/Quorvantidel/*' 2>/dev/null)" ] || fail "the Start-menu entry is still there"
[ -f "$user_dir/Quorvantidel/quorvantidel.ini" ] || fail "the uninstaller removed the user's configuration"

if [ "$failures" -gt 0 ]; then
  echo "--- the program's output:" >&2
  cat "$work/program.out" >&2 || true
  echo "installer: $failures check(s) failed" >&2
  exit 1
fi
echo "installer: passed"
