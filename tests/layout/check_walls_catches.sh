#!/bin/sh
# check_walls_catches.sh CHECK: shows that check_walls.sh can fail. In a
# tree of its own it plants, one at a time, each include of the table below
# in each place the check covers, and expects the check to fail and name the
# planted file; then it plants the same includes where they are allowed (the
# POSIX layer, a Linux widgetset) and expects the check to pass.
check=${1:?usage: check_walls_catches.sh CHECK}
tree=$(mktemp -d "${TMPDIR:-/tmp}/walls.XXXXXX")
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/app" "$tree/scanner" "$tree/support" "$tree/platform/vcl/fltk" "$tree/platform/posix"
echo '#include "win32.h"' >"$tree/app/main.cpp"

includes='
#include <unistd.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <dirent.h>
#include <pthread.h>
#include <dlfcn.h>
#include <FL/Fl.H>
#include <X11/Xlib.h>
#include <windows.h>
#include "posix/posix_host.h"
#include "../posix/posix_host.h"
#include "posix/errors.h"
  #  include <sys/types.h>
'
places='app/Planted.cpp scanner/Planted.h support/Planted.cpp platform/vcl/Planted.cpp platform/vcl/Planted.h
platform/Wildcard.h'

failures=0
echo "$includes" | {
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    for place in $places; do
      echo "$line" >"$tree/$place"
      if output=$("$check" "$tree"); then
        echo "not caught: '$line' in $place"
        failures=$((failures + 1))
      elif ! echo "$output" | grep -q "$place"; then
        echo "caught, but the file is not named: '$line' in $place"
        failures=$((failures + 1))
      fi
      rm -f "$tree/$place"
    done
    for allowed in platform/posix/Planted.cpp platform/vcl/fltk/Planted.cpp; do
      echo "$line" >"$tree/$allowed"
      if ! "$check" "$tree" >/dev/null; then
        echo "refused where it is allowed: '$line' in $allowed"
        failures=$((failures + 1))
      fi
      rm -f "$tree/$allowed"
    done
  done
  [ "$failures" = 0 ] && echo "every planted include caught, none refused where allowed"
  exit "$failures"
}
