#!/usr/bin/env bash
# Fetches the sources of QCustomPlot, the plot window's drawing library, from
# Debian's own source package (Debian builds its binary package for Qt 5 only;
# the project builds the library for each Qt it uses: Debian's Qt 6 on Linux and
# the Qt for Windows of scripts/qt_windows.sh). Prints the unpacked folder.
#
# Kept once per machine in ${XDG_CACHE_HOME:-~/.cache}/quorvantidel/; CMake calls
# this script itself (cmake/qcustomplot.cmake), so nothing is to be done by hand.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

package=qcustomplot
version=2.1.0+dfsg1
dest="${XDG_CACHE_HOME:-$HOME/.cache}/quorvantidel/$package-$version"

mkdir -p "$(dirname "$dest")"
# Two configures at once (two build folders) would unpack into the same folder.
exec 9>"$dest.lock"
flock 9
# shellcheck source=scripts/debian_source.sh
source "$root/scripts/debian_source.sh"
unpack_debian_source "$package" "$version" "$dest" >&2
echo "$dest"
