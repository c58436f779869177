#!/usr/bin/env bash
# The wheel of the Python package as pip takes it for a Windows Python: pip
# accepts it for win_amd64 without building anything and puts the DLL beside
# the package's files, where the package looks for it first.
#
#   wheel_test.sh WHEEL WORK_DIR
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 WHEEL WORK_DIR" >&2
  exit 2
fi
wheel=$1 work=$2
fail() {
  echo "wheel_test.sh: $*" >&2
  exit 1
}
[ -f "$wheel" ] || fail "no wheel at $wheel"
rm -rf "$work"
mkdir -p "$work"

python3 -m pip install --quiet --disable-pip-version-check --root-user-action=ignore --no-index --no-cache-dir \
  --target "$work/site" --platform win_amd64 --only-binary=:all: --no-deps "$wheel" ||
  fail "pip refused the wheel"
package="$work/site/quorvantidel"
for file in __init__.py __init__.pyi py.typed _library.py _source.py quorvantidel.dll; do
  [ -f "$package/$file" ] || fail "pip did not install quorvantidel/$file"
done
# The DLL as built, a 64-bit Windows one.
file_type=$(od -A n -t x1 -N 2 "$package/quorvantidel.dll" | tr -d ' ')
[ "$file_type" = "4d5a" ] || fail "quorvantidel/quorvantidel.dll is no Windows program file"
ls "$work/site"/quorvantidel-*.dist-info/RECORD >/dev/null || fail "pip recorded no dist-info"
echo "wheel_test.sh: pip installed $(basename "$wheel") with the DLL beside the package"
