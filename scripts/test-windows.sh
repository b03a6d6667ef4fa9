#!/usr/bin/env bash
# Cross-builds Snipwood for 32-bit Windows and runs its tests under Wine: a
# 32-bit Wine prefix of its own, an Xvfb display for the windows, the whole
# CTest suite of the Windows build, and a check that Snipwood.exe is a PE32
# GUI executable. Keeps a picture of the finished window in the build folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-windows"
jobs=$(nproc)

for tool in i686-w64-mingw32-g++-posix wine wineserver wineboot Xvfb; do
  if ! command -v "$tool" >/dev/null; then
    echo "missing $tool: run scripts/install-deps.sh --tests" >&2
    exit 1
  fi
done

mkdir -p "$build"
export WINEARCH=win32
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# Our own display, on the first free number from 90 up.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$build/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"

cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb_pid" >/dev/null 2>&1 || true
  wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== Making the Wine prefix"
  wineboot -i >"$build/wineboot.log" 2>&1
  wineserver -w
fi
# Without this Wine stalls about 2 s whenever a visible top-level window is
# hidden or destroyed.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

# A spare drive letter on a scratch folder, for the drive-root case.
drive_folder="$build/drive-s"
rm -rf "$drive_folder"
mkdir -p "$drive_folder"
ln -sfn "$drive_folder" "$WINEPREFIX/dosdevices/s:"
export SNIPWOOD_TEST_DRIVE="S:"

# One server for the whole run, instead of one per test program.
wineserver -p >/dev/null 2>&1 || true  # already running is fine

echo "== Windows cross build"
cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$jobs"

exe="$build/app/Snipwood.exe"
headers=$(i686-w64-mingw32-objdump -p "$exe")
if ! grep -q "file format pei-i386" <<<"$headers" ||
  ! grep -qE "^Magic[[:space:]]+010b" <<<"$headers" ||
  ! grep -qE "^Subsystem[[:space:]]+00000002" <<<"$headers"; then
  echo "Snipwood.exe is not a PE32 (i386) GUI executable" >&2
  exit 1
fi
echo "Snipwood.exe: PE32 (i386) executable for the Windows GUI subsystem"
if grep -i "DLL Name" <<<"$headers" |
  grep -viE "kernel32|user32|gdi32|msvcrt|advapi32|shell32|ntdll"; then
  echo "Snipwood.exe needs a DLL beyond the system's own" >&2
  exit 1
fi

echo "== Tests under Wine"
rm -f "$build/tests/wine/finished-window.bmp" "$build/tests/wine/finished-window.png"
(cd "$build" && ctest --output-on-failure -j"$jobs")

picture="$build/tests/wine/finished-window.bmp"
if [ -f "$picture" ] && command -v convert >/dev/null; then
  convert "$picture" "$build/tests/wine/finished-window.png"
  echo "Picture of the finished window: $build/tests/wine/finished-window.png"
fi
