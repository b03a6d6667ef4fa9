#!/usr/bin/env bash
# Cross-builds Snipwood for 32-bit and 64-bit Windows, checks both .zip
# packages, and runs the Windows suites under Wine, each with its own Wine
# prefix, its own Wine server for the whole suite and its own CTest summary,
# on one Xvfb display for the windows, then the two .msi packages
# (scripts/test-msi.sh):
#
# 1. the whole suite of the 32-bit build under the 32-bit Wine, in a win32
#    prefix (build-windows/wineprefix);
# 2. the end-to-end tests of that 32-bit Snipwood.exe, and the tests of its
#    folder walk, once more in a win64 prefix (build-windows/wineprefix-wow64),
#    where a 32-bit program runs under WoW64 and meets file-system
#    redirection (System32 must be walked as named);
# 3. the whole suite of the 64-bit build under the 64-bit Wine, in a win64
#    prefix (build-windows64/wineprefix).
#
# The first two need a machine that runs 32-bit x86 programs, natively or
# through an emulator (scripts/can-run-i386.sh tells which; on a kernel
# without 32-bit code scripts/install-deps.sh --tests sets up the emulator
# where it can). Where it cannot, the 32-bit Snipwood.exe is still built and
# its headers checked, and the line that names the road says why the two
# 32-bit suites do not run. SNIPWOOD_WINDOWS_64=1 takes that road on any
# machine. Keeps a picture of the finished window in each build folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

set +e
probe=$("$top/scripts/can-run-i386.sh")
kind=$?
set -e
if [ "${SNIPWOOD_WINDOWS_64:-0}" = 1 ]; then
  run32=0
  why="SNIPWOOD_WINDOWS_64=1 asks for it"
elif [ "$kind" = 0 ] || [ "$kind" = 2 ]; then
  if /usr/lib/wine/wine --version >/dev/null 2>&1; then
    run32=1
  else
    run32=0
    why="${probe#*: }, but the 32-bit Wine loader does not start here"
  fi
else
  run32=0
  why="32-bit x86 programs run nowhere here: ${probe#*: }"
fi

if [ "$run32" = 1 ]; then
  if [ "$kind" = 2 ]; then
    how="emulated (${probe#*: })"
  else
    how="native (${probe#*: })"
  fi
  echo "== Windows road: the 32-bit build under the 32-bit Wine, $how;" \
    "its end-to-end tests once more under WoW64; the 64-bit build under the 64-bit Wine"
else
  echo "== Windows road: the 64-bit build under the 64-bit Wine only; the 32-bit Snipwood.exe" \
    "is built and its headers checked, but no 32-bit suite runs: $why"
fi

loader32=/usr/lib/wine/wine
loader64=/usr/lib/wine/wine64
server64=/usr/lib/wine/wineserver64
needed=(i686-w64-mingw32-g++-posix x86_64-w64-mingw32-g++-posix "$loader64" "$server64" Xvfb)
[ "$run32" = 0 ] || needed+=("$loader32")
for tool in "${needed[@]}"; do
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

build32="$top/build-windows"
build64="$top/build-windows64"
if [ "$run32" = 1 ]; then
  echo "== Windows cross build, 32-bit, with its tests"
  cmake -S "$top" -B "$build32" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
  cmake --build "$build32" -j"$jobs"
else
  echo "== Windows cross build, 32-bit, the program alone"
  cmake -S "$top" -B "$build32" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
  cmake --build "$build32" --target snipwood -j"$jobs"
fi
check_pe32_program "$build32/app/Snipwood.exe"

echo "== Windows cross build, 64-bit, with its tests"
cmake -S "$top" -B "$build64" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
cmake --build "$build64" -j"$jobs"
headers=$(x86_64-w64-mingw32-objdump -p "$build64/app/Snipwood.exe")
if ! grep -q "file format pei-x86-64" <<<"$headers" ||
  ! grep -qE "^Subsystem[[:space:]]+00000002" <<<"$headers"; then
  echo "the 64-bit Snipwood.exe is not a PE32+ (x86-64) GUI executable" >&2
  exit 1
fi
echo "Snipwood.exe: PE32+ (x86-64) executable for the Windows GUI subsystem"

echo "== Windows packages"
"$top/scripts/check-windows-package.sh" "$build32" "$build64"

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# Our own display, on the first free number from 90 up.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$build64/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"

# The Wine server of the suite that runs, if one does; stopped with it.
running_server=""
stop_server() {
  if [ -n "$running_server" ]; then
    "$running_server" -k >/dev/null 2>&1 || true
    "$running_server" -w >/dev/null 2>&1 || true
    running_server=""
  fi
}
cleanup() {
  stop_server
  kill "$xvfb_pid" >/dev/null 2>&1 || true
  wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done

failed=()

# run_suite TITLE BUILD PREFIX WINEARCH PREFIX-LOADER [CTEST-ARGUMENT...]:
# a prefix made with PREFIX-LOADER (the 64-bit one makes a win64 prefix in
# which the 32-bit loader then runs WoW64), one server for the whole suite,
# and CTest over the build's tests under the loader the build was
# configured with (cmake/mingw-common.cmake).
run_suite() {
  local title=$1 build=$2 prefix=$3 arch=$4 prefix_loader=$5
  shift 5
  echo "== $title"
  local started=$SECONDS
  export WINEPREFIX=$prefix WINEARCH=$arch WINELOADER=$prefix_loader WINESERVER=$server64
  # One server for the whole suite, started before any Wine program so that
  # none of them starts a short-lived one of its own: a server that ends
  # between two test programs takes the prefix's services with it, and the
  # next program must start them again.
  mkdir -p "$WINEPREFIX"
  "$server64" -k >/dev/null 2>&1 || true
  "$server64" -w >/dev/null 2>&1 || true
  "$server64" -p
  running_server=$server64
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the Wine prefix $WINEPREFIX ($arch)"
    "$prefix_loader" wineboot -i >"$WINEPREFIX.wineboot.log" 2>&1
  fi
  # Without this Wine stalls about 2 s whenever a visible top-level window is
  # hidden or destroyed.
  "$prefix_loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
    >/dev/null 2>&1
  # A spare drive letter on a scratch folder, for the drive-root case.
  local drive_folder="$WINEPREFIX.drive-s"
  rm -rf "$drive_folder"
  mkdir -p "$drive_folder"
  ln -sfn "$drive_folder" "$WINEPREFIX/dosdevices/s:"
  export SNIPWOOD_TEST_DRIVE="S:"
  rm -f "$build/tests/wine/finished-window.bmp" "$build/tests/wine/finished-window.png"
  if ! (cd "$build" && ctest --output-on-failure --no-tests=error -j"$jobs" "$@"); then
    failed+=("$title")
  fi
  stop_server
  echo "$title: $((SECONDS - started)) s"
  local picture="$build/tests/wine/finished-window.bmp"
  if [ -f "$picture" ] && command -v convert >/dev/null; then
    convert "$picture" "$build/tests/wine/finished-window.png"
    echo "Picture of the finished window: $build/tests/wine/finished-window.png"
  fi
}

# The numbers of the tests that the test program $2 of the build $1 holds,
# those whose names begin with $3 if given, for ctest -I: its tests are
# found as CTest starts, so only CTest knows them by number.
tests_of() {
  (cd "$1" && ctest -N -V) | awk -v program="/$2" -v prefix="${3:-}" '
    /Test command:/ { mine = index($0, program) > 0 }
    /^ *Test +#[0-9]+:/ {
      if (mine) {
        name = $0; sub(/^ *Test +#[0-9]+: */, "", name)
        if (index(name, prefix) == 1) { sub(/^ *Test +#/, ""); sub(/:.*/, ""); printf ",%s", $0 }
      }
      mine = 0
    }
  '
}

# The 64-bit build's suite reads the 32-bit program's manifest as well as
# its own (the 32-bit Wine finds no resources in a 64-bit program).
if [ "$run32" = 1 ]; then
  unset SNIPWOOD_MORE_PROGRAMS
  run_suite "Windows suite 1 of 3: the 32-bit build under the 32-bit Wine, $how" \
    "$build32" "$build32/wineprefix" win32 "$loader32"
  end_to_end=$(tests_of "$build32" wine_end_to_end_test.exe)
  walk=$(tests_of "$build32" platform_tests.exe FolderWalk)
  if [ -z "$end_to_end" ] || [ -z "$walk" ]; then
    echo "the 32-bit build lists no end-to-end or no walk tests" >&2
    failed+=("the WoW64 end-to-end and walk tests")
  else
    run_suite "Windows suite 2 of 3: the end-to-end and walk tests of the 32-bit Snipwood.exe in a win64 prefix (WoW64)" \
      "$build32" "$build32/wineprefix-wow64" win64 "$loader64" -I "0,0,0$end_to_end$walk"
  fi
  export SNIPWOOD_MORE_PROGRAMS="$build32/app/Snipwood.exe"
  run_suite "Windows suite 3 of 3: the 64-bit build under the 64-bit Wine" \
    "$build64" "$build64/wineprefix" win64 "$loader64"
else
  export SNIPWOOD_MORE_PROGRAMS="$build32/app/Snipwood.exe"
  run_suite "Windows suite: the 64-bit build under the 64-bit Wine (no 32-bit suite: $why)" \
    "$build64" "$build64/wineprefix" win64 "$loader64"
fi

echo "== Windows Installer packages: built, signed with a throw-away certificate, tried under Wine"
"$top/scripts/test-msi.sh" "$build32" "$build64" "$run32" || failed+=("the Windows Installer packages")

if [ ${#failed[@]} -gt 0 ]; then
  printf 'failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
