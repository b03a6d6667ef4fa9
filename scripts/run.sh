#!/usr/bin/env bash
# Builds Snipwood if needed (installing what the build needs) and runs it
# with the given arguments. The build says nothing once the program is
# built: its output is shown for a first build, after a change, and always
# when it fails. It builds in a folder of its own, build-run/, without the
# tests, so that it and the test command never share a cache.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" >&2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if [ ! -x "$top/build-run/app/snipwood" ]; then
  if ! cmake -S "$top" -B "$top/build-run" -DBUILD_TESTING=OFF >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
fi
if ! cmake --build "$top/build-run" --target snipwood -j"$(nproc)" >>"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
# Up to date, make only tells which targets it looked at.
if grep -qvE '^(\[ *[0-9]+%\] Built target |g?make(\[[0-9]+\])?: (Entering|Leaving) directory )' "$log"; then
  cat "$log" >&2
fi
rm -f "$log"
trap - EXIT
exec "$top/build-run/app/snipwood" "$@"
