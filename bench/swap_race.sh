#!/usr/bin/env bash
# A folder of the tree swapped for a link to an outside folder while Snipwood
# runs over the tree as root, again and again: in each run a folder of 2,000
# old files is renamed away and replaced by a link to a folder of 2,000 old
# files outside the tree (root's, mode 0700) every 2 ms, beside 8,000 other
# files. Counts the outside files lost; there must be none.
# Usage: bench/swap_race.sh [RUNS] [SNIPWOOD]   (default 20 runs, the build here)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
runs=${1:-20}
work=$(mktemp -d /tmp/snipwood-swap-XXXXXX)
trap 'rm -rf "$work"' EXIT

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j2 --target snipwood make_tree swap_link >/dev/null
snipwood=${2:-"$build/app/snipwood"}
make_tree="$build/bench/make_tree"
swap_link="$build/bench/swap_link"

old_files() { # FOLDER COUNT: COUNT files last written in 2001
  mkdir -p "$1"
  (cd "$1" && seq -f 'f%04g.log' 0 $(($2 - 1)) | xargs touch -d 2001-01-01)
}

lost_total=0
for run in $(seq 1 "$runs"); do
  rm -rf "$work/tree" "$work/outside"
  mkdir -p "$work/tree"
  "$make_tree" "$work/tree/other" 40 8000 100
  old_files "$work/tree/victim" 2000
  old_files "$work/outside" 2000
  chmod 0700 "$work/outside"
  "$swap_link" "$work/tree/victim" "$work/outside" 2 >"$work/swaps.txt" &
  swapper=$!
  env -u DISPLAY "$snipwood" 7 "$work/tree" '*.log' -EMPTY -MIN >"$work/out.txt" 2>&1 || true
  kill -TERM "$swapper"
  wait "$swapper" || true
  left=$(find "$work/outside" -type f | wc -l)
  lost=$((2000 - left))
  lost_total=$((lost_total + lost))
  echo "run $run: $(cat "$work/swaps.txt") swaps, $(tail -n 1 "$work/out.txt"), outside files lost: $lost"
done
echo "== $runs runs: $lost_total outside files lost"
