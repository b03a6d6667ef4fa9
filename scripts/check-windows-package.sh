#!/usr/bin/env bash
# Makes the Windows .zip in a Windows build folder (the one given) with
# cpack, and checks that it holds Snipwood.exe (a PE32 executable), the
# README and the scheduling examples, the Task Scheduler XML well-formed.
# Usage: scripts/check-windows-package.sh build-windows
set -euo pipefail
build=${1:?usage: $0 WINDOWS-BUILD-FOLDER}
build=$(cd "$build" && pwd)

fail() {
  echo "check-windows-package: $*" >&2
  exit 1
}

for tool in cpack unzip xmllint; do
  command -v "$tool" >/dev/null || fail "missing $tool: run scripts/install-deps.sh --tests"
done
[ -f "$build/app/Snipwood.exe" ] || fail "no app/Snipwood.exe in $build: build it first"

rm -f "$build"/Snipwood-*-win32.zip
(cd "$build" && cpack -G ZIP >/dev/null)
zips=("$build"/Snipwood-*-win32.zip)
zip=${zips[0]}
[ -f "$zip" ] || fail "cpack made no Snipwood-*-win32.zip in $build"

top=$(basename "$zip" .zip)
listing=$(unzip -Z1 "$zip")
for part in Snipwood.exe README.md examples/schtasks.cmd examples/Snipwood-task.xml; do
  grep -qxF "$top/$part" <<<"$listing" || fail "$(basename "$zip") lacks $top/$part; it holds: $listing"
done
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
unzip -q "$zip" -d "$unpacked"
[ "$(head -c 2 "$unpacked/$top/Snipwood.exe")" = MZ ] || fail "Snipwood.exe is no Windows executable"
xmllint --noout "$unpacked/$top/examples/Snipwood-task.xml" || fail "Snipwood-task.xml is not well-formed"
grep -q 'Snipwood.exe' "$unpacked/$top/examples/schtasks.cmd" || fail "schtasks.cmd does not run Snipwood.exe"
echo "$(basename "$zip"): Snipwood.exe, README.md and the examples ($(grep -c '^' <<<"$listing") entries)"
