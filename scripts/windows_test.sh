#!/usr/bin/env bash
# Builds the Windows programs, their tests and their installer with mingw-w64
# (preset windows-cross, with the Qt for Windows that scripts/qt_windows.sh builds
# once per machine) and runs the tests under wine64: the unit and UI tests, the
# Windows programs against the Linux emulator through a COM port that wine maps
# to it, and the installer.
#
#   bash scripts/windows_test.sh [LINUX_PRESET]
#
# The emulator comes from the Linux build of LINUX_PRESET (default: ci, the
# build scripts/test.sh makes first); it is built there if it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

linux_preset=${1:-ci}
jobs=$(nproc)
prefix=build/windows-cross/wineprefix
# However the run ends, wine's server and services of this prefix end with it.
trap 'bash cmake/wine-run.sh "$PWD/$prefix" --stop' EXIT

cmake --preset "$linux_preset" >/dev/null
cmake --build --preset "$linux_preset" -j "$jobs" --target quorvantidel-emulator
emulator="$PWD/build/$linux_preset/emulator/quorvantidel-emulator"

bash scripts/qt_windows.sh
QV_WINDOWS_QT_DIR=$(bash scripts/qt_windows.sh --path)
export QV_WINDOWS_QT_DIR
cmake --preset windows-cross -DQV_HOST_EMULATOR="$emulator" >/dev/null
cmake --build --preset windows-cross -j "$jobs"
(cd build/windows-cross && cpack -G "NSIS;ZIP")
ctest --preset windows-cross -j "$jobs"
