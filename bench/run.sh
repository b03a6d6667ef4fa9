#!/usr/bin/env bash
# Times whole Snipwood processes against GNU find and fd on generated trees,
# in one run, and prints one table: times, the ratio against find (also with
# the designed start delay taken off) and against fd, the peak memory of
# Snipwood and find, and Snipwood with --in-flight 1 where it has the option.
#
#   delete 200k   snipwood 7 DIR '*.log' -MIN  vs
#                 find DIR -iname '*.log' -type f -mtime +7 -delete,
#                 200,000 files in 1,000 folders, about a quarter of all files
#                 old .log files; each on its own fresh identical copy
#   delete 1M     the same with 1,000,000 files in 5,000 folders, and fd:
#                 fdfind -u -t f -e log --changed-before 7d . DIR -X rm
#   scan 1M       the same commands on 1,000,000 files in 5,000 folders with
#                 nothing old (so nothing deleted): one tree, run alternately;
#                 fd without -X rm
#   cold scan     the same on 200,000 files in 1,000 folders, the kernel's
#                 caches dropped before each run (needs root)
#   folder 1M     the same on one folder of 1,000,000 files, nothing old
#   10k folders   20 folders of 10,000 files, nothing old (peak memory for
#                 folders of 10,000 entries)
#   scaling       one folder of 10,000 / 100,000 / 1,000,000 files, nothing old
#   slow preview  on the slow store (bench/slow_store.cpp, SLOW_DELAY_MS per
#                 metadata call, default 0.5), 20,000 files in 200 folders,
#                 half *.log, a quarter of those old, a fresh mount for every
#                 run: snipwood --dry-run vs find without -delete vs fd
#   slow delete   the same tree, a fresh copy and mount for every run, the
#                 deleting commands
#
# The floor column is `bench/call_floor DIR 7 bare` on the same tree: the
# system calls the walk makes (each folder read once through its held
# descriptor; one status read for each file the wildcards match, which is
# the decision's, and the unlink of an old one) with no program around them;
# floor/find is the ratio no walk with those calls gets below (one call at a
# time: on the slow store it is the serial walk's floor).
#
# Trees that nothing is deleted from are run alternately, best of ROUNDS
# (default 3); each deletion run gets its own fresh copy, best of
# DELETE_ROUNDS (default 4 for 200k), BIG_DELETE_ROUNDS (default 2 for 1M:
# a copy of 1M files takes some twenty seconds to make) and SLOW_ROUNDS
# (default 3 for the slow store). The order of the programs rotates by round.
# Before the slow rows, bench/parallel_stat shows how the store serves calls
# at once: 2,000 status reads by 1 and 16 threads, in one folder and in 16.
#
# Usage: bench/run.sh [WORK_DIR]
#   BENCH_ONLY=REGEX run only the cases whose names match (grep -E), for
#                    instance BENCH_ONLY=1M for the rows of a million files
#   BENCH_BUILD=DIR  time the snipwood already built in DIR (for instance a
#                    build of older code) instead of the one of build-bench;
#                    the tools (make_tree, call_floor, the slow store...)
#                    still come from build-bench, which does not depend on
#                    the code under test; CALL_FLOOR=PROGRAM and
#                    KEEP_PRIORITY=LIB name others.
# Needs about 1 GB of disk and 1.1M inodes.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$(mktemp -d /tmp/snipwood-bench-XXXXXX)}
mkdir -p "$work"
# The slow store's mount point; never left mounted, or the removal of the
# work folder would go through it.
store="$work/store"
unmount_store() {
  local tries
  mountpoint -q "$store" 2>/dev/null || return 0
  for ((tries = 0; tries < 50; ++tries)); do
    fusermount3 -u "$store" 2>/dev/null && return 0
    sleep 0.1
  done
  fusermount3 -uz "$store"
}
trap 'unmount_store; rm -rf "$work"' EXIT
rounds=${ROUNDS:-3}
deleteRounds=${DELETE_ROUNDS:-4}
bigDeleteRounds=${BIG_DELETE_ROUNDS:-2}
slowRounds=${SLOW_ROUNDS:-3}
slowDelay=${SLOW_DELAY_MS:-0.5}

tools="$top/build-bench"
cmake -S "$top" -B "$tools" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
targets=(make_tree call_floor keep_priority parallel_stat)
[ -n "${BENCH_BUILD:-}" ] || targets+=(snipwood)
# The slow store is made only where libfuse3 was found.
grep -q '^FUSE3_FOUND:INTERNAL=1' "$tools/CMakeCache.txt" && targets+=(slow_store)
cmake --build "$tools" -j2 --target "${targets[@]}" >/dev/null
snipwood="${BENCH_BUILD:-$tools}/app/snipwood"
make_tree="$tools/bench/make_tree"
call_floor=${CALL_FLOOR:-$tools/bench/call_floor}
keep_priority=${KEEP_PRIORITY:-$tools/bench/libkeep_priority.so}
slow_store="$tools/bench/slow_store"
parallel_stat="$tools/bench/parallel_stat"
# Whether the program under test has the option at all (older builds do
# not): its help names it, or a preview of an empty folder with it runs.
inFlightOption=0
mkdir -p "$work/probe"
if env -u DISPLAY "$snipwood" --help 2>/dev/null | grep -q -- '--in-flight' ||
  env -u DISPLAY "$snipwood" --in-flight 1 --dry-run 7 "$work/probe/" '*.log' -MIN >/dev/null 2>&1; then
  inFlightOption=1
fi
rmdir "$work/probe"

# Runs a command, prints "seconds peak_kb cpu_seconds" (user and system).
measure() {
  /usr/bin/time -f '%e %M %U %S' -o "$work/time.txt" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$work/time.txt" | awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }'
}
# Snipwood lowers itself to the idle class (SCHED_IDLE) for its walk, which
# gets no time at all while other work keeps the cores busy: the preload
# keeps it at normal priority, as find and the floor run.
snip() { # DIR [LEADING_OPTION ...]
  local dir=$1
  shift
  measure env -u DISPLAY LD_PRELOAD="$keep_priority" "$snipwood" "$@" 7 "$dir/" '*.log' -MIN
}
# One program of a row on DIR, for a KIND of row: "scan" (nothing old: the
# deleting commands), "preview" (the commands that delete nothing) or "delete".
run_program() { # PROGRAM DIR KIND
  local dir=$2 preview=()
  [ "$3" = preview ] && preview=(--dry-run)
  case $1 in
  snip) snip "$dir" "${preview[@]}" ;;
  single) snip "$dir" --in-flight 1 "${preview[@]}" ;;
  find)
    if [ "$3" = preview ]; then
      measure find "$dir" -iname '*.log' -type f -mtime +7
    else
      measure find "$dir" -iname '*.log' -type f -mtime +7 -delete
    fi
    ;;
  fd)
    if [ "$3" = delete ]; then
      measure fdfind -u -t f -e log --changed-before 7d . "$dir" -X rm
    else
      measure fdfind -u -t f -e log --changed-before 7d . "$dir"
    fi
    ;;
  floor) measure "$call_floor" "$dir" 7 bare ;;
  esac
}
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b + 0 < a + 0) ? b : a }'; }
ratio() {
  case "$1$2" in *-* | *n/a*) echo "-" ;; *) awk -v a="$1" -v b="$2" \
    'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }' ;;
  esac
}
megabytes() {
  if [ "$1" = - ]; then echo -; else awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; fi
}
files_in() { find "$1" -type f | wc -l; }

# The best run of each program of the row being measured, by name:
# seconds, peak kB, CPU seconds; "-" for a program the row does not run.
declare -A bestSeconds bestPeak bestCpu filesLeft
forget_best() {
  local program
  for program in snip single find fd floor; do
    bestSeconds[$program]=-
    bestPeak[$program]=-
    bestCpu[$program]=-
    filesLeft[$program]=
  done
  if [ "$inFlightOption" = 0 ]; then bestSeconds[single]=n/a; fi
}
keep_best() { # PROGRAM SECONDS PEAK_KB CPU
  if [ "${bestSeconds[$1]}" = - ] || [ "$(min "${bestSeconds[$1]}" "$2")" = "$2" ]; then
    bestSeconds[$1]=$2
    bestPeak[$1]=$3
    bestCpu[$1]=$4
  fi
}
# The programs of a row that this build can run, in the order of round ROUND.
programs_for_round() { # ROUND PROGRAM ...
  local round=$1 kept=() program k
  shift
  for program in "$@"; do
    if [ "$program" = single ] && [ "$inFlightOption" = 0 ]; then continue; fi
    kept+=("$program")
  done
  for ((k = 0; k < ${#kept[@]}; ++k)); do
    echo "${kept[(k + round - 1) % ${#kept[@]}]}"
  done
}
# Whether the deleting programs of a row left the same files.
check_left() { # NAME
  local program first=
  for program in snip single find fd; do
    [ -n "${filesLeft[$program]}" ] || continue
    [ -n "$first" ] || first=${filesLeft[$program]}
    [ "${filesLeft[$program]}" = "$first" ] ||
      echo "  $1: files left differ: $(for p in snip single find fd; do
        [ -z "${filesLeft[$p]}" ] || printf '%s %s, ' "$p" "${filesLeft[$p]}"
      done)" >&2
  done
}

rows=()
format='%-24s %7s %7s %5s %7s %5s %7s %7s %5s %7s %7s %5s %7s %5s %8s %8s  %s'
# row NAME AIM, from the best runs kept
row() {
  local walk="-"
  [ "${bestSeconds[snip]}" = - ] ||
    walk=$(awk -v a="${bestSeconds[snip]}" -v d="$start" 'BEGIN { w = a - d; printf "%.2f", (w > 0 ? w : 0) }')
  local s=${bestSeconds[snip]} f=${bestSeconds[find]}
  # shellcheck disable=SC2059
  rows+=("$(printf "$format" "$1" "$s" "$f" "$(ratio "$s" "$f")" \
    "${bestSeconds[fd]}" "$(ratio "$s" "${bestSeconds[fd]}")" "${bestSeconds[single]}" \
    "$walk" "$(ratio "$walk" "$f")" \
    "${bestCpu[snip]}" "${bestCpu[find]}" "$(ratio "${bestCpu[snip]}" "${bestCpu[find]}")" \
    "${bestSeconds[floor]}" "$(ratio "${bestSeconds[floor]}" "$f")" \
    "$(megabytes "${bestPeak[snip]}")" "$(megabytes "${bestPeak[find]}")" "$2")")
  echo "  ${rows[-1]}" >&2
}
notes=()

fresh() { # DIR FOLDERS FILES OLD_PERCENT [LOG_PERCENT]
  rm -rf "$1"
  "$make_tree" "$1" "$2" "$3" "$4" 0 ${5:+"$5"}
  sync
  # Settled as the trees of a housekeeping run are.
  sleep 3
  find "$1" >/dev/null # the same warm caches for every run
}

# Whether the case NAME is one BENCH_ONLY asks for.
wanted() {
  [ -z "${BENCH_ONLY:-}" ] || grep -qE -- "$BENCH_ONLY" <<<"$1"
}

# Deletion: each run gets a fresh copy made just before it, so that every
# run starts from the same state (the writeback of a copy, or of a run
# before, slowed the next run by up to a fifth here); the order rotates by round.
delete_case() { # NAME FOLDERS FILES ROUNDS AIM PROGRAM ...
  local name=$1 folders=$2 files=$3 n=$4 aim=$5 tree="$work/tree" r program s sm sc
  shift 5
  wanted "$name" || return 0
  forget_best
  for ((r = 1; r <= n; ++r)); do
    for program in $(programs_for_round "$r" "$@"); do
      fresh "$tree" "$folders" "$files" 37
      read -r s sm sc < <(run_program "$program" "$tree" delete)
      keep_best "$program" "$s" "$sm" "$sc"
      if [ "$program" != floor ]; then filesLeft[$program]=$(files_in "$tree"); fi
    done
    check_left "$name"
  done
  rm -rf "$tree"
  row "$name" "$aim"
}

# Nothing old: one tree, the runs alternate. With DROP=1 the kernel's caches
# are dropped before each run.
scan_case() { # NAME FOLDERS FILES AIM PROGRAM ...
  local name=$1 folders=$2 files=$3 aim=$4 r program s sm sc
  shift 4
  wanted "$name" || return 0
  if [ "${DROP:-0}" = 1 ] && ! { sync && echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
    notes+=("$name: not measured, the kernel's caches cannot be dropped here (root only)")
    return 0
  fi
  forget_best
  fresh "$work/scan" "$folders" "$files" 0
  for ((r = 1; r <= rounds; ++r)); do
    for program in $(programs_for_round "$r" "$@"); do
      if [ "${DROP:-0}" = 1 ]; then sync && echo 3 >/proc/sys/vm/drop_caches; fi
      read -r s sm sc < <(run_program "$program" "$work/scan" scan)
      keep_best "$program" "$s" "$sm" "$sc"
    done
  done
  [ "$(files_in "$work/scan")" = "$files" ] || echo "  $name: files were deleted" >&2
  rm -rf "$work/scan"
  row "$name" "$aim"
}

# The slow store over BACKING, mounted afresh at $store, so that no run finds
# the kernel's caches of the run before; its counts go to STATS.
mount_store() { # BACKING STATS
  mkdir -p "$store"
  rm -f "$2"
  "$slow_store" --delay-ms "$slowDelay" --stats "$2" "$1" "$store"
}
# The calls the store served in the run just unmounted: "CALLS PEAK".
store_calls() { # STATS
  local waited
  for ((waited = 0; waited < 50; ++waited)); do
    [ -s "$1" ] && break
    sleep 0.1
  done
  awk '$1 == "calls" { c = $2 } $1 == "peak_in_flight" { p = $2 } END { print c + 0, p + 0 }' "$1" 2>/dev/null
}

slow_store_usable() {
  [ -x "$slow_store" ] || { notes+=("slow rows: not measured, no bench/slow_store (libfuse3-dev)"); return 1; }
  command -v fusermount3 >/dev/null || { notes+=("slow rows: not measured, no fusermount3 (fuse3)"); return 1; }
  mkdir -p "$work/probe"
  if ! mount_store "$work/probe" "$work/probe.stats" 2>"$work/mount.err"; then
    notes+=("slow rows: not measured, the slow store does not mount: $(head -n 1 "$work/mount.err")")
    return 1
  fi
  unmount_store
  rm -rf "$work/probe"
}

# That the store serves calls at once: 2,000 status reads by 1 and by 16
# threads, in one folder and spread over 16, each on a fresh mount.
store_check() {
  local threads folders took line="slow store, $slowDelay ms a call, 2,000 status reads (fresh names):"
  local -a inFolders
  mkdir -p "$work/check"
  "$make_tree" "$work/check/one" 1 2000 0
  "$make_tree" "$work/check/sixteen" 16 2000 0
  for folders in one sixteen; do
    if [ "$folders" = one ]; then
      inFolders=("$store/one/group0/folder0")
    else
      inFolders=("$store"/sixteen/group0/folder{0..15})
    fi
    line+=" in $folders folder$([ "$folders" = one ] || echo s)"
    for threads in 1 16; do
      mount_store "$work/check" "$work/check.stats"
      took=$("$parallel_stat" "$threads" "${inFolders[@]}" | awk '{ print $(NF - 3) }')
      unmount_store
      line+=" $threads thread$([ "$threads" = 1 ] || echo s) $took s,"
    done
  done
  notes+=("${line%,}")
  rm -rf "$work/check"
}

# On the slow store, every run on a fresh mount; "preview" runs share one
# backing tree, "delete" runs each get a fresh copy of it.
slow_case() { # NAME KIND AIM PROGRAM ...
  local name=$1 kind=$2 aim=$3 backing="$work/backing" r program s sm sc calls
  shift 3
  wanted "$name" || return 0
  slow_store_usable || return 0
  [ "${storeChecked:-0}" = 1 ] || { store_check; storeChecked=1; }
  forget_best
  local -A storeCalls
  mkdir -p "$backing"
  if [ "$kind" = preview ]; then fresh "$backing/tree" 200 20000 25 50; fi
  for ((r = 1; r <= slowRounds; ++r)); do
    for program in $(programs_for_round "$r" "$@"); do
      if [ "$kind" = delete ]; then fresh "$backing/tree" 200 20000 25 50; fi
      mount_store "$backing" "$work/store.stats"
      read -r s sm sc < <(run_program "$program" "$store/tree" "$kind")
      unmount_store
      calls=$(store_calls "$work/store.stats")
      echo "  $name: $program $s s, store calls and peak in flight: $calls" >&2
      keep_best "$program" "$s" "$sm" "$sc"
      storeCalls[$program]=$calls
      if [ "$kind" = delete ] && [ "$program" != floor ]; then
        filesLeft[$program]=$(files_in "$backing/tree")
      fi
    done
    if [ "$kind" = delete ]; then check_left "$name"; fi
  done
  if [ "$kind" = preview ] && [ "$(files_in "$backing/tree")" != 20000 ]; then
    echo "  $name: files were deleted" >&2
  fi
  rm -rf "$backing"
  row "$name" "$aim"
  local line="$name, store calls and the most in flight at once (last run):"
  for program in snip single find fd floor; do
    [ -z "${storeCalls[$program]:-}" ] || line+=" $program ${storeCalls[$program]% *} calls, ${storeCalls[$program]#* },"
  done
  notes+=("${line%,}")
}

echo "load before: $(cat /proc/loadavg)" >&2
# The fixed cost of a run: start-up, the 200 ms timer, the close.
mkdir -p "$work/empty"
start=999999
for ((r = 1; r <= rounds; ++r)); do
  read -r s _ _ < <(snip "$work/empty")
  start=$(min "$start" "$s")
done
rm -rf "$work/empty"

delete_case "delete 200k/1000 folders" 1000 200000 "$deleteRounds" "walk <= 1.1x" snip find floor
delete_case "delete 1M/5000 folders" 5000 1000000 "$bigDeleteRounds" "whole <= 0.8x" snip find fd floor
scan_case "scan 1M/5000 folders" 5000 1000000 "whole <= 0.5x" snip single find fd floor
DROP=1 scan_case "cold scan 200k/1000" 1000 200000 "cold cache" snip find fd floor
scan_case "scan 10k x 20 folders" 20 200000 "peak < 32 MB" snip find floor
scan_case "one folder 10k" 1 10000 "scaling" snip find floor
scan_case "one folder 100k" 1 100000 "scaling" snip find floor
scan_case "one folder 1M" 1 1000000 "whole <= 0.8x, peak <= 64 MB" snip find fd floor
slow_case "slow preview 20k/200" preview ">= 4x faster than find, < fd" snip single find fd
slow_case "slow delete 20k/200" delete ">= 4x faster than find, < fd" snip single find fd floor
echo "load after: $(cat /proc/loadavg)" >&2

echo
echo "Whole processes, best of the rounds (seconds elapsed, CPU seconds user+system, peak RSS);"
echo "'walk' is snipwood less the ${start} s of a run over an empty folder (start-up, the"
echo "designed 200 ms start, the close); floor: bench/call_floor bare (the walk's system"
echo "calls, one at a time, with no program around them); ratios against find, and"
echo "snipwood against fd; single: snipwood --in-flight 1 (n/a: the build has no such option)."
# shellcheck disable=SC2059
printf "$format\n" case snip_s find_s ratio fd_s ratio single walk_s ratio snip_cpu find_cpu ratio \
  floor_s ratio snip_MB find_MB aim
for line in "${rows[@]}"; do echo "$line"; done
for line in "${notes[@]}"; do echo "$line"; done
