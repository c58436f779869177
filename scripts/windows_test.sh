#!/usr/bin/env bash
# Builds the Windows programs and their tests with mingw-w64 (preset windows-cross)
# and runs the tests under wine64: the unit tests, and the Windows programs
# against the Linux emulator through a COM port that wine maps to it.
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

cmake --preset windows-cross -DQV_HOST_EMULATOR="$emulator" >/dev/null
cmake --build --preset windows-cross -j "$jobs"
ctest --preset windows-cross -j "$jobs"
