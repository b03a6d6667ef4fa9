#!/usr/bin/env bash
# The decisions of scripts/install-deps.sh --tests on machines of every kind,
# without touching this one: the script runs with a PATH of stubs (apt-get,
# dpkg, mount, sudo, qemu-i386, and a can-run-i386.sh that plays the kernel)
# and of a few plain tools, a folder standing for binfmt_misc and one for
# /etc/apt. Each case compares the transcript of what the script did with the
# one expected, and checks its closing line. Also the handler lookup of
# scripts/binfmt-i386.sh on a table of handler entries.
# Usage: install_deps_test.sh SOURCE-FOLDER
set -u
source_top=${1:?usage: $0 SOURCE-FOLDER}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
cases=0
suite="$(. /etc/os-release && echo "$VERSION_CODENAME")-backports"

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# The plain tools the scripts use, and nothing else of the machine's.
tools="$work/tools"
mkdir -p "$tools"
for tool in bash env cat grep awk head tee id dirname chmod mktemp rm sed tr; do
  ln -s "$(command -v "$tool")" "$tools/$tool"
done

# Debian's own handler entry for qemu-i386, as binfmt_misc shows it.
i386_entry() {
  printf '%s\ninterpreter %s\nflags: POCF\noffset 0\nmagic %s\nmask %s\n' "$1" "$2" \
    7f454c4601010100000000000000000002000300 fffffffffffefefcfffffffffffffffffeffffff
}

# make_machine FOLDER KERNEL MOUNT QEMU OFFER HANDLER WINE32: a machine
# whose kernel runs 32-bit code (native) or not (none); binfmt_misc mounted,
# mountable or refused; qemu-i386 at version QEMU or none (-); qemu-user
# from backports at version OFFER or refused; an i386 handler there
# (enabled, disabled) or none (-); wine32:i386 installed (yes) or not.
make_machine() {
  local m=$1
  mkdir -p "$m/top/scripts" "$m/bin" "$m/binfmt" "$m/apt/sources.list.d" "$m/state"
  cp "$source_top/scripts/install-deps.sh" "$source_top/scripts/binfmt-i386.sh" "$m/top/scripts/"
  cat >"$m/apt/sources.list.d/debian.sources" <<EOF
Types: deb
# a snapshot of the archive
URIs: http://deb.example.org/debian
Suites: ${suite%-backports} ${suite%-backports}-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://deb.example.org/debian-security
Suites: ${suite%-backports}-security
Components: main
EOF
  echo "$2" >"$m/state/kernel"
  echo "$3" >"$m/state/mount"
  echo "$5" >"$m/state/offer"
  : >"$m/state/log"
  : >"$m/state/archs"
  printf '%s\n' qemu-user wine32:i386 >"$m/state/absent"
  if [ "$3" = mounted ]; then
    : >"$m/binfmt/register"
    echo enabled >"$m/binfmt/status"
  fi
  [ "$4" = - ] || make_qemu "$m" "$4"
  [ "$6" = - ] || i386_entry "$6" "$m/bin/qemu-i386" >"$m/binfmt/qemu-i386"
  if [ "$7" = yes ]; then
    echo i386 >"$m/state/archs"
    sed -i '/^wine32:i386$/d' "$m/state/absent"
  fi

  cat >"$m/bin/sudo" <<'EOF'
#!/usr/bin/env bash
exec "$@"
EOF
  cat >"$m/bin/mount" <<EOF
#!/usr/bin/env bash
echo "mount \$*" >>"$m/state/log"
if [ "\$(cat "$m/state/mount")" = refused ]; then
  echo "mount: $m/binfmt: permission denied." >&2
  exit 32
fi
: >"$m/binfmt/register"
echo enabled >"$m/binfmt/status"
EOF
  cat >"$m/bin/dpkg" <<EOF
#!/usr/bin/env bash
case \$1 in
-s) ! grep -qxF -- "\$2" "$m/state/absent" ;;
--print-foreign-architectures) cat "$m/state/archs" ;;
*) echo "dpkg \$*" >>"$m/state/log"
   [ "\$1" != --add-architecture ] || echo "\$2" >>"$m/state/archs" ;;
esac
EOF
  cat >"$m/bin/apt-get" <<EOF
#!/usr/bin/env bash
echo "apt-get \$*" >>"$m/state/log"
[ "\$1" = install ] || exit 0
for package in "\$@"; do
  case \$package in
  qemu-user)
    offer=\$(cat "$m/state/offer")
    [ "\$offer" != refused ] || exit 100
    printf '#!/usr/bin/env bash\necho "qemu-i386 version %s (Debian)"\n' "\$offer" >"$m/bin/qemu-i386"
    chmod +x "$m/bin/qemu-i386" ;;
  wine32:i386)
    grep -qx i386 "$m/state/archs" || exit 100 ;;
  esac
  sed -i "/^\$package\\\$/d" "$m/state/absent"
done
EOF
  # The kernel: a 32-bit program runs natively, or through an enabled
  # handler (one registered, or one there and switched on by writing 1).
  cat >"$m/top/scripts/can-run-i386.sh" <<EOF
#!/usr/bin/env bash
if { [ -f "$m/binfmt/register" ] && [ -s "$m/binfmt/register" ]; } || grep -qx -e enabled -e 1 "$m/binfmt/qemu-i386" 2>/dev/null; then
  echo "emulated: 32-bit x86 programs run through the binfmt_misc handler qemu-i386"
  exit 2
fi
if [ "\$(cat "$m/state/kernel")" = native ]; then
  echo "native: this machine's kernel executes 32-bit x86 programs"
  exit 0
fi
echo "not at all: a 32-bit x86 test program ended with 126"
exit 1
EOF
  chmod +x "$m/bin/"* "$m/top/scripts/can-run-i386.sh"
}

make_qemu() {
  printf '#!/usr/bin/env bash\necho "qemu-i386 version %s (Debian)"\n' "$2" >"$1/bin/qemu-i386"
  chmod +x "$1/bin/qemu-i386"
}

# What the script did to the machine: the commands' transcript, then what
# it wrote to binfmt_misc and the sources it added.
transcript() {
  local m=$1
  cat "$m/state/log"
  [ ! -s "$m/binfmt/register" ] || echo "register $(cat "$m/binfmt/register")"
  [ ! -f "$m/binfmt/qemu-i386" ] || echo "handler $(head -n 1 "$m/binfmt/qemu-i386")"
  local added
  for added in "$m/apt/sources.list.d"/*; do
    [ "${added##*/}" = debian.sources ] || echo "added ${added##*/}: $(tr '\n' '|' <"$added")"
  done
}

# check NAME KERNEL MOUNT QEMU OFFER HANDLER WINE32 LAST-LINE, the expected
# transcript on standard input (M stands for the machine's folder, SUITE for
# the backports suite).
check() {
  cases=$((cases + 1))
  local name=$1 last=$8 m="$work/case$cases"
  make_machine "$m" "$2" "$3" "$4" "$5" "$6" "$7"
  local expected output status before=$failures
  expected=$(sed -e "s|M/|$m/|g" -e "s|SUITE|$suite|g")
  last=$(sed -e "s|M/|$m/|g" -e "s|SUITE|$suite|g" <<<"$last")
  output=$(PATH="$m/bin:$tools" SNIPWOOD_BINFMT_MISC="$m/binfmt" SNIPWOOD_APT_ETC="$m/apt" \
    bash "$m/top/scripts/install-deps.sh" --tests 2>&1)
  status=$?
  [ "$status" = 0 ] || fail "$name: install-deps ended with $status: $output"
  [ "$(transcript "$m")" = "$expected" ] ||
    fail "$name: the transcript differs$(printf '\n--- expected\n%s\n--- seen\n%s' "$expected" "$(transcript "$m")")"
  [ "$(tail -n 1 <<<"$output")" = "$last" ] ||
    fail "$name: the last line is: $(tail -n 1 <<<"$output")$(printf '\n   expected: %s' "$last")"
  [ "$failures" != "$before" ] || echo "ok: $name"
}

handler_line=':qemu-i386:M::\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\xfc\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:M/bin/qemu-i386:OPF'
backports="Types: deb|URIs: http://deb.example.org/debian|Suites: SUITE|Components: main|Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg|"
emulated="emulated: 32-bit x86 programs run through the binfmt_misc handler qemu-i386"

check "a 64-bit-only kernel: the whole road through the emulator" none mountable - 10.0.2 - no \
  "install-deps: $emulated" <<EOF
mount -t binfmt_misc binfmt_misc M/binfmt
apt-get update
apt-get install -y --no-install-recommends -t SUITE qemu-user
dpkg --add-architecture i386
apt-get update
apt-get install -y wine32:i386
register $handler_line
added SUITE.sources: $backports
EOF

check "the same machine set up: nothing changes, and it says so" none mounted 10.0.2 - enabled yes \
  "install-deps: nothing to change: every package the tests can use here is installed; $emulated" <<EOF
handler enabled
EOF

check "binfmt_misc cannot be mounted: the 64-bit road" none refused - 10.0.2 - no \
  "install-deps: nothing to change: every package the tests can use here is installed; not at all: a 32-bit x86 test program ended with 126" <<EOF
mount -t binfmt_misc binfmt_misc M/binfmt
EOF

check "backports offers a qemu too old for Wine: the 64-bit road" none mounted - 7.2.19 - no \
  "install-deps: not at all: a 32-bit x86 test program ended with 126" <<EOF
apt-get update
apt-get install -y --no-install-recommends -t SUITE qemu-user
added SUITE.sources: $backports
EOF

check "qemu-user does not install: the 64-bit road" none mounted - refused - no \
  "install-deps: not at all: a 32-bit x86 test program ended with 126" <<EOF
apt-get update
apt-get install -y --no-install-recommends -t SUITE qemu-user
added SUITE.sources: $backports
EOF

check "the release's own qemu is replaced by the one from backports" none mounted 7.2.19 10.0.2 - yes \
  "install-deps: $emulated" <<EOF
apt-get update
apt-get install -y --no-install-recommends -t SUITE qemu-user
register $handler_line
added SUITE.sources: $backports
EOF

check "a disabled handler is enabled, none registered" none mounted 10.0.2 - disabled no \
  "install-deps: $emulated" <<EOF
dpkg --add-architecture i386
apt-get update
apt-get install -y wine32:i386
handler 1
EOF

check "a native kernel: only the 32-bit Wine" native - - - - no \
  "install-deps: native: this machine's kernel executes 32-bit x86 programs" <<EOF
dpkg --add-architecture i386
apt-get update
apt-get install -y wine32:i386
EOF

check "a native kernel set up: nothing changes" native - - - - yes \
  "install-deps: nothing to change: every package the tests can use here is installed; native: this machine's kernel executes 32-bit x86 programs" <<EOF
EOF

# The refusals are named on a line of their own before the closing one.
m="$work/said"
make_machine "$m" none refused - 10.0.2 - no
said=$(PATH="$m/bin:$tools" SNIPWOOD_BINFMT_MISC="$m/binfmt" SNIPWOOD_APT_ETC="$m/apt" \
  bash "$m/top/scripts/install-deps.sh" --tests 2>&1)
grep -qxF "install-deps: binfmt_misc cannot be mounted (mount: $m/binfmt: permission denied.): the Windows tests keep to the 64-bit build" <<<"$said" ||
  fail "the refused mount is not named: $said"
m="$work/old"
make_machine "$m" none mounted - 7.2.19 - no
said=$(PATH="$m/bin:$tools" SNIPWOOD_BINFMT_MISC="$m/binfmt" SNIPWOOD_APT_ETC="$m/apt" \
  bash "$m/top/scripts/install-deps.sh" --tests 2>&1)
grep -qxF "install-deps: qemu 7 from $suite cannot run Wine (it needs 10 or later): the Windows tests keep to the 64-bit build" <<<"$said" ||
  fail "the old qemu is not named: $said"

# binfmt_misc refuses the handler (here: its register cannot be written):
# named, and nothing of the 32-bit Wine is installed.
m="$work/refused-handler"
make_machine "$m" none mounted 10.0.2 - - no
rm -f "$m/binfmt/register"
mkdir "$m/binfmt/register"
said=$(PATH="$m/bin:$tools" SNIPWOOD_BINFMT_MISC="$m/binfmt" SNIPWOOD_APT_ETC="$m/apt" \
  bash "$m/top/scripts/install-deps.sh" --tests 2>&1) || fail "a refused handler fails install-deps: $said"
grep -q "^install-deps: binfmt_misc refuses the handler qemu-i386 (.*): the Windows tests keep to the 64-bit build$" <<<"$said" ||
  fail "the refused handler is not named: $said"
[ ! -s "$m/state/log" ] || fail "a refused handler still leads to: $(cat "$m/state/log")"

# The handler lookup: which entries take an i386 ELF program.
lookup="$work/lookup"
mkdir -p "$lookup"
: >"$lookup/register"
echo enabled >"$lookup/status"
lookup_case() {
  local expected=$1
  rm -f "$lookup/entry"
  cat >"$lookup/entry"
  local seen
  seen=$(SNIPWOOD_BINFMT_MISC="$lookup" bash -c ". '$source_top/scripts/binfmt-i386.sh'; find_i386_handler" ||
    echo none)
  [ "$seen" = "$expected" ] || fail "handler lookup: expected '$expected', seen '$seen'"
}
i386_entry enabled /usr/bin/qemu-i386 | lookup_case "entry enabled /usr/bin/qemu-i386"
i386_entry disabled /usr/bin/qemu-i386 | lookup_case "entry disabled /usr/bin/qemu-i386"
printf 'enabled\ninterpreter /x\nflags: \noffset 0\nmagic 7f454c46010101\n' | lookup_case "entry enabled /x"
# x86-64, ARM, one by extension, one past the probe's end: none of them.
printf 'enabled\ninterpreter /x\nflags: F\noffset 0\nmagic 7f454c4602010100000000000000000002003e00\nmask fffffffffffefefcfffffffffffffffffeffffff\n' |
  lookup_case none
printf 'enabled\ninterpreter /x\nflags: F\noffset 0\nmagic 7f454c4601010100000000000000000002002800\nmask ffffffffffffff00fffffffffffffffffeffffff\n' |
  lookup_case none
printf 'enabled\ninterpreter /x\nflags: \nextension .exe\n' | lookup_case none
printf 'enabled\ninterpreter /x\nflags: \noffset 95\nmagic 8000\n' | lookup_case none
rm -f "$lookup/register"
i386_entry enabled /usr/bin/qemu-i386 | lookup_case none # not mounted

if [ "$failures" != 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "every case as expected"
