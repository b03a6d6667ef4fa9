#!/bin/sh
# Runs one Windows test program under Wine for CTest: wine-run.sh LOADER
# PROGRAM [ARGUMENTS...]. The program's output goes through files, printed
# once it has ended. Every Wine process a test starts (the program under test,
# and the desktop process that Wine starts for the first window, which stays
# for a while after the last one closes) inherits the Unix standard output of
# the test; were that CTest's pipe, CTest would wait for the last of them to
# let go of it before it took the test for finished.
#
# A test program writes its first line as soon as its main() runs, so one that
# fails without a byte of output never reached it: Wine could not start it
# (seen once in some thousand starts on a loaded machine, status and cause
# unknown, as WINEDEBUG=-all keeps Wine quiet). Such a start is tried once
# more, and both outcomes are reported; a program that fails after writing
# anything fails the test at once.
loader=$1
shift
out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
err=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
"$loader" "$@" >"$out" 2>"$err" </dev/null
status=$?
if [ $status -ne 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
  echo "wine-run.sh: $* ended with status $status before writing anything; starting it once more" >&2
  "$loader" "$@" >"$out" 2>"$err" </dev/null
  status=$?
fi
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
[ $status -ne 0 ] && echo "wine-run.sh: $* ended with status $status" >&2
exit $status
