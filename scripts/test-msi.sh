#!/usr/bin/env bash
# Tries the two Windows Installer packages as an administrator would, after
# building them in the two Windows cross builds (the `msi` target):
#
# - their tables, read with msiinfo: the upgrade code that never changes,
#   the version, per machine into the right Program Files folder, the
#   downgrade refusal, the "Apps and features" entry, no custom actions, a
#   new product code for every build;
# - signing: a throw-away certificate made with openssl signs the program
#   as it is installed and then the package (scripts/sign-windows.sh);
#   osslsigncode verifies both, and the program msiextract takes out of the
#   package is that signed one; the .zip's program is signed too; an RFC
#   3161 timestamp comes from a throw-away server of the test's own
#   (scripts/timestamp-server.py); without a certificate one line says the
#   build is unsigned;
# - under Wine, each package in a fresh prefix of its own: installed with
#   msiexec /qn; C:\Program Files\Snipwood\Snipwood.exe trims a small tree
#   made in the prefix's drive C:; a package of a higher version made here
#   upgrades it, leaving one entry under the Uninstall key; the build's own
#   package, now the older one, is refused; msiexec /x removes all of it.
#
# The x64 package goes through the 64-bit Wine. The x86 one goes, where the
# 32-bit Wine runs (RUN32 = 1), through a win32 prefix and once more through
# a win64 prefix, where it lands in Program Files (x86) and its program runs
# under WoW64; elsewhere through the win64 prefix alone, installed, upgraded,
# refused and removed by the 64-bit msiexec, its program not run, and the
# line says so. Every check is one line beginning with "msi: " (PASS, FAIL,
# LEFT OUT); the last line counts them. Wine output goes to files.
# Usage: scripts/test-msi.sh BUILD32 BUILD64 RUN32
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# = 3 ] || {
  echo "usage: $0 WINDOWS-32-BIT-BUILD WINDOWS-64-BIT-BUILD RUN32(0|1)" >&2
  exit 2
}
build32=$(cd "$1" && pwd)
build64=$(cd "$2" && pwd)
run32=$3

loader32=/usr/lib/wine/wine
loader64=/usr/lib/wine/wine64
server64=/usr/lib/wine/wineserver64
for tool in wixl msiinfo msiextract osslsigncode openssl cmp "$loader64" "$server64"; do
  if ! command -v "$tool" >/dev/null; then
    echo "msi: missing $tool: run scripts/install-deps.sh --tests" >&2
    exit 1
  fi
done

# The upgrade codes: fixed for good, since a changed one would install a new
# version beside the old instead of over it.
declare -A upgrade_code=([x64]="{457F5115-8BFE-48DA-A532-85D661AAC900}"
  [x86]="{B0735D59-4FE5-4000-A1B9-7771438338E9}")

passed=0
failed=0
skipped=0
pass() {
  echo "msi: PASS $*"
  passed=$((passed + 1))
}
fail() {
  echo "msi: FAIL $*"
  failed=$((failed + 1))
}
skip() {
  echo "msi: LEFT OUT $*"
  skipped=$((skipped + 1))
}
# check DESCRIPTION COMMAND...: one line for the command's outcome.
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

work=$(mktemp -d "${TMPDIR:-/tmp}/snipwood-msi.XXXXXX")
xvfb_pid=""
timestamp_server=""
cleanup() {
  [ -z "$timestamp_server" ] || kill "$timestamp_server" >/dev/null 2>&1 || true
  if [ -n "${WINEPREFIX:-}" ]; then
    "$server64" -k >/dev/null 2>&1 || true
  fi
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# scripts/test-windows.sh gives its display; alone the test starts one.
if [ -z "${DISPLAY:-}" ]; then
  display=$((500 + RANDOM % 300))
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
  done
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$display"
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    sleep 0.1
  done
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build64/CMakeCache.txt")
[[ "$version" =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ ]] || {
  echo "msi: no three-number project version in $build64/CMakeCache.txt" >&2
  exit 1
}
higher="${BASH_REMATCH[1]}.${BASH_REMATCH[2]}.$((BASH_REMATCH[3] + 1))"

# --- The packages of the builds, unsigned (unless the caller's environment
# --- names a real certificate).
declare -A build_of=([x64]="$build64" [x86]="$build32")
declare -A package_of
declare -A component_kind=([x64]="64-bit" [x86]="32-bit")
for arch in x64 x86; do
  build=${build_of[$arch]}
  if ! cmake --build "$build" --target msi >"$build/msi-build.log" 2>&1; then
    fail "$arch package: the msi target failed (see $build/msi-build.log)"
    continue
  fi
  package_of[$arch]="$build/Snipwood-$version-$arch.msi"
  check "$arch package: built as $(basename "${package_of[$arch]}")" test -f "${package_of[$arch]}"
  if [ -z "${SNIPWOOD_SIGN_PFX:-}" ]; then
    check "$arch package: without a certificate the program's signing and the package's each say in one line that they are unsigned" \
      test "$(grep -c '^sign-windows: unsigned build' "$build/msi-build.log")" = 2
  fi
done
[ ${#package_of[@]} = 2 ] || {
  echo "msi: $passed passed, $failed failed"
  exit 1
}

# --- The tables.
# table_has PACKAGE TABLE LINE: the exported table holds LINE (tab-separated).
table_has() {
  msiinfo export "$1" "$2" | tr -d '\r' | grep -qxF -- "$3"
}
# rows PACKAGE TABLE: the number of rows below the three header lines.
rows() {
  msiinfo export "$1" "$2" | tail -n +4 | grep -c . || true
}
property() {
  msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' -v name="$2" '$1 == name { print $2 }'
}
tab=$'\t'
# upgrade_rows_are PACKAGE UPGRADE-CODE VERSION: the two rows of the major
# upgrade: the versions below VERSION found to be replaced (attribute 1,
# their features carried over), those above it only detected (2), which
# the launch condition then refuses.
upgrade_rows_are() {
  [ "$(msiinfo export "$1" Upgrade | tail -n +4 | tr -d '\r' | sort)" = \
    "$(printf '%s\t\t%s\t\t1\t\tWIX_UPGRADE_DETECTED\n%s\t%s\t\t\t2\t\tWIX_DOWNGRADE_DETECTED\n' \
      "$2" "$3" "$2" "$3" | sort)" ]
}
for arch in x64 x86; do
  package=${package_of[$arch]}
  if [ "$arch" = x64 ]; then
    folder=ProgramFiles64Folder template="x64;1033" component_bits=256
  else
    folder=ProgramFilesFolder template="Intel;1033" component_bits=0
  fi
  check "$arch tables: the upgrade code is ${upgrade_code[$arch]}" \
    test "$(property "$package" UpgradeCode)" = "${upgrade_code[$arch]}"
  check "$arch tables: the product version is $version" test "$(property "$package" ProductVersion)" = "$version"
  check "$arch tables: the publisher is the project's" test "$(property "$package" Manufacturer)" = "Brannock, Ostholm"
  check "$arch tables: per machine (ALLUSERS=1)" test "$(property "$package" ALLUSERS)" = 1
  check "$arch tables: ARPSIZE is the size of what it installs, in KiB" \
    test "$(property "$package" ARPSIZE)" -ge "$(($(stat -c %s "${build_of[$arch]}/msi-stage/Snipwood.exe") / 1024))"
  check "$arch tables: no custom actions" test "$(rows "$package" CustomAction)" = 0
  check "$arch tables: into $folder\\Snipwood" table_has "$package" Directory "INSTALLDIR${tab}$folder${tab}Snipwood"
  check "$arch tables: the summary's platform is $template" \
    grep -qxF "Template: $template" <(msiinfo suminfo "$package")
  check "$arch tables: the program's component is marked ${component_kind[$arch]}" test \
    "$(msiinfo export "$package" Component | tr -d '\r' | awk -F'\t' '$1 == "Program" { print $4 }')" = "$component_bits"
  check "$arch tables: an older version is found for removal, a newer one refuses the install" \
    upgrade_rows_are "$package" "${upgrade_code[$arch]}" "$version"
  check "$arch tables: the refusal's message" table_has "$package" LaunchCondition \
    "NOT WIX_DOWNGRADE_DETECTED${tab}A newer version of Snipwood is already installed: remove it first to install this older one."
  check "$arch tables: the program, the README and the three examples" \
    test "$(msiinfo export "$package" File | tail -n +4 | cut -f3 | sort | tr '\n' ' ')" = \
    "README.md Snipwood-task.xml Snipwood.exe install-msi.cmd schtasks.cmd "
done
# A package made again from the same files has a product code of its own.
"$top/scripts/make-msi.sh" "$build64/msi-stage" x64 "$version" "$work/again.msi" >"$work/again.log" 2>&1
check "x64 tables: every build has a new product code" \
  test "$(property "$work/again.msi" ProductCode)" != "$(property "${package_of[x64]}" ProductCode)"

# A version Windows Installer cannot compare, or another processor, makes
# no package.
for refused in "x64 1.0" "x64 1.0.0.7" "x64 256.0.0" "arm64 $version"; do
  read -r refused_arch refused_version <<<"$refused"
  check "make-msi: $refused_arch $refused_version is refused and makes no package" bash -c '
    ! "$1" "$2" "$3" "$4" "$5" >/dev/null 2>&1 && [ ! -e "$5" ]' \
    _ "$top/scripts/make-msi.sh" "$build64/msi-stage" "$refused_arch" "$refused_version" "$work/refused.msi"
done

# --- Signing with a throw-away certificate, through the same install step
# --- and package build as the msi target.
signer="$work/signer"
mkdir -p "$signer"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$signer/key.pem" -out "$signer/cert.pem" -days 2 \
  -subj "/CN=Snipwood test signer" -addext "extendedKeyUsage=codeSigning" \
  -addext "keyUsage=digitalSignature" >"$signer/openssl.log" 2>&1
openssl pkcs12 -export -inkey "$signer/key.pem" -in "$signer/cert.pem" -out "$signer/signer.pfx" \
  -passout pass:throw-away >>"$signer/openssl.log" 2>&1
verify() {
  osslsigncode verify -CAfile "$signer/cert.pem" -in "$1" >"$1.verify" 2>&1 &&
    grep -q "Message digest algorithm *: SHA256" "$1.verify"
}
for arch in x64 x86; do
  build=${build_of[$arch]}
  stage="$work/signed-stage-$arch"
  signed="$work/signed-$arch.msi"
  if ! SNIPWOOD_SIGN_PFX="$signer/signer.pfx" SNIPWOOD_SIGN_PASSWORD=throw-away \
    cmake --install "$build" --prefix "$stage" --strip >"$work/signed-install-$arch.log" 2>&1 ||
    ! SNIPWOOD_SIGN_PFX="$signer/signer.pfx" SNIPWOOD_SIGN_PASSWORD=throw-away \
      "$top/scripts/make-msi.sh" "$stage" "$arch" "$version" "$signed" >"$work/signed-msi-$arch.log" 2>&1; then
    fail "$arch signing: signing with a throw-away certificate failed: $(cat "$work"/signed-*-"$arch".log)"
    continue
  fi
  check "$arch signing: the installed program has a SHA-256 Authenticode signature that verifies" \
    verify "$stage/Snipwood.exe"
  check "$arch signing: the package has a SHA-256 Authenticode signature that verifies" verify "$signed"
  mkdir -p "$work/extracted-$arch"
  msiextract -C "$work/extracted-$arch" "$signed" >/dev/null
  inside=$(find "$work/extracted-$arch" -name Snipwood.exe)
  check "$arch signing: the package's program is the signed one" cmp -s "$inside" "$stage/Snipwood.exe"
  check "$arch signing: the unsigned package's program does not verify" \
    bash -c '! osslsigncode verify -CAfile "$1" -in "$2" >/dev/null 2>&1' _ "$signer/cert.pem" \
    "${build_of[$arch]}/msi-stage/Snipwood.exe"
done
# The .zip's program is signed by the same install step, as cpack runs it.
zip_out="$work/signed-zip"
if SNIPWOOD_SIGN_PFX="$signer/signer.pfx" SNIPWOOD_SIGN_PASSWORD=throw-away \
  cpack -G ZIP -B "$zip_out" --config "$build64/CPackConfig.cmake" >"$work/signed-zip.log" 2>&1 &&
  unzip -q -d "$zip_out/unpacked" "$zip_out"/Snipwood-*-win64.zip; then
  check "x64 signing: the .zip's program has a SHA-256 Authenticode signature that verifies" \
    verify "$(find "$zip_out/unpacked" -name Snipwood.exe)"
else
  fail "x64 signing: cpack made no signed .zip: $(tr '\n' ' ' <"$work/signed-zip.log")"
fi
# An RFC 3161 timestamp from a throw-away timestamp server of our own
# (openssl ts behind scripts/timestamp-server.py), on the program and on the
# package, verified against that server's certificate.
timestamps="$work/timestamps"
mkdir -p "$timestamps"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$timestamps/tsa.key" -out "$timestamps/tsa.pem" \
  -days 2 -subj "/CN=Snipwood test timestamps" -addext "extendedKeyUsage=critical,timeStamping" \
  -addext "keyUsage=critical,digitalSignature" >"$timestamps/openssl.log" 2>&1
echo 01 >"$timestamps/serial"
cat >"$timestamps/tsa.cnf" <<EOF_CONFIG
[ tsa ]
default_tsa = tsa_config
[ tsa_config ]
serial = $timestamps/serial
crypto_device = builtin
signer_cert = $timestamps/tsa.pem
signer_key = $timestamps/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
EOF_CONFIG
python3 "$top/scripts/timestamp-server.py" "$timestamps/tsa.cnf" "$timestamps/port" \
  >"$timestamps/server.log" 2>&1 &
timestamp_server=$!
for _ in $(seq 50); do
  [ -s "$timestamps/port" ] && break
  sleep 0.1
done
cp "$build64/msi-stage/Snipwood.exe" "$timestamps/Snipwood.exe"
cp "${package_of[x64]}" "$timestamps/Snipwood.msi"
if SNIPWOOD_SIGN_PFX="$signer/signer.pfx" SNIPWOOD_SIGN_PASSWORD=throw-away \
  SNIPWOOD_SIGN_TIMESTAMP="http://127.0.0.1:$(cat "$timestamps/port" 2>/dev/null)/" \
  "$top/scripts/sign-windows.sh" "$timestamps/Snipwood.exe" "$timestamps/Snipwood.msi" \
  >"$timestamps/sign.log" 2>&1; then
  for file in Snipwood.exe Snipwood.msi; do
    check "signing: $file has an RFC 3161 timestamp from the server named, and it verifies" bash -c '
      osslsigncode verify -CAfile "$1" -TSA-CAfile "$2" -in "$3" >"$3.verify" 2>&1 &&
        grep -q "Timestamp Server Signature verification: ok" "$3.verify" &&
        grep -q "Issuer: /CN=Snipwood test timestamps" "$3.verify"' \
      _ "$signer/cert.pem" "$timestamps/tsa.pem" "$timestamps/$file"
  done
else
  fail "signing: with a timestamp server the signing failed: $(tr '\n' ' ' <"$timestamps/sign.log")"
fi
kill "$timestamp_server" 2>/dev/null || true
wait "$timestamp_server" 2>/dev/null || true
timestamp_server=""

# A wrong password, and a timestamp server that does not answer, sign
# nothing and leave the file as it was.
cp "$build64/msi-stage/Snipwood.exe" "$work/untouched.exe"
check "signing: a wrong password fails and leaves the program unsigned" bash -c '
  ! SNIPWOOD_SIGN_PFX="$1" SNIPWOOD_SIGN_PASSWORD=wrong "$2" "$3" >/dev/null 2>&1 && cmp -s "$3" "$4"' \
  _ "$signer/signer.pfx" "$top/scripts/sign-windows.sh" "$work/untouched.exe" "$build64/msi-stage/Snipwood.exe"
check "signing: a timestamp server that does not answer fails the signing (RFC 3161 asked for)" bash -c '
  ! SNIPWOOD_SIGN_PFX="$1" SNIPWOOD_SIGN_PASSWORD=throw-away SNIPWOOD_SIGN_TIMESTAMP=http://127.0.0.1:9/ \
    "$2" "$3" >/dev/null 2>&1 && cmp -s "$3" "$4"' \
  _ "$signer/signer.pfx" "$top/scripts/sign-windows.sh" "$work/untouched.exe" "$build64/msi-stage/Snipwood.exe"

# --- Under Wine.
# entries: the entries named Snipwood under the Uninstall key, in both the
# 64-bit view and the 32-bit one (WOW6432Node, where a 64-bit Windows keeps
# those of 32-bit packages), as one "version" line each.
entries() {
  : >"$try/uninstall.txt"
  local key
  for key in 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
    'HKLM\Software\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall'; do
    "$loader" reg query "$key" /s >>"$try/uninstall.txt" 2>&1 || true
  done
  tr -d '\r' <"$try/uninstall.txt" | awk '
    /^HKEY/ { if (name == "Snipwood") print version; name = ""; version = "" }
    $1 == "DisplayName" { name = $3 }
    $1 == "DisplayVersion" { version = $3 }
    END { if (name == "Snipwood") print version }'
}
# The key of the entry named Snipwood that entries last read.
entry_key() {
  tr -d '\r' <"$try/uninstall.txt" | awk '
    /^HKEY/ { key = $0 }
    $1 == "DisplayName" && $3 == "Snipwood" { print key }'
}
uninstall_value() {
  tr -d '\r' <"$try/uninstall.txt" | awk -v key="$1" '$1 == key { sub(/^ *[^ ]+ +[^ ]+ +/, ""); print; exit }'
}
# msiexec ARGUMENT...: its Unix exit status, which holds the low byte of
# the Windows one (1603 ends as 67).
msiexec() {
  local status=0
  "$loader" msiexec "$@" >>"$try/msiexec.out" 2>&1 || status=$?
  return "$status"
}

# try_package TITLE PACKAGE ARCH PREFIX-ARCH LOADER PROGRAM-FOLDER RUN
try_package() {
  local title=$1 package=$2 arch=$3 prefix_arch=$4 folder=$6 run=$7
  loader=$5
  try="$work/try-$title"
  mkdir -p "$try"
  local prefix="${build_of[$arch]}/msi-wineprefix-$prefix_arch"
  rm -rf "$prefix"
  mkdir -p "$prefix"
  export WINEPREFIX=$prefix WINEARCH=$prefix_arch WINELOADER=$loader WINESERVER=$server64
  "$server64" -p
  if ! "$loader" wineboot -i >"$prefix.wineboot.log" 2>&1; then
    fail "$title: the fresh prefix could not be made (see $prefix.wineboot.log)"
    "$server64" -k >/dev/null 2>&1 || true
    return
  fi
  local drive_c="$prefix/drive_c"
  local installed="$drive_c/$folder"
  local windows_folder="C:\\${folder//\//\\}"
  cp "$package" "$drive_c/snipwood.msi"
  if ! "$top/scripts/make-msi.sh" "${build_of[$arch]}/msi-stage" "$arch" "$higher" \
    "$drive_c/snipwood-higher.msi" >"$try/make-higher.log" 2>&1; then
    fail "$title: no package of version $higher: $(cat "$try/make-higher.log")"
  fi

  local status=0
  msiexec /i 'C:\snipwood.msi' /qn /l*v 'C:\install.log' || status=$?
  check "$title: msiexec /i /qn installs silently (exit $status)" test "$status" = 0
  check "$title: $windows_folder holds Snipwood.exe, README.md and the examples" bash -c '
    for part in Snipwood.exe README.md examples/schtasks.cmd examples/Snipwood-task.xml examples/install-msi.cmd; do
      [ -f "$1/$part" ] || exit 1
    done' _ "$installed"
  check "$title: the installed Snipwood.exe is the build's" cmp -s "$installed/Snipwood.exe" \
    "${build_of[$arch]}/msi-stage/Snipwood.exe"
  check "$title: one entry under the Uninstall key, version $version" test "$(entries)" = "$version"
  if [ "$arch/$prefix_arch" = x86/win64 ]; then
    check "$title: the entry is in the 32-bit view of the registry (WOW6432Node)" \
      grep -q '\\WOW6432Node\\' <<<"$(entry_key)"
  fi
  check "$title: the entry names the publisher and the size" bash -c '
    [ "$1" = "Brannock, Ostholm" ] && [ "$2" -gt 0 ]' _ "$(uninstall_value Publisher)" "$(uninstall_value Size)"

  if [ "$run" = 1 ]; then
    local tree="$drive_c/msi-trim"
    mkdir -p "$tree/sub"
    echo old >"$tree/old.log"
    echo old >"$tree/sub/old.log"
    echo new >"$tree/new.log"
    echo old >"$tree/old.txt"
    touch -d '30 days ago' "$tree/old.log" "$tree/sub/old.log" "$tree/old.txt"
    status=0
    "$loader" "$windows_folder\\Snipwood.exe" --log 'C:\msi-trim.log' 7 'C:\msi-trim\' '*.log' -MIN \
      >"$try/run.out" 2>&1 || status=$?
    check "$title: $windows_folder\\Snipwood.exe trims a small tree (exit $status)" bash -c '
      [ "$1" = 0 ] && [ ! -e "$2/old.log" ] && [ ! -e "$2/sub/old.log" ] && [ -f "$2/new.log" ] &&
        [ -f "$2/old.txt" ] && grep -q "2 files deleted" "$3"' _ "$status" "$tree" "$drive_c/msi-trim.log"
  else
    skip "$title: running the 32-bit Snipwood.exe over a tree (this road runs no 32-bit Wine)"
  fi

  status=0
  msiexec /i 'C:\snipwood-higher.msi' /qn /l*v 'C:\upgrade.log' || status=$?
  check "$title: a package of version $higher upgrades it silently (exit $status)" test "$status" = 0
  check "$title: after the upgrade one entry is left, version $higher" test "$(entries)" = "$higher"
  check "$title: after the upgrade Snipwood.exe is in place" test -f "$installed/Snipwood.exe"

  status=0
  msiexec /i 'C:\snipwood.msi' /qn /l*v 'C:\downgrade.log' || status=$?
  check "$title: the older package ($version) is refused (exit $status, 1603 in Windows' terms)" \
    test "$status" = $((1603 % 256))
  check "$title: the refusal is the downgrade's" grep -q "WIX_DOWNGRADE_DETECTED = {" "$drive_c/downgrade.log"
  check "$title: after the refusal one entry is left, version $higher" test "$(entries)" = "$higher"

  status=0
  msiexec /x 'C:\snipwood-higher.msi' /qn /l*v 'C:\remove.log' || status=$?
  check "$title: msiexec /x /qn removes it silently (exit $status)" test "$status" = 0
  check "$title: $windows_folder is gone" test ! -e "$installed"
  check "$title: no entry left under the Uninstall key" test -z "$(entries)"
  "$server64" -k >/dev/null 2>&1 || true
  "$server64" -w >/dev/null 2>&1 || true
}

if [ "$run32" = 1 ] && ! "$loader32" --version >/dev/null 2>&1; then
  run32=0
fi
if [ "$run32" = 1 ]; then
  echo "msi: the x64 package under the 64-bit Wine; the x86 package under the 32-bit Wine and under WoW64"
else
  echo "msi: the x64 package under the 64-bit Wine; the x86 package under the 64-bit Wine only," \
    "where it is installed, upgraded, refused and removed but its program not run (this road runs no 32-bit Wine)"
fi
try_package "x64 package, win64 prefix" "${package_of[x64]}" x64 win64 "$loader64" "Program Files/Snipwood" 1
if [ "$run32" = 1 ]; then
  try_package "x86 package, win32 prefix" "${package_of[x86]}" x86 win32 "$loader32" "Program Files/Snipwood" 1
  try_package "x86 package, win64 prefix (WoW64)" "${package_of[x86]}" x86 win64 "$loader64" \
    "Program Files (x86)/Snipwood" 1
else
  try_package "x86 package, win64 prefix" "${package_of[x86]}" x86 win64 "$loader64" \
    "Program Files (x86)/Snipwood" 0
fi

echo "msi: the packages built, checked and tried in $SECONDS s"
echo "msi: $passed passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ]
