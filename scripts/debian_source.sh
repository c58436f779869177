# shellcheck shell=bash
# Sourced by the scripts that build from Debian's own source packages
# (scripts/qt_windows.sh, scripts/qcustomplot_source.sh).
#
#   unpack_debian_source PACKAGE UPSTREAM_VERSION DEST
#
# fetches PACKAGE with apt-get source, from the same archive as the installed
# packages (adding a deb-src entry for it when there is none), refuses any
# upstream version but UPSTREAM_VERSION, and leaves the unpacked tree, Debian's
# patches applied, in DEST with a stamp file, so that a later call is free.

ensure_debian_source_entry() {
  if grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ || grep -qs '^deb-src' /etc/apt/sources.list; then
    return
  fi
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  local uris suites
  uris=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  suites=$(awk '/^Suites:/ {$1=""; print; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  uris=${uris:-http://deb.debian.org/debian}
  suites=${suites:-bookworm}
  printf 'Types: deb-src\nURIs: %s\nSuites:%s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$uris" "$suites" | $sudo tee /etc/apt/sources.list.d/quorvantidel-src.sources >/dev/null
  $sudo apt-get update -qq
}

unpack_debian_source() {
  local package=$1 version=$2 dest=$3
  if [ -f "$dest/.unpacked" ]; then
    return
  fi
  ensure_debian_source_entry
  local download="$dest.download"
  rm -rf "$dest" "$download"
  mkdir -p "$download"
  (cd "$download" && apt-get source -qq "$package")
  # The folder is named after the upstream version; another version is refused.
  local unpacked="$download/$package-$version"
  if [ ! -d "$unpacked" ]; then
    echo "error: apt-get source $package did not give version $version:" "$(ls "$download")" >&2
    return 1
  fi
  mv "$unpacked" "$dest"
  rm -rf "$download"
  touch "$dest/.unpacked"
}
