#!/usr/bin/env bash
# Builds the Windows Installer package of Snipwood with wixl from
# packaging/Snipwood.wxs and a folder that holds what the .zip holds
# (Snipwood.exe, README.md, examples/), then signs it (scripts/sign-windows.sh:
# unsigned, saying so, without a certificate). The build's `msi` target
# calls it with the build's own version; the package test calls it with
# others, to upgrade and to be refused.
# Usage: scripts/make-msi.sh STAGE-FOLDER x64|x86 VERSION OUTPUT.msi
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

fail() {
  echo "make-msi: $*" >&2
  exit 1
}

[ $# = 4 ] || {
  echo "usage: $0 STAGE-FOLDER x64|x86 VERSION OUTPUT.msi" >&2
  exit 2
}
stage=$1 arch=$2 version=$3 output=$4
command -v wixl >/dev/null || fail "missing wixl: run scripts/install-deps.sh --tests"
case "$arch" in
x64 | x86) ;;
*) fail "the architecture is x64 or x86, not $arch" ;;
esac
# Windows Installer compares the first three fields of a product version,
# each field at most 255, 255 and 65535.
[[ "$version" =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ ]] &&
  [ "${BASH_REMATCH[1]}" -le 255 ] && [ "${BASH_REMATCH[2]}" -le 255 ] &&
  [ "${BASH_REMATCH[3]}" -le 65535 ] || fail "the version is three numbers (255.255.65535 at most), not $version"
for part in Snipwood.exe README.md examples/schtasks.cmd examples/Snipwood-task.xml examples/install-msi.cmd; do
  [ -f "$stage/$part" ] || fail "no $part in $stage"
done

# The "Apps and features" size, in KiB as ARPSIZE has it.
size_kb=$(du -sk --apparent-size "$stage" | cut -f1)
output=$(cd "$(dirname "$output")" && pwd)/$(basename "$output")
rm -f "$output"
# wixl takes the files' sources relative to the folder it runs in.
(cd "$stage" && wixl -a "$arch" -D Version="$version" -D Arch="$arch" -D Stage=. \
  -D SizeKB="$size_kb" -o "$output" "$top/packaging/Snipwood.wxs")
"$top/scripts/sign-windows.sh" "$output"
echo "make-msi: $(basename "$output"): Snipwood $version ($arch), $size_kb KiB installed"
