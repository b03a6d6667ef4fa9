#!/usr/bin/env bash
# Makes the Windows .zip in each Windows build folder given with cpack, and
# checks that it is named for the build's processor (win32 for the 32-bit
# program, win64 for the 64-bit one) and holds that Snipwood.exe, the README
# and the scheduling examples, the Task Scheduler XML well-formed.
# Usage: scripts/check-windows-package.sh build-windows [build-windows64]
set -euo pipefail
[ $# -ge 1 ] || {
  echo "usage: $0 WINDOWS-BUILD-FOLDER..." >&2
  exit 2
}

fail() {
  echo "check-windows-package: $*" >&2
  exit 1
}

for tool in cpack unzip xmllint od; do
  command -v "$tool" >/dev/null || fail "missing $tool: run scripts/install-deps.sh --tests"
done

# The little-endian number of $3 bytes at offset $2 of the file $1, in hex.
number_at() {
  od -An -tx1 -j "$2" -N "$3" "$1" | awk '{ for (i = NF; i >= 1; i--) printf "%s", $i }'
}

# win32 or win64 after a Windows program's PE header: the machine and the
# optional header's magic.
windows_kind() {
  local header
  [ "$(head -c 2 "$1")" = MZ ] || return 1
  header=$((16#$(number_at "$1" 60 4)))
  [ "$(od -An -c -j "$header" -N 2 "$1" | tr -d ' ')" = PE ] || return 1
  case "$(number_at "$1" $((header + 4)) 2)/$(number_at "$1" $((header + 24)) 2)" in
  014c/010b) echo win32 ;;
  8664/020b) echo win64 ;;
  *) return 1 ;;
  esac
}

for build in "$@"; do
  build=$(cd "$build" && pwd)
  [ -f "$build/app/Snipwood.exe" ] || fail "no app/Snipwood.exe in $build: build it first"
  kind=$(windows_kind "$build/app/Snipwood.exe") ||
    fail "$build/app/Snipwood.exe is neither a 32-bit nor a 64-bit x86 Windows program"

  rm -f "$build"/Snipwood-*-win32.zip "$build"/Snipwood-*-win64.zip
  (cd "$build" && cpack -G ZIP >/dev/null)
  zips=("$build"/Snipwood-*-"$kind".zip)
  zip=${zips[0]}
  [ -f "$zip" ] || fail "cpack made no Snipwood-*-$kind.zip in $build: $(ls "$build"/*.zip 2>/dev/null)"

  top=$(basename "$zip" .zip)
  listing=$(unzip -Z1 "$zip")
  for part in Snipwood.exe README.md examples/schtasks.cmd examples/Snipwood-task.xml; do
    grep -qxF "$top/$part" <<<"$listing" || fail "$(basename "$zip") lacks $top/$part; it holds: $listing"
  done
  unpacked=$(mktemp -d)
  trap 'rm -rf "$unpacked"' EXIT
  unzip -q "$zip" -d "$unpacked"
  packed_kind=$(windows_kind "$unpacked/$top/Snipwood.exe") || packed_kind="no Windows program"
  [ "$packed_kind" = "$kind" ] || fail "the Snipwood.exe in $(basename "$zip") is $packed_kind"
  xmllint --noout "$unpacked/$top/examples/Snipwood-task.xml" || fail "Snipwood-task.xml is not well-formed"
  grep -q 'Snipwood.exe' "$unpacked/$top/examples/schtasks.cmd" || fail "schtasks.cmd does not run Snipwood.exe"
  rm -rf "$unpacked"
  trap - EXIT
  echo "$(basename "$zip"): the $kind Snipwood.exe, README.md and the examples ($(grep -c '^' <<<"$listing") entries)"
done
