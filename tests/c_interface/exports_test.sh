#!/usr/bin/env bash
# The library exports the functions its header declares, and nothing else; the
# DLL's .def file lists the same ones.
#
#   exports_test.sh HEADER nm LIBRARY.so           (Linux: nm -D)
#   exports_test.sh HEADER objdump LIBRARY.dll DEF (Windows: objdump -p, and the .def file)
set -euo pipefail

header=$1
tool=$2
library=$3
declared=$(sed -n 's/^int32_t \(qv_[a-z_0-9]*\)(.*/\1/p' "$header" | sort)
if [ -z "$declared" ]; then
  echo "no function declared in $header" >&2
  exit 1
fi

case "$tool" in
  nm)
    # Defined dynamic symbols, without the version node (an absolute symbol).
    exported=$(nm -D --defined-only "$library" | awk '$2 != "A" { print $3 }' | sed 's/@.*//' | sort)
    ;;
  objdump)
    objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
    # The export table's name pointer table: "[   0] qv_attenuation".
    exported=$("$objdump" -p "$library" |
      sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] \(.*\)$/\1/p' | sort)
    def=$(sed -n '/^EXPORTS/,$p' "$4" | sed -n 's/^ *\(qv_[a-z_0-9]*\).*/\1/p' | sort)
    if [ "$def" != "$declared" ]; then
      echo "the .def file differs from the header:" >&2
      diff <(echo "$declared") <(echo "$def") >&2 || true
      exit 1
    fi
    ;;
  *)
    echo "usage: $0 HEADER nm LIBRARY | HEADER objdump LIBRARY DEF" >&2
    exit 2
    ;;
esac

if [ "$exported" != "$declared" ]; then
  echo "exports of $library differ from $header (< declared, > exported):" >&2
  diff <(echo "$declared") <(echo "$exported") >&2 || true
  exit 1
fi
echo "$(echo "$declared" | wc -l) functions exported, as declared"
