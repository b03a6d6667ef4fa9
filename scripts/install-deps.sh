#!/usr/bin/env bash
# Installs the Debian packages that building Snipwood needs; with --tests,
# also those that its tests need: Xvfb and X tools, the Windows cross
# compilers for 32-bit and 64-bit Windows, the 64-bit Wine and, where this
# machine can execute 32-bit x86 code, the 32-bit Wine as well; and for the
# package tests dpkg-dev, man-db, systemd, xmllint and unzip.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

build_packages=(cmake g++ make libfltk1.3-dev)
test_packages=(libgtest-dev googletest xvfb xauth xdotool x11-utils imagemagick twm
  mingw-w64 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64
  findutils time dpkg-dev man-db groff-base systemd libxml2-utils unzip binutils)

wanted=("${build_packages[@]}")
want_wine32=0
if [ "${1:-}" = "--tests" ]; then
  wanted+=("${test_packages[@]}")
  # The 32-bit Wine only where it can start: elsewhere its loader and the
  # i386 libraries' install scripts fail with "Exec format error".
  if "$top/scripts/can-run-i386.sh" >/dev/null; then
    want_wine32=1
  fi
fi

missing=()
for package in "${wanted[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
need_wine32=0
if [ "$want_wine32" = 1 ] && ! dpkg -s wine32:i386 >/dev/null 2>&1; then
  need_wine32=1
fi

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ] || [ "$need_wine32" = 1 ]; then
  as_root apt-get update
  if [ ${#missing[@]} -gt 0 ]; then
    as_root apt-get install -y "${missing[@]}"
  fi
  if [ "$need_wine32" = 1 ]; then
    as_root dpkg --add-architecture i386
    as_root apt-get update
    # A failing i386 install leaves the 64-bit road, which needs none of it.
    if ! as_root apt-get install -y wine32:i386; then
      echo "install-deps: the 32-bit Wine did not install; the Windows suite will run 64-bit" >&2
      as_root dpkg --configure -a || true
    fi
  fi
fi
