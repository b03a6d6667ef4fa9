#!/usr/bin/env bash
# Builds Snipwood if needed (installing what the build needs) and runs it
# with the given arguments.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" >&2
if [ ! -x "$top/build/app/snipwood" ]; then
  cmake -S "$top" -B "$top/build" -DBUILD_TESTING=OFF >&2
fi
cmake --build "$top/build" --target snipwood -j"$(nproc)" >&2
exec "$top/build/app/snipwood" "$@"
