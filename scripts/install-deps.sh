#!/usr/bin/env bash
# Installs the Debian packages that building Snipwood needs; with --tests,
# also those that its tests need (Xvfb and X tools, the Windows cross
# compilers and Wine with its 32-bit part, and for the packages dpkg-dev,
# man-db, systemd, xmllint and unzip).
set -euo pipefail

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

build_packages=(cmake g++ make libfltk1.3-dev)
test_packages=(libgtest-dev googletest xvfb xauth xdotool x11-utils imagemagick twm
  mingw-w64 g++-mingw-w64-i686-posix findutils time
  dpkg-dev man-db groff-base systemd libxml2-utils unzip binutils)

wanted=("${build_packages[@]}")
if [ "${1:-}" = "--tests" ]; then
  wanted+=("${test_packages[@]}")
fi

missing=()
for package in "${wanted[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ "${1:-}" = "--tests" ] && ! dpkg -s wine32:i386 >/dev/null 2>&1; then
  need_wine=1
else
  need_wine=0
fi

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ] || [ "$need_wine" = 1 ]; then
  as_root apt-get update
  if [ ${#missing[@]} -gt 0 ]; then
    as_root apt-get install -y "${missing[@]}"
  fi
  if [ "$need_wine" = 1 ]; then
    as_root dpkg --add-architecture i386
    as_root apt-get update
    as_root apt-get install -y wine wine32:i386
  fi
fi
