#!/usr/bin/env bash
# Times Snipwood against GNU find on generated trees, in one run, and prints
# the ratios and peak memory:
#   scan   the tree scanner alone vs  find DIR -iname '*.log' -mtime +7
#          (200,000 files in 1,000 folders, nothing old)
#   (a)    snipwood 7 DIR '*.log' -MIN  vs  find DIR -iname '*.log' -type f -mtime +7 -delete
#          on identical fresh copies: 200,000 files in 1,000 folders, half old
#   (b)    the same, 1,000,000 empty files in 5,000 folders, none old
#   (c)    snipwood on one folder of 1,000,000 files (peak memory)
# Usage: bench/run.sh [WORK_DIR]   (needs about 3 GB of free inodes-worth of disk)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
work=${1:-$(mktemp -d /tmp/snipwood-bench-XXXXXX)}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target snipwood make_tree scan_tree >/dev/null
snipwood="$build/app/snipwood"
make_tree="$build/bench/make_tree"
scan_tree="$build/bench/scan_tree"

# Runs a command, prints "seconds peak_kb".
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$work/time.txt"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }'; }

echo "== scan: 200,000 files in 1,000 folders, nothing old"
"$make_tree" "$work/scan" 1000 200000 0
measure "$scan_tree" "$work/scan" '*.log' >/dev/null
measure find "$work/scan" -iname '*.log' -mtime +7 >/dev/null
best_scan=999999 best_find=999999
for round in 1 2 3; do
  read -r s _ < <(measure "$scan_tree" "$work/scan" '*.log')
  read -r f _ < <(measure find "$work/scan" -iname '*.log' -mtime +7)
  best_scan=$(awk -v a="$best_scan" -v b="$s" 'BEGIN { print (b < a) ? b : a }')
  best_find=$(awk -v a="$best_find" -v b="$f" 'BEGIN { print (b < a) ? b : a }')
done
echo "scanner ${best_scan}s, find ${best_find}s, ratio $(ratio "$best_scan" "$best_find") (aim: 1.5)"
rm -rf "$work/scan"

run_pair() { # name folders files oldpercent
  local name=$1 folders=$2 files=$3 old=$4
  echo "== ($name): $files files in $folders folders, $old% of the .log files old"
  "$make_tree" "$work/$name-snip" "$folders" "$files" "$old"
  "$make_tree" "$work/$name-find" "$folders" "$files" "$old"
  sync
  # Warm the caches of both copies alike.
  find "$work/$name-snip" >/dev/null
  find "$work/$name-find" >/dev/null
  read -r ss sm < <(measure env -u DISPLAY "$snipwood" 7 "$work/$name-snip" '*.log' -MIN)
  read -r fs fm < <(measure find "$work/$name-find" -iname '*.log' -type f -mtime +7 -delete)
  local left_snip left_find
  left_snip=$(find "$work/$name-snip" -type f | wc -l)
  left_find=$(find "$work/$name-find" -type f | wc -l)
  echo "snipwood ${ss}s ${sm} KB peak, find ${fs}s ${fm} KB peak, ratio $(ratio "$ss" "$fs")"
  # The run starts 200 ms after the window is shown, by design; the walk
  # itself is the rest.
  local walk
  walk=$(awk -v a="$ss" -v d="$start_delay" 'BEGIN { printf "%.2f", a - d }')
  echo "without the ${start_delay}s start delay: snipwood ${walk}s, ratio $(ratio "$walk" "$fs")"
  echo "files left: snipwood $left_snip, find $left_find"
  rm -rf "$work/$name-snip" "$work/$name-find"
}

# The fixed cost of a run: start-up, the 200 ms timer, the close.
mkdir -p "$work/empty"
read -r start_delay _ < <(measure env -u DISPLAY "$snipwood" 7 "$work/empty" '*.log' -MIN)
echo "== a run over an empty folder takes ${start_delay}s"

run_pair a 1000 200000 50
run_pair b 5000 1000000 0

echo "== (c): one folder of 1,000,000 files, none old"
"$make_tree" "$work/c" 1 1000000 0
read -r cs cm < <(measure env -u DISPLAY "$snipwood" 7 "$work/c" '*.log' -MIN)
echo "snipwood ${cs}s ${cm} KB peak (aim: under 262144 KB)"
