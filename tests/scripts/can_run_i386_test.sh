#!/usr/bin/env bash
# The three answers of scripts/can-run-i386.sh, with a folder standing for
# binfmt_misc: what a handler there (enabled or not, for i386 or for another
# machine, binfmt_misc switched on or off, or not mounted at all) makes of
# the probe's run. Whether the probe itself runs is this machine's own
# answer, taken first by running it alone; the expected answers follow
# from it.
# Usage: can_run_i386_test.sh SOURCE-FOLDER
set -u
source_top=${1:?usage: $0 SOURCE-FOLDER}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# shellcheck source=scripts/binfmt-i386.sh
. "$source_top/scripts/binfmt-i386.sh"
write_i386_probe "$work/probe"
"$work/probe" 2>/dev/null
probe_status=$?

entry() {
  printf '%s\ninterpreter /usr/bin/qemu-i386\nflags: POF\noffset 0\nmagic %s\nmask %s\n' "$1" "$2" \
    fffffffffffefefcfffffffffffffffffeffffff
}
i386=7f454c4601010100000000000000000002000300
x86_64=7f454c4602010100000000000000000002003e00

# check NAME MOUNTED STATUS HANDLER-STATE HANDLER-MAGIC WHEN-IT-RUNS WHEN-IT-DOES-NOT:
# the expected exit code and first word of the line where the probe runs
# here, and where it does not.
check() {
  local name=$1 folder="$work/binfmt-$RANDOM"
  mkdir -p "$folder"
  if [ "$2" = mounted ]; then
    : >"$folder/register"
    echo "$3" >"$folder/status"
    [ "$4" = - ] || entry "$4" "$5" >"$folder/qemu-i386"
  fi
  local expected=$7 seen status
  [ "$probe_status" != 42 ] || expected=$6
  seen=$(SNIPWOOD_BINFMT_MISC="$folder" bash "$source_top/scripts/can-run-i386.sh")
  status=$?
  if [ "$status ${seen%%:*}" != "$expected" ]; then
    echo "FAILED: $name: expected '$expected', seen '$status ${seen%%:*}' ($seen)"
    failures=$((failures + 1))
  else
    echo "ok: $name: $seen"
  fi
}

check "binfmt_misc not mounted" unmounted - - - "0 native" "1 not at all"
check "no handler" mounted enabled - - "0 native" "1 not at all"
check "an enabled i386 handler" mounted enabled enabled "$i386" "2 emulated" "1 not at all"
check "a disabled i386 handler" mounted enabled disabled "$i386" "0 native" "1 not at all"
check "binfmt_misc switched off" mounted disabled enabled "$i386" "0 native" "1 not at all"
check "a handler for x86-64 only" mounted enabled enabled "$x86_64" "0 native" "1 not at all"

# Where the probe does not run, the line says why.
if [ "$probe_status" != 42 ]; then
  seen=$(SNIPWOOD_BINFMT_MISC="$work/nowhere" bash "$source_top/scripts/can-run-i386.sh")
  case $seen in
  *"(binfmt_misc is not mounted)") ;;
  *)
    echo "FAILED: an unmounted binfmt_misc is not named: $seen"
    failures=$((failures + 1))
    ;;
  esac
fi

if [ "$failures" != 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "every case as expected (the probe alone ended with $probe_status here)"
