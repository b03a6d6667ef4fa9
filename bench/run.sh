#!/usr/bin/env bash
# Times whole Snipwood processes against GNU find on generated trees, in one
# run, and prints one table: times, the ratio against find (also with the
# designed start delay taken off) and the peak memory of both.
#
#   delete 200k   snipwood 7 DIR '*.log' -MIN  vs
#                 find DIR -iname '*.log' -type f -mtime +7 -delete,
#                 200,000 files in 1,000 folders, about a quarter of all files
#                 old .log files; each on its own fresh identical copy
#   delete 1M     the same with 1,000,000 files in 5,000 folders
#   scan 1M       the same commands on 1,000,000 files in 5,000 folders with
#                 nothing old (so nothing deleted): one tree, run alternately
#   folder 1M     the same on one folder of 1,000,000 files, nothing old
#   10k folders   20 folders of 10,000 files, nothing old (peak memory for
#                 folders of 10,000 entries)
#   scaling       one folder of 10,000 / 100,000 / 1,000,000 files, nothing old
#
# The floor column is `bench/call_floor DIR 7 bare` on the same tree: the
# system calls the walk makes (each folder read once through its held
# descriptor; one status read for each file the wildcards match, which is
# the decision's, and the unlink of an old one) with no program around them;
# floor/find is the ratio no walk with those calls gets below.
#
# Trees that nothing is deleted from are run alternately, best of ROUNDS
# (default 3); each deletion run gets its own fresh copy, best of
# DELETE_ROUNDS (default 4 for 200k) and BIG_DELETE_ROUNDS (default 2 for 1M:
# a copy of 1M files takes some twenty seconds to make).
#
# Usage: bench/run.sh [WORK_DIR]
#   BENCH_ONLY=REGEX run only the cases whose names match (grep -E), for
#                    instance BENCH_ONLY=1M for the rows of a million files
#   BENCH_BUILD=DIR  use the snipwood and make_tree already built in DIR
#                    (for instance a build of older code) instead of building
#                    build-bench; CALL_FLOOR=PROGRAM and KEEP_PRIORITY=LIB name
#                    the floor program and the preload when DIR has none.
# Needs about 1 GB of disk and 1.1M inodes.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$(mktemp -d /tmp/snipwood-bench-XXXXXX)}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
rounds=${ROUNDS:-3}
deleteRounds=${DELETE_ROUNDS:-4}
bigDeleteRounds=${BIG_DELETE_ROUNDS:-2}

if [ -n "${BENCH_BUILD:-}" ]; then
  build=$BENCH_BUILD
else
  build="$top/build-bench"
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" -j2 --target snipwood make_tree call_floor keep_priority >/dev/null
fi
snipwood="$build/app/snipwood"
make_tree="$build/bench/make_tree"
# The floor program does not depend on the code under test.
call_floor=${CALL_FLOOR:-$build/bench/call_floor}
keep_priority=${KEEP_PRIORITY:-$build/bench/libkeep_priority.so}

# Runs a command, prints "seconds peak_kb cpu_seconds" (user and system).
measure() {
  /usr/bin/time -f '%e %M %U %S' -o "$work/time.txt" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$work/time.txt" | awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }'
}
# Snipwood lowers itself to the idle class (SCHED_IDLE) for its walk, which
# gets no time at all while other work keeps the cores busy: the preload
# keeps it at normal priority, as find and the floor run.
snip() { measure env -u DISPLAY LD_PRELOAD="$keep_priority" "$snipwood" 7 "$1" '*.log' -MIN; }
findrun() { measure find "$1" -iname '*.log' -type f -mtime +7 -delete; }
floorrun() { measure "$call_floor" "$1" 7 bare; }
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b + 0 < a + 0) ? b : a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }'; }
megabytes() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
files_in() { find "$1" -type f | wc -l; }

rows=()
format='%-24s %7s %7s %5s %7s %5s %7s %7s %5s %7s %5s %8s %8s  %s'
# row NAME SNIP_S SNIP_KB SNIP_CPU FIND_S FIND_KB FIND_CPU FLOOR_S AIM
row() {
  local walk
  walk=$(awk -v a="$2" -v d="$start" 'BEGIN { w = a - d; printf "%.2f", (w > 0 ? w : 0) }')
  # shellcheck disable=SC2059
  rows+=("$(printf "$format" "$1" "$2" "$5" "$(ratio "$2" "$5")" "$walk" "$(ratio "$walk" "$5")" \
    "$4" "$7" "$(ratio "$4" "$7")" "$8" "$(ratio "$8" "$5")" \
    "$(megabytes "$3")" "$(megabytes "$6")" "$9")")
  echo "  ${rows[-1]}" >&2
}

fresh() { # DIR FOLDERS FILES OLD_PERCENT
  rm -rf "$1"
  "$make_tree" "$1" "$2" "$3" "$4"
  sync
  # Settled as the trees of a housekeeping run are.
  sleep 3
  find "$1" >/dev/null # the same warm caches for every run
}

# Deletion: each run gets a fresh copy made just before it, so that every
# run starts from the same state (the writeback of a copy, or of a run
# before, slowed the next run by up to a fifth here); the order rotates by round.
# Whether the case NAME is one BENCH_ONLY asks for.
wanted() {
  [ -z "${BENCH_ONLY:-}" ] || grep -qE -- "$BENCH_ONLY" <<<"$1"
}

delete_case() { # NAME FOLDERS FILES ROUNDS AIM
  local name=$1 folders=$2 files=$3 n=$4 aim=$5
  wanted "$name" || return 0
  local bs=999999 bsm=0 bsc=0 bf=999999 bfm=0 bfc=0 bl=999999 s sm sc f fm fc l
  local left_snip left_find order=(snip find floor) k tree="$work/tree"
  for ((r = 1; r <= n; ++r)); do
    for ((k = 0; k < 3; ++k)); do
      fresh "$tree" "$folders" "$files" 37
      case ${order[(k + r - 1) % 3]} in
      snip)
        read -r s sm sc < <(snip "$tree/")
        left_snip=$(files_in "$tree")
        [ "$(min "$bs" "$s")" = "$s" ] && { bs=$s; bsm=$sm; bsc=$sc; }
        ;;
      find)
        read -r f fm fc < <(findrun "$tree")
        left_find=$(files_in "$tree")
        [ "$(min "$bf" "$f")" = "$f" ] && { bf=$f; bfm=$fm; bfc=$fc; }
        ;;
      floor)
        read -r l _ _ < <(floorrun "$tree")
        bl=$(min "$bl" "$l")
        ;;
      esac
    done
    [ "$left_snip" = "$left_find" ] || echo "  $name: files left differ: snipwood $left_snip, find $left_find" >&2
  done
  rm -rf "$tree"
  row "$name" "$bs" "$bsm" "$bsc" "$bf" "$bfm" "$bfc" "$bl" "$aim"
}

# Nothing old: one tree, the runs alternate.
scan_case() { # NAME FOLDERS FILES AIM
  local name=$1 folders=$2 files=$3 aim=$4
  wanted "$name" || return 0
  local bs=999999 bsm=0 bsc=0 bf=999999 bfm=0 bfc=0 bl=999999 s sm sc f fm fc l
  fresh "$work/scan" "$folders" "$files" 0
  for ((r = 1; r <= rounds; ++r)); do
    read -r s sm sc < <(snip "$work/scan/")
    read -r f fm fc < <(findrun "$work/scan")
    read -r l _ _ < <(floorrun "$work/scan")
    bl=$(min "$bl" "$l")
    [ "$(min "$bs" "$s")" = "$s" ] && { bs=$s; bsm=$sm; bsc=$sc; }
    [ "$(min "$bf" "$f")" = "$f" ] && { bf=$f; bfm=$fm; bfc=$fc; }
  done
  [ "$(files_in "$work/scan")" = "$files" ] || echo "  $name: files were deleted" >&2
  rm -rf "$work/scan"
  row "$name" "$bs" "$bsm" "$bsc" "$bf" "$bfm" "$bfc" "$bl" "$aim"
}

echo "load before: $(cat /proc/loadavg)" >&2
# The fixed cost of a run: start-up, the 200 ms timer, the close.
mkdir -p "$work/empty"
start=999999
for ((r = 1; r <= rounds; ++r)); do
  read -r s _ _ < <(snip "$work/empty/")
  start=$(min "$start" "$s")
done
rm -rf "$work/empty"

delete_case "delete 200k/1000 folders" 1000 200000 "$deleteRounds" "walk <= 1.1x"
delete_case "delete 1M/5000 folders" 5000 1000000 "$bigDeleteRounds" "whole <= 1.0x"
scan_case "scan 1M/5000 folders" 5000 1000000 "whole <= 0.9x"
scan_case "scan 10k x 20 folders" 20 200000 "peak < 32 MB"
scan_case "one folder 10k" 1 10000 "scaling"
scan_case "one folder 100k" 1 100000 "scaling"
scan_case "one folder 1M" 1 1000000 "whole <= 1.0x, peak <= 64 MB"
echo "load after: $(cat /proc/loadavg)" >&2

echo
echo "Whole processes, best of the rounds (seconds elapsed, CPU seconds user+system, peak RSS);"
echo "'walk' is snipwood less the ${start} s of a run over an empty folder (start-up, the"
echo "designed 200 ms start, the close); floor: bench/call_floor bare (the walk's system"
echo "calls, with no program around them); ratios against find."
# shellcheck disable=SC2059
printf "$format\n" case snip_s find_s ratio walk_s ratio snip_cpu find_cpu ratio floor_s ratio snip_MB find_MB aim
for line in "${rows[@]}"; do echo "$line"; done
