#!/bin/sh
# check_walls.sh ROOT: fails, naming file and line, when the program's own
# code under ROOT (app/, scanner/, support/, the class library's core,
# platform/vcl/*.cpp and *.h, the header of the wildcard matcher that
# both builds share, platform/Wildcard.h, and the line escapes,
# platform/LineEscapes.*) includes a POSIX or toolkit
# header, a header of the POSIX layer, or <windows.h>. That code reaches
# the system only through the Win32 subset (win32.h) and the class library;
# the POSIX layer (platform/posix) and the Linux widgetsets
# (platform/vcl/console, fltk) are the only code that may include these.
root=${1:?usage: check_walls.sh ROOT}

# One extended regular expression per kind of header that is walled off.
forbidden='
[<"](unistd|fcntl|dirent|pthread|dlfcn|poll|termios|spawn|pwd|grp|link|sched|syslog)\.h[>"]
[<"]sys/
[<"](FL|X11|gtk|gdk|glib|Qt[A-Za-z]*)/
[<"](windows|winbase|winuser)\.h[>"]
posix_host\.h
[<"](\.\./)*posix/
'

files=$(
  for folder in app scanner support; do
    [ -d "$root/$folder" ] && find "$root/$folder" -type f \( -name '*.cpp' -o -name '*.h' \)
  done
  find "$root/platform/vcl" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null
  [ -f "$root/platform/Wildcard.h" ] && echo "$root/platform/Wildcard.h"
  [ -f "$root/platform/LineEscapes.h" ] && echo "$root/platform/LineEscapes.h"
  [ -f "$root/platform/LineEscapes.cpp" ] && echo "$root/platform/LineEscapes.cpp"
)
if [ -z "$files" ]; then
  echo "check_walls.sh: no sources under $root" >&2
  exit 2
fi

found=0
echo "$forbidden" | while IFS= read -r pattern; do
  [ -n "$pattern" ] || continue
  # shellcheck disable=SC2086 # the names hold no blanks
  grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*$pattern" $files
done >"${TMPDIR:-/tmp}/check_walls.$$" || true
if [ -s "${TMPDIR:-/tmp}/check_walls.$$" ]; then
  echo "includes past the platform layer's walls:"
  sed "s|^$root/||" "${TMPDIR:-/tmp}/check_walls.$$"
  found=1
fi
rm -f "${TMPDIR:-/tmp}/check_walls.$$"
[ "$found" = 0 ] && echo "no include past the walls in $(echo "$files" | wc -l) files"
exit "$found"
