#!/usr/bin/env bash
# Tests what Snipwood ships as: the console-only build (no FLTK, no X11)
# with its tests and its package's dependencies; then the Debian package of
# the full build in build/, installed with dpkg, tried (snipwood --version,
# man -w snipwood, the manual page, a preview, the cron example's line with
# its log read back and its line with --exclude, systemd-analyze verify on
# the installed unit files) and removed again,
# leaving none of its files behind.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

fail() {
  echo "test-package: $*" >&2
  exit 1
}

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps objdump man systemd-analyze; do
  command -v "$tool" >/dev/null || fail "missing $tool: run scripts/install-deps.sh --tests"
done

# The Depends field of the one .deb in a build folder, made afresh.
make_deb() {
  rm -f "$1"/snipwood_*.deb
  (cd "$1" && cpack -G DEB >/dev/null)
  local debs=("$1"/snipwood_*.deb)
  [ -f "${debs[0]}" ] || fail "cpack made no .deb in $1"
  echo "${debs[0]}"
}

echo "== Console-only build"
console="$top/build-console"
cmake -S "$top" -B "$console" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSNIPWOOD_FLTK=OFF >/dev/null
cmake --build "$console" -j"$jobs"
(cd "$console" && ctest --output-on-failure -j"$jobs" --no-tests=error)
needed=$(objdump -p "$console/app/snipwood" | awk '/NEEDED/ { print $2 }')
if grep -qiE 'fltk|libx' <<<"$needed"; then
  fail "the console-only program links $(grep -iE 'fltk|libx' <<<"$needed" | tr '\n' ' ')"
fi
console_deb=$(make_deb "$console")
console_depends=$(dpkg-deb -f "$console_deb" Depends)
grep -q 'libc6' <<<"$console_depends" || fail "no library dependencies: $console_depends"
if grep -qiE 'fltk|libx' <<<"$console_depends"; then
  fail "the console-only package depends on $console_depends"
fi
echo "console-only: links $(tr '\n' ' ' <<<"$needed"); depends on $console_depends"

echo "== Debian package"
build="$top/build"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs"
deb=$(make_deb "$build")
version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libfltk1.3' <<<"$depends" || fail "the dependencies do not come from the libraries: $depends"
echo "$(basename "$deb"): depends on $depends"

if dpkg -s snipwood 2>/dev/null | grep -q '^Status: install ok installed'; then
  fail "a snipwood package is installed already; remove it first (dpkg -r snipwood)"
fi
# The package's own files, as installed paths.
mapfile -t files < <(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' | grep -v '/$')

installed=0
remove() {
  if [ "$installed" = 1 ]; then
    as_root dpkg -P snipwood >/dev/null 2>&1 || true
  fi
}
trap remove EXIT

as_root dpkg -i "$deb"
installed=1

[ "$(command -v snipwood)" = /usr/bin/snipwood ] || fail "snipwood is not /usr/bin/snipwood"
[ "$(snipwood --version)" = "Snipwood $version" ] || fail "snipwood --version: $(snipwood --version)"
[ "$(man -w snipwood)" = /usr/share/man/man1/snipwood.1.gz ] || fail "man -w snipwood: $(man -w snipwood)"
MANWIDTH=80 man snipwood 2>/dev/null | grep -q -- '--dry-run' || fail "man snipwood shows no options"

examples=/usr/share/doc/snipwood/examples
verified=$(systemd-analyze verify "$examples/snipwood-trim.service" "$examples/snipwood-trim.timer" 2>&1) ||
  fail "systemd-analyze verify: $verified"
[ -z "$verified" ] || fail "systemd-analyze verify: $verified"
echo "systemd-analyze verify: snipwood-trim.service and snipwood-trim.timer accepted"

# The installed program on a real tree, by the cron example's own line.
scratch=$(mktemp -d)
mkdir -p "$scratch/logfiles/sub"
touch -d 2001-03-04 "$scratch/logfiles/trace-0101.log" "$scratch/logfiles/sub/trace-0102.log" \
  "$scratch/logfiles/other.txt"
touch "$scratch/logfiles/trace-today.log"
preview=$(env -u DISPLAY snipwood --dry-run 7 "$scratch/logfiles/" 'trace*.log' -MIN)
[ "$(head -n 1 <<<"$preview")" = "Preview:   would delete files in:   $scratch/logfiles/   matching" ] ||
  fail "the preview's first line: $(head -n 1 <<<"$preview")"
[ "$(tail -n 1 <<<"$preview")" = "2 files would be deleted" ] || fail "the preview: $preview"
# The cron example's line, its folder and its log moved to the scratch tree;
# and the commented line with --exclude beside it, on a tree of its own.
cron_line=$(grep -v '^#' "$examples/snipwood.cron")
[ "$(wc -l <<<"$cron_line")" = 1 ] || fail "the cron example has not one line: $cron_line"
grep -q -- '--log /var/log/snipwood.log ' <<<"$cron_line" || fail "the cron example's line has no --log: $cron_line"
cron_command=$(cut -d' ' -f7- <<<"$cron_line")
cron_command=${cron_command//\/srv\/relay\/logfiles\//$scratch/logfiles/}
cron_command=${cron_command//\/var\/log\/snipwood.log/$scratch/snipwood.log}
env -u DISPLAY sh -c "$cron_command" >/dev/null || fail "the cron example's line ended with $?"
[ "$(cd "$scratch/logfiles" && find . -type f | sort | tr '\n' ' ')" = "./other.txt ./trace-today.log " ] ||
  fail "the cron example's line left $(cd "$scratch/logfiles" && find . -type f | tr '\n' ' ')"
# The log read back: every line begins with its UTC time; the start with the
# arguments, the two deletions in the walk's order, the end with exit code 0.
stamp='[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z'
[ "$(wc -l <"$scratch/snipwood.log")" = 4 ] || fail "the log: $(cat "$scratch/snipwood.log")"
grep -vqE "^$stamp " "$scratch/snipwood.log" && fail "a log line without its time: $(cat "$scratch/snipwood.log")"
log_texts=$(sed -E "s/^$stamp //" "$scratch/snipwood.log")
expected_texts="Snipwood $version started: --log $scratch/snipwood.log 7 $scratch/logfiles/ trace*.log -MIN; deciding by the last-write time
deleted $scratch/logfiles/trace-0101.log
deleted $scratch/logfiles/sub/trace-0102.log"
[ "$(head -n 3 <<<"$log_texts")" = "$expected_texts" ] || fail "the log's lines: $log_texts"
tail -n 1 <<<"$log_texts" | grep -qE '^2 files deleted; [0-9]+\.[0-9]{3} seconds; exit code 0$' ||
  fail "the log's last line: $(tail -n 1 <<<"$log_texts")"

exclude_command=$(grep '^#15 3 ' "$examples/snipwood.cron" | cut -d' ' -f7-)
grep -q -- "--exclude" <<<"$exclude_command" || fail "the cron example has no line with --exclude"
mkdir -p "$scratch/excluding/archive" "$scratch/excluding/sub"
touch -d 2001-03-04 "$scratch/excluding/trace-1.log" "$scratch/excluding/archive/trace-2.log" \
  "$scratch/excluding/sub/trace-3-keep.log" "$scratch/excluding/sub/trace-4.log"
exclude_command=${exclude_command//\/srv\/relay\/logfiles\//$scratch/excluding/}
exclude_command=${exclude_command//\/var\/log\/snipwood.log/$scratch/excluding.log}
env -u DISPLAY sh -c "$exclude_command" >/dev/null || fail "the line with --exclude ended with $?"
[ "$(cd "$scratch/excluding" && find . -type f | sort | tr '\n' ' ')" = "./archive/trace-2.log ./sub/trace-3-keep.log " ] ||
  fail "the line with --exclude left $(cd "$scratch/excluding" && find . -type f | tr '\n' ' ')"
rm -rf "$scratch"
echo "the installed snipwood previews and runs the cron example's lines, its log read back"

as_root dpkg -r snipwood >/dev/null
for file in "${files[@]}"; do
  [ ! -e "$file" ] || fail "$file is still there after dpkg -r"
done
[ ! -e /usr/share/doc/snipwood ] || fail "/usr/share/doc/snipwood is still there after dpkg -r"
# Without configuration files nothing is left to purge; with some, purge them.
if [ "$(dpkg-query -W -f='${db:Status-Status}' snipwood 2>/dev/null)" = config-files ]; then
  as_root dpkg -P snipwood >/dev/null
fi
installed=0
status=$(dpkg-query -W -f='${db:Status-Status}' snipwood 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "dpkg still has snipwood as $status"
echo "installed, tried and removed: ${#files[@]} files, none left"
