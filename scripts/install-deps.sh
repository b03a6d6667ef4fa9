#!/usr/bin/env bash
# Installs the Debian packages that building Snipwood needs; with --tests,
# also those that its tests need: Xvfb and X tools, the Windows cross
# compilers for 32-bit and 64-bit Windows, the 64-bit Wine, for the package
# tests dpkg-dev, man-db, systemd, xmllint and unzip, for the Windows
# Installer packages wixl, msitools, osslsigncode and openssl, for the slow
# store of the bench and its test FUSE 3 (fuse3, libfuse3-dev, pkg-config)
# and fd (fd-find) to time against; and the 32-bit Wine
# wherever 32-bit x86 programs can be made to run:
#
# - where the kernel executes them (scripts/can-run-i386.sh answers native,
#   or emulated when this was done before), the i386 architecture and
#   wine32:i386;
# - where it does not, first the emulator: binfmt_misc mounted, qemu-user
#   from the backports suite of this Debian release (its own qemu is too
#   old to run Wine), and a binfmt_misc handler that hands i386 programs to
#   it, registered before wine32:i386 is installed, as the i386 packages'
#   install scripts run under it.
#
# Every step looks first and changes only what is missing, so a second run
# changes nothing and says so. A step that is refused (binfmt_misc cannot be
# mounted, no qemu recent enough) is named on one line, and the Windows
# tests keep to the 64-bit build: no failure.
#
# SNIPWOOD_APT_ETC names another folder for /etc/apt, and
# SNIPWOOD_BINFMT_MISC another for binfmt_misc, for the script's own test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/binfmt-i386.sh
. "$top/scripts/binfmt-i386.sh"
apt_etc=${SNIPWOOD_APT_ETC:-/etc/apt}

# The oldest qemu seen to run Wine: Debian 12's own 7.2 stops it with
# "failed to map the shared user data", as it takes MAP_FIXED_NOREPLACE
# mappings for hints; 10 from the backports suite runs it.
qemu_least_major=10

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

say() {
  echo "install-deps: $*"
}

build_packages=(cmake g++ make libfltk1.3-dev)
test_packages=(libgtest-dev googletest xvfb xauth xdotool x11-utils imagemagick twm
  mingw-w64 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64
  findutils time dpkg-dev man-db groff-base systemd libxml2-utils unzip binutils
  wixl msitools osslsigncode openssl fuse3 libfuse3-dev pkg-config fd-find)

export DEBIAN_FRONTEND=noninteractive
changed=0
# The package lists are read again once sources or architectures change.
lists_fresh=0
refresh_lists() {
  if [ "$lists_fresh" = 0 ]; then
    as_root apt-get update
    lists_fresh=1
  fi
}

installed() {
  dpkg -s "$1" >/dev/null 2>&1
}

wanted=("${build_packages[@]}")
[ "${1:-}" = "--tests" ] && wanted+=("${test_packages[@]}")
missing=()
for package in "${wanted[@]}"; do
  installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  refresh_lists
  as_root apt-get install -y "${missing[@]}"
  changed=1
fi

# The build alone (scripts/run.sh, before every run) stays quiet.
[ "${1:-}" = "--tests" ] || exit 0

# The release's backports suite, from the same place and with the same key
# as the release's own suite; added next to the machine's other sources.
backports_suite() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] && echo "$codename-backports"
}

add_backports() {
  local suite=$1 uris key
  if cat "$apt_etc/sources.list" "$apt_etc"/sources.list.d/*.list \
    "$apt_etc"/sources.list.d/*.sources 2>/dev/null | grep -v '^[[:space:]]*#' | grep -qw -- "$suite"; then
    return 0
  fi
  # The first deb822 stanza (or one-line entry) that holds the release's suite.
  local release=${suite%-backports}
  uris=$(awk -v release="$release" '
    FNR == 1 || /^[[:space:]]*$/ { if (found && uris != "") { print uris; exit } uris = ""; found = 0; next }
    /^URIs:/ { uris = $2 }
    /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == release) found = 1 }
    END { if (found && uris != "") print uris }
  ' "$apt_etc"/sources.list.d/*.sources 2>/dev/null | head -n 1)
  key=$(awk -v uris="$uris" '
    FNR == 1 || /^[[:space:]]*$/ { seen = 0 }
    /^URIs:/ { seen = ($2 == uris) }
    seen && /^Signed-By:/ { print $2; exit }
  ' "$apt_etc"/sources.list.d/*.sources 2>/dev/null)
  if [ -z "$uris" ]; then
    uris=$(awk -v release="$release" '$1 == "deb" && $3 == release { print $2; exit }' \
      "$apt_etc/sources.list" 2>/dev/null || true)
  fi
  if [ -z "$uris" ]; then
    say "no source of $release to put $suite beside"
    return 1
  fi
  {
    echo "Types: deb"
    echo "URIs: $uris"
    echo "Suites: $suite"
    echo "Components: main"
    [ -z "$key" ] || echo "Signed-By: $key"
  } | as_root tee "$apt_etc/sources.list.d/$suite.sources" >/dev/null
  say "added $suite from $uris ($apt_etc/sources.list.d/$suite.sources)"
  lists_fresh=0
  changed=1
}

qemu_major() {
  local version
  command -v qemu-i386 >/dev/null || return 1
  version=$(qemu-i386 --version 2>/dev/null | awk '/version/ { print $3; exit }')
  [ -n "$version" ] && echo "${version%%.*}"
}

# Sets up the road through the emulator; fails, having said why on one line,
# where a step is refused.
set_up_emulator() {
  if [ ! -e "$binfmt_misc_folder/register" ]; then
    local refusal
    if ! refusal=$(as_root mount -t binfmt_misc binfmt_misc "$binfmt_misc_folder" 2>&1); then
      say "binfmt_misc cannot be mounted (${refusal:-no reason given}): the Windows tests keep to the 64-bit build"
      return 1
    fi
    say "mounted binfmt_misc on $binfmt_misc_folder"
    changed=1
  fi

  local major suite
  major=$(qemu_major || true)
  if [ -z "$major" ] || [ "$major" -lt "$qemu_least_major" ]; then
    if ! suite=$(backports_suite); then
      say "no Debian release named in /etc/os-release, so no backports suite for qemu: the Windows tests keep to the 64-bit build"
      return 1
    fi
    add_backports "$suite" || return 1
    refresh_lists
    # Without its recommendations: qemu-user-binfmt would register every
    # architecture's handler.
    if ! as_root apt-get install -y --no-install-recommends -t "$suite" qemu-user; then
      say "qemu-user did not install from $suite: the Windows tests keep to the 64-bit build"
      return 1
    fi
    changed=1
    major=$(qemu_major || true)
    if [ -z "$major" ] || [ "$major" -lt "$qemu_least_major" ]; then
      say "qemu ${major:-(none)} from $suite cannot run Wine (it needs $qemu_least_major or later): the Windows tests keep to the 64-bit build"
      return 1
    fi
  fi

  local found name state interpreter refusal
  if found=$(find_i386_handler); then
    read -r name state interpreter <<<"$found"
    if [ "$state" != enabled ]; then
      if ! refusal=$(echo 1 | as_root tee "$binfmt_misc_folder/$name" 2>&1 >/dev/null); then
        say "binfmt_misc does not enable the handler $name (${refusal:-no reason given}): the Windows tests keep to the 64-bit build"
        return 1
      fi
      say "enabled the binfmt_misc handler $name ($interpreter)"
      changed=1
    fi
  else
    interpreter=$(command -v qemu-i386)
    if ! refusal=$(i386_handler_line "$interpreter" | as_root tee "$binfmt_misc_folder/register" 2>&1 >/dev/null); then
      say "binfmt_misc refuses the handler qemu-i386 (${refusal:-no reason given}): the Windows tests keep to the 64-bit build"
      return 1
    fi
    say "registered the binfmt_misc handler qemu-i386 ($interpreter)"
    changed=1
  fi
  if ! binfmt_misc_enabled; then
    if ! refusal=$(echo 1 | as_root tee "$binfmt_misc_folder/status" 2>&1 >/dev/null); then
      say "binfmt_misc cannot be switched on (${refusal:-no reason given}): the Windows tests keep to the 64-bit build"
      return 1
    fi
    say "switched binfmt_misc on"
    changed=1
  fi
}

set +e
answer=$("$top/scripts/can-run-i386.sh")
kind=$?
set -e
if [ "$kind" = 1 ]; then
  if set_up_emulator; then
    set +e
    answer=$("$top/scripts/can-run-i386.sh")
    kind=$?
    set -e
    [ "$kind" = 2 ] || say "the emulator is set up, yet 32-bit programs do not run (${answer}): the Windows tests keep to the 64-bit build"
  fi
fi

if [ "$kind" = 0 ] || [ "$kind" = 2 ]; then
  if ! installed wine32:i386; then
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      as_root dpkg --add-architecture i386
      lists_fresh=0
    fi
    refresh_lists
    # A failing i386 install leaves the 64-bit road, which needs none of it.
    if as_root apt-get install -y wine32:i386; then
      changed=1
    else
      say "the 32-bit Wine did not install: the Windows tests keep to the 64-bit build"
      as_root dpkg --configure -a || true
    fi
  fi
fi

if [ "$changed" = 0 ]; then
  say "nothing to change: every package the tests can use here is installed; $answer"
else
  say "$answer"
fi
