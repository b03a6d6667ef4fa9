#!/usr/bin/env bash
# Tells by trying whether this machine can execute a 32-bit x86 program:
# writes a 96-byte static i386 ELF program that does nothing but exit with
# code 42 through the 32-bit system call gate, and runs it. Exit code 0 when
# it ran (and returned 42), 1 when it could not; says which on standard output.
# Needs no 32-bit library or compiler, so it answers the same before and after
# the 32-bit packages are installed.
set -u
probe=$(mktemp "${TMPDIR:-/tmp}/i386-probe.XXXXXX")
trap 'rm -f "$probe"' EXIT

# ELF header (52 bytes), one loadable read+execute segment (32 bytes), and
# the code: mov eax, 1 (exit); mov ebx, 42; int 0x80.
printf '%b' \
  '\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00' \
  '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00' \
  '\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00' \
  '\x00\x00\x00\x00' \
  '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08' \
  '\x60\x00\x00\x00\x60\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00' \
  '\xb8\x01\x00\x00\x00\xbb\x2a\x00\x00\x00\xcd\x80' >"$probe"
chmod +x "$probe"

"$probe" 2>/dev/null
status=$?
if [ "$status" = 42 ]; then
  echo "this machine executes 32-bit x86 programs"
  exit 0
fi
echo "this machine cannot execute 32-bit x86 programs (a 32-bit test program ended with $status)"
exit 1
