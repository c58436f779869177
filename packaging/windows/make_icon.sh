#!/usr/bin/env bash
# Draws quorvantidel.ico, the Windows icon of the programs and their installer,
# from the program's SVG icon in the sizes Explorer and the task bar ask for.
# Run by hand when the SVG changes (needs Debian's librsvg2-bin and imagemagick);
# the .ico is kept in the sources so that a build needs neither.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
svg="$here/../com.quorvantidel.Quorvantidel.svg"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pictures=()
for size in 16 20 24 32 40 48 64 256; do
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$work/$size.png"
  pictures+=("$work/$size.png")
done
convert "${pictures[@]}" "$here/quorvantidel.ico"
echo "wrote $here/quorvantidel.ico"
