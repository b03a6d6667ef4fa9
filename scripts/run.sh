#!/usr/bin/env bash
# Builds Snipwood if needed (installing what the build needs) and runs it
# with the given arguments. It builds in a folder of its own, build-run/,
# without the tests, so that it and the test command never share a cache.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" >&2
if [ ! -x "$top/build-run/app/snipwood" ]; then
  cmake -S "$top" -B "$top/build-run" -DBUILD_TESTING=OFF >&2
fi
cmake --build "$top/build-run" --target snipwood -j"$(nproc)" >&2
exec "$top/build-run/app/snipwood" "$@"
