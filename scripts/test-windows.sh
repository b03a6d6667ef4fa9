#!/usr/bin/env bash
# Cross-builds Snipwood for Windows and runs the Windows suite under Wine: a
# Wine prefix of its own, one Wine server for the whole suite, an Xvfb display
# for the windows, and the whole CTest suite of the Windows build. Keeps a
# picture of the finished window in the build folder.
#
# Which Windows build runs the suite is decided by trying: where this machine
# executes 32-bit x86 code, the 32-bit Snipwood.exe and its suite under the
# 32-bit Wine (build-windows/); where it cannot, the 32-bit Snipwood.exe is
# still built and its headers checked, and the suite runs from the 64-bit
# build under the 64-bit Wine (build-windows64/). SNIPWOOD_WINDOWS_64=1 takes
# the 64-bit road on any machine. On the 32-bit road the walk's tests run once
# more in a 64-bit prefix, as the 32-bit program runs on 64-bit Windows.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

if [ "${SNIPWOOD_WINDOWS_64:-0}" = 1 ]; then
  road=64
  why="SNIPWOOD_WINDOWS_64=1 asks for it"
elif probe=$("$top/scripts/can-run-i386.sh"); then
  if /usr/lib/wine/wine --version >/dev/null 2>&1; then
    road=32
    why=$probe
  else
    road=64
    why="$probe, but the 32-bit Wine loader does not start here"
  fi
else
  road=64
  why=$probe
fi

if [ "$road" = 32 ]; then
  build="$top/build-windows"
  toolchain="$top/cmake/mingw-i686.cmake"
  export WINEARCH=win32
  loader=/usr/lib/wine/wine
  server=$(command -v wineserver || true)
  compilers=(i686-w64-mingw32-g++-posix)
  echo "== Windows suite: the 32-bit build under 32-bit Wine ($why)"
else
  build="$top/build-windows64"
  toolchain="$top/cmake/mingw-x86_64.cmake"
  export WINEARCH=win64
  loader=/usr/lib/wine/wine64
  server=/usr/lib/wine/wineserver64
  compilers=(i686-w64-mingw32-g++-posix x86_64-w64-mingw32-g++-posix)
  echo "== Windows suite: the 64-bit build under 64-bit Wine ($why)"
fi

for tool in "${compilers[@]}" "$loader" "$server" Xvfb; do
  if ! command -v "$tool" >/dev/null; then
    echo "missing $tool: run scripts/install-deps.sh --tests" >&2
    exit 1
  fi
done

# The 32-bit program: PE32, i386, the GUI subsystem, system DLLs only. The
# suite's own build checks it as well where it is that build.
check_pe32_program() {
  local exe=$1 headers
  headers=$(i686-w64-mingw32-objdump -p "$exe")
  if ! grep -q "file format pei-i386" <<<"$headers" ||
    ! grep -qE "^Magic[[:space:]]+010b" <<<"$headers" ||
    ! grep -qE "^Subsystem[[:space:]]+00000002" <<<"$headers"; then
    echo "$exe is not a PE32 (i386) GUI executable" >&2
    exit 1
  fi
  if grep -i "DLL Name" <<<"$headers" |
    grep -viE "kernel32|user32|gdi32|msvcrt|advapi32|shell32|ntdll"; then
    echo "$exe needs a DLL beyond the system's own" >&2
    exit 1
  fi
  echo "$(basename "$exe"): PE32 (i386) executable for the Windows GUI subsystem, system DLLs only"
}

if [ "$road" = 64 ]; then
  echo "== Windows cross build, 32-bit program"
  cmake -S "$top" -B "$top/build-windows" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
  cmake --build "$top/build-windows" --target snipwood -j"$jobs"
  check_pe32_program "$top/build-windows/app/Snipwood.exe"
  # The suite reads this program's manifest as well as its own build's.
  export SNIPWOOD_MORE_PROGRAMS="$top/build-windows/app/Snipwood.exe"
fi

echo "== Windows cross build, the suite's build"
cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
cmake --build "$build" -j"$jobs"
if [ "$road" = 32 ]; then
  check_pe32_program "$build/app/Snipwood.exe"
else
  headers=$(x86_64-w64-mingw32-objdump -p "$build/app/Snipwood.exe")
  if ! grep -q "file format pei-x86-64" <<<"$headers" ||
    ! grep -qE "^Subsystem[[:space:]]+00000002" <<<"$headers"; then
    echo "the 64-bit Snipwood.exe is not a PE32+ (x86-64) GUI executable" >&2
    exit 1
  fi
fi

# The Windows package holds the 32-bit program.
"$top/scripts/check-windows-package.sh" "$top/build-windows"

export WINEPREFIX="$build/wineprefix"
export WINELOADER=$loader
export WINESERVER=$server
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
  "$server" -k >/dev/null 2>&1 || true
  kill "$xvfb_pid" >/dev/null 2>&1 || true
  wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done

# One server for the whole run, started before any Wine program so that none
# of them starts a short-lived one of its own: a server that ends between two
# test programs takes the prefix's services with it, and the next program
# must start them again.
mkdir -p "$WINEPREFIX"
"$server" -k >/dev/null 2>&1 || true
"$server" -w >/dev/null 2>&1 || true
"$server" -p

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== Making the Wine prefix"
  "$loader" wineboot -i >"$build/wineboot.log" 2>&1
fi
# Without this Wine stalls about 2 s whenever a visible top-level window is
# hidden or destroyed.
"$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

# A spare drive letter on a scratch folder, for the drive-root case.
drive_folder="$build/drive-s"
rm -rf "$drive_folder"
mkdir -p "$drive_folder"
ln -sfn "$drive_folder" "$WINEPREFIX/dosdevices/s:"
export SNIPWOOD_TEST_DRIVE="S:"

echo "== Tests under Wine"
rm -f "$build/tests/wine/finished-window.bmp" "$build/tests/wine/finished-window.png"
(cd "$build" && ctest --output-on-failure --no-tests=error -j"$jobs")

# The 32-bit build as it runs on 64-bit Windows (WoW64): the walk's tests once
# more, in a 64-bit prefix of their own, where System32 is redirected for a
# 32-bit program and the walk must open it as named.
if [ "$road" = 32 ] && [ -x /usr/lib/wine/wine64 ] && [ -x /usr/lib/wine/wineserver64 ]; then
  echo "== The walk's tests of the 32-bit build in a 64-bit prefix"
  (
    export WINEPREFIX="$build/wineprefix64" WINEARCH=win64 WINESERVER=/usr/lib/wine/wineserver64
    mkdir -p "$WINEPREFIX"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      /usr/lib/wine/wine64 wineboot -i >"$build/wineboot64.log" 2>&1
    fi
    ln -sfn "$drive_folder" "$WINEPREFIX/dosdevices/s:"
    status=0
    (cd "$build/tests/platform" &&
      "$top/scripts/wine-run.sh" "$loader" platform_tests.exe \
        --gtest_filter='FolderWalk*') || status=$?
    "$WINESERVER" -k >/dev/null 2>&1 || true
    exit $status
  )
fi

picture="$build/tests/wine/finished-window.bmp"
if [ -f "$picture" ] && command -v convert >/dev/null; then
  convert "$picture" "$build/tests/wine/finished-window.png"
  echo "Picture of the finished window: $build/tests/wine/finished-window.png"
fi
