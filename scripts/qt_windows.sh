#!/usr/bin/env bash
# Builds Qt 6 for 64-bit Windows (qtbase only: Core, Gui, Widgets, PrintSupport
# for the plot library, the windows and offscreen platform plugins and the
# Windows styles) from Debian's own
# qt6-base source package, with the project's mingw-w64 toolchain, as DLLs.
#
#   bash scripts/qt_windows.sh          build it unless this machine has it
#   bash scripts/qt_windows.sh --path   only print where it is (or would be) installed
#
# The result is kept once per machine outside the checkout, in
# ${XDG_CACHE_HOME:-~/.cache}/quorvantidel/qt-<version>-mingw-<hash>/, where the
# hash covers the version and every option below: a changed option builds a new
# folder, an unchanged one is reused. A finished build leaves a stamp file; a
# build that was cut off starts again from its build folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

qt_version=6.4.2
source_package=qt6-base
toolchain="$root/cmake/mingw-w64.cmake"

# Only what the window program uses. OpenGL off needs dynamicgl off too (the
# platform plugin does not compile otherwise); Debian's tarball has no wintab.h,
# hence no tablet events.
qt_options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF
  -DFEATURE_printsupport=ON
  -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_xml=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_testlib=OFF
  -DFEATURE_icu=OFF -DFEATURE_zstd=OFF
  -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF
  -DFEATURE_textodfwriter=OFF -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
  -DFEATURE_sql_sqlite=OFF
  # The mingw runtime goes into each DLL, so the DLLs need nothing but Windows.
  -DCMAKE_SHARED_LINKER_FLAGS=-static
)

hash=$(printf '%s\n' "$qt_version" "${qt_options[@]}" | cat - "$toolchain" | sha256sum | cut -c1-12)
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/quorvantidel"
base="$cache_root/qt-$qt_version-mingw-$hash"
prefix="$base/install"
stamp="$base/built"

if [ "${1:-}" = "--path" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$base"
# Two builds at once (two checkouts, two shells) would write the same folder.
exec 9>"$base/lock"
flock 9

if [ -f "$stamp" ] && [ -d "$prefix/share/licenses/qt" ]; then
  echo "Qt $qt_version for Windows: $prefix (built before)"
  exit 0
fi

echo "Qt $qt_version for Windows is built once on this machine into $base"
echo "(about 40 minutes on two cores; later runs reuse it)."

# Debian's sources, from the same archive as the installed packages.
# shellcheck source=scripts/debian_source.sh
source "$root/scripts/debian_source.sh"
source_dir="$base/src"
unpack_debian_source "$source_package" "$qt_version+dfsg" "$source_dir"

# Qt 6.4 builds its DirectWrite font database only with Direct2D, yet the
# Windows platform plugin asks for it whenever DirectWrite 3 is there: without
# Direct2D the plugin does not link. It is only ever used on request
# (-platform windows:fontengine=directwrite); the default GDI font database
# serves otherwise, so the plugin is made to ask for it only where it is built.
# Idempotent, so that an unpacked tree from an earlier run gets it too.
# The Windows print engine likewise draws DirectWrite glyphs through that font
# engine, which exists only with Direct2D: without it that branch is left out
# (text is then printed through GDI, as with the default font database).
patch_sources() {
  local file="$source_dir/src/plugins/platforms/windows/qwindowsintegration.cpp"
  if ! grep -q 'QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)' "$file"; then
    sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' "$file"
  fi
  file="$source_dir/src/printsupport/platform/windows/qprintengine_win.cpp"
  if ! grep -q 'QT_CONFIG(directwrite) && QT_CONFIG(direct2d)' "$file"; then
    sed -i 's/^#if QT_CONFIG(directwrite)$/#if QT_CONFIG(directwrite) \&\& QT_CONFIG(direct2d)/' "$file"
  fi
}
patch_sources

build_dir="$base/build"
log="$base/build.log"
mkdir -p "$build_dir"
if [ ! -f "$build_dir/build.ninja" ]; then
  echo "Configuring Qt (log: $log)"
  if ! cmake -G Ninja -S "$source_dir" -B "$build_dir" \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DQT_HOST_PATH=/usr \
      -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      "${qt_options[@]}" >"$log" 2>&1; then
    tail -40 "$log" >&2
    echo "error: configuring Qt failed; the whole log is $log" >&2
    exit 1
  fi
fi

# Ninja's progress, one line in fifty, so a CI log shows it moving.
echo "Building Qt (log: $log)"
set +e
ninja -C "$build_dir" -j "$(nproc)" 2>&1 | tee -a "$log" |
  awk '/^\[[0-9]+\/[0-9]+\]/ { gsub(/[][]/, "", $1); split($1, n, "/"); if (n[1] % 50 == 0 || n[1] == n[2]) { print "  Qt: " n[1] " of " n[2] " steps"; fflush() } }'
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  grep -E 'error|FAILED' "$log" | tail -20 >&2
  echo "error: building Qt failed; the whole log is $log" >&2
  exit 1
fi
cmake --install "$build_dir" >>"$log" 2>&1
# Qt's licences travel with its DLLs (the Windows installer installs them).
mkdir -p "$prefix/share/licenses/qt"
cp "$source_dir/LICENSES/LGPL-3.0-only.txt" "$source_dir/LICENSES/GPL-3.0-only.txt" "$prefix/share/licenses/qt/"
touch "$stamp"
echo "Qt $qt_version for Windows: $prefix"
