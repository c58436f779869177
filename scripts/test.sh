#!/usr/bin/env bash
# Installs what is missing, then configures, builds and runs every test twice:
# in the normal build and in the AddressSanitizer + UndefinedBehaviorSanitizer build.
# The normal build is also packaged, installed, checked and removed again; then the
# Windows build's tests run under wine64.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"
bash scripts/package_test.sh build/ci

cmake --preset ci-asan >/dev/null
cmake --build --preset ci-asan -j "$jobs"
ctest --preset ci-asan -j "$jobs"

# The Windows build: its unit tests, and the Windows programs against the emulator
# of the ci build, under wine64.
bash scripts/windows_test.sh ci
