#!/usr/bin/env bash
# Tells by trying whether and how this machine executes a 32-bit x86
# program: runs a tiny one (scripts/binfmt-i386.sh) and, when it ran, asks
# binfmt_misc whether an enabled handler took it. Three answers, by exit
# code, with one line on standard output that begins with the answer and
# says why:
#   0  native: the kernel executes it itself;
#   2  emulated: it ran, handed by binfmt_misc to an emulator (the 32-bit
#      Wine runs the same way, only slower);
#   1  not at all.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/binfmt-i386.sh
. "$here/binfmt-i386.sh"

probe=$(mktemp "${TMPDIR:-/tmp}/i386-probe.XXXXXX")
trap 'rm -f "$probe"' EXIT
write_i386_probe "$probe"
"$probe" 2>/dev/null
status=$?

handler=""
if binfmt_misc_enabled && found=$(find_i386_handler); then
  read -r name state interpreter <<<"$found"
  [ "$state" = enabled ] && handler="$name ($interpreter)"
fi

if [ "$status" = 42 ]; then
  if [ -n "$handler" ]; then
    echo "emulated: 32-bit x86 programs run through the binfmt_misc handler $handler"
    exit 2
  fi
  echo "native: this machine's kernel executes 32-bit x86 programs"
  exit 0
fi
if [ -n "$handler" ]; then
  why="through the binfmt_misc handler $handler"
elif [ ! -e "$binfmt_misc_folder/register" ]; then
  why="binfmt_misc is not mounted"
else
  why="no enabled binfmt_misc handler for i386 programs"
fi
echo "not at all: a 32-bit x86 test program ended with $status ($why)"
exit 1
