#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Quick when everything is already present; uses sudo when not root.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ clang-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev qt6-serialport-dev libgl-dev
  xvfb xauth imagemagick xdotool unrtf ccache
  libqt6svg6
  dpkg-dev desktop-file-utils appstream man-db
  # The package check: lintian, with the hardening check it calls, and
  # systemd-analyze for the Tango server's unit.
  lintian systemd
  # The script check.
  shellcheck
  # The Python package's tests, pip for the check of its Windows wheel, and
  # pkg-config for the C interface's pkg-config file.
  python3-pytest python3-pip pkg-config
  # Stand-ins with the widths of the windows' designed fonts (Tahoma, Courier New).
  fonts-liberation2
  # The Windows build: its compiler, wine64 to test it, NSIS for its installer,
  # and what Qt for Windows is built from (scripts/qt_windows.sh).
  g++-mingw-w64-x86-64-posix wine64 nsis unzip qt6-base-dev-tools
  # The Tango device server: cppTango to build it; PyTango, the Tango database
  # server on MariaDB and Tango's own test device for its tests.
  libtango-dev python3-tango tango-db tango-test mariadb-server mariadb-client
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# tango-db would otherwise create its database in the machine's own MariaDB
# server; the tests start a private one, and nothing system-wide is touched.
echo "tango-db tango-db/dbconfig-install boolean false" | $SUDO debconf-set-selections
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
