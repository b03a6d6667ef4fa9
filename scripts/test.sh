#!/usr/bin/env bash
# Installs everything the build and the tests need, then builds and runs the
# whole test suite: the Linux build, the same build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the 32-bit Windows build under Wine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$top/scripts/install-deps.sh" --tests

echo "== Linux build"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$top/build" -j"$jobs"
(cd "$top/build" && ctest --output-on-failure -j"$jobs")

echo "== Linux build with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$top" -B "$top/build-sanitize" -DCMAKE_BUILD_TYPE=Sanitize
cmake --build "$top/build-sanitize" -j"$jobs"
(cd "$top/build-sanitize" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs")

"$top/scripts/test-package.sh"

if [ -f "$top/scripts/test-windows.sh" ]; then
  echo "== Windows build under Wine"
  "$top/scripts/test-windows.sh"
fi
