#!/bin/sh
# Runs one Windows test program under Wine for CTest: wine-run.sh LOADER
# PROGRAM [ARGUMENTS...]. The program's output goes through files, printed
# once it has ended. Every Wine process a test starts (the program under test,
# and the desktop process that Wine starts for the first window, which stays
# for a while after the last one closes) inherits the Unix standard output of
# the test; were that CTest's pipe, CTest would wait for the last of them to
# let go of it before it took the test for finished.
loader=$1
shift
out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
err=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
"$loader" "$@" >"$out" 2>"$err" </dev/null
status=$?
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
exit $status
