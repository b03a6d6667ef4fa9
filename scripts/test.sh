#!/usr/bin/env bash
# Installs everything the build and the tests need, then builds and runs the
# whole test suite: the Linux build, the same build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the Windows suite under Wine (the 32-bit
# build where this machine executes 32-bit code, else the 64-bit build: see
# scripts/test-windows.sh). Testing is switched on at every configure, so a
# build folder left with it off still runs its tests, and a ctest that finds
# no tests fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$top/scripts/install-deps.sh" --tests

echo "== Linux build"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
cmake --build "$top/build" -j"$jobs"
(cd "$top/build" && ctest --output-on-failure --no-tests=error -j"$jobs")

echo "== Linux build with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$top" -B "$top/build-sanitize" -DCMAKE_BUILD_TYPE=Sanitize -DBUILD_TESTING=ON
cmake --build "$top/build-sanitize" -j"$jobs"
(cd "$top/build-sanitize" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --no-tests=error -j"$jobs")

echo "== Package, install and console-only build"
"$top/scripts/test-package.sh"

echo "== Windows build under Wine"
"$top/scripts/test-windows.sh"
